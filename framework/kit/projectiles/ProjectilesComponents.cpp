/*
 * Ties the projectile components to the string keys the registry holds them under, covering the
 * bullets, their targets, the fires, and the factories and managers that produce them.
 */
#include "framework/kit/projectiles/ProjectilesComponents.h"

#include "framework/kit/projectiles/Bullet2.h"
#include "framework/kit/projectiles/BulletKinds.h"
#include "framework/kit/projectiles/BulletManager.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "framework/kit/projectiles/TargetBullet.h"

namespace Groundwork {

// AbstractBullet has no entry because its pure virtual Order() keeps it from being instantiated;
// its concrete kinds are entered instead.
void RegisterProjectilesComponents(eng::ComponentRegistry& registry) {
    // The keys are plain literals, so renaming a class does not change its key, and anything that
    // refers to the component by that string depends on it staying the same.
    registry.Register<BulletFactory>("BulletFactory");
    registry.Register<BulletManager>("BulletManager");
    registry.Register<Bullet_granatomet>("Bullet_granatomet");
    registry.Register<Bullet_moreMat>("Bullet_moreMat");
    registry.Register<Bullet_moreMat_iskra>("Bullet_moreMat_iskra");
    registry.Register<Bullet_oneMat>("Bullet_oneMat");
    registry.Register<Bullet_strela>("Bullet_strela");
    registry.Register<TargetBullet>("TargetBullet");
    registry.Register<TargetBullet_fly>("TargetBullet_fly");
    registry.Register<Bullet2Factory>("Bullet2Factory");
    registry.Register<Bullet2Manager>("Bullet2Manager");
    registry.Register<Bullet2_std>("Bullet2_std");
    registry.Register<FireBoomFactory>("FireBoomFactory");
    registry.Register<FireBoomManager>("FireBoomManager");
    registry.Register<FireBoom>("FireBoom");
    registry.Register<FireStandFactory>("FireStandFactory");
    registry.Register<FireStandManager>("FireStandManager");
    registry.Register<FireStand>("FireStand");
}

} // namespace Groundwork
