#pragma once
// The bullet installer and the service that fires bullets and referees their hits.
#include "framework/kit/projectiles/IBulletManager.h"
#include "platform/di/Container.h"
#include "platform/scene/Object.h"
#include "platform/scene/Prefab.h"

#include <unordered_map>

namespace Groundwork {

// Binds AbstractBullet::Factory, backed by a pool of poolSize instances of PrefabBullet placed under
// this object. The template decides which kind the scene fires. The pool grows on demand.
class BulletFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabBullet;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabBullet", PrefabBullet);
    }
    void InstallBindings(eng::Container& container) override;
};

class BulletManager : public AbstractService<IBulletManager>, public IBulletManager {
public:
    using WhereTargetBullet = Groundwork::WhereTargetBullet;

    float speed_bullet = 10;
    // Height added to the aim point at launch.
    float offset_up = 0;
    // Distance the aim point sinks on every physics step.
    float speed_down = 0;
    AbstractBullet::Factory* bulletFactory = nullptr;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override { in(bulletFactory); }

    float SPEED_BULLET() const override { return speed_bullet; }
    float OFFSE_UP() const override { return offset_up; }
    float SPEED_DOWN() const override { return speed_down; }
    void Shot(eng::Vector3 posStart, eng::Vector3 posFinish, eng::Transform* paret) override;
    void BulletHitTarget(AbstractBullet* bullet, eng::GameObject* GOB_Target) override;
    void BulletHitTargetS(AbstractBullet* bullet, std::span<eng::GameObject* const> GOB_TargetS) override;
    void DelBullet(AbstractBullet* bullet) override;

    // Whether the bullet is in flight (handed out by Shot and not deleted since).
    bool IsInFlight(const AbstractBullet* bullet) const;
    // Bullets in flight.
    int CountActivBullet() const;

private:
    // The bullets in flight, with the id each had when it went out: a bullet destroyed with the
    // parent that carried it is recognised as gone.
    std::unordered_map<const AbstractBullet*, eng::ObjectId> ListActivBullet;
};

} // namespace Groundwork
