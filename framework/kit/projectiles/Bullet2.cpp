/*
 * Fires secondary bullets from a pool and glides them along straight lines. Shot takes a bullet
 * from the factory and lists it with its id; Do then moves it on state updates until it arrives
 * and disposes of itself without telling the manager. An entry in the list therefore does not
 * prove that the bullet is still out, which is why DelBullet2 checks the id and isOut as well.
 */
#include "framework/kit/projectiles/Bullet2.h"

#include "framework/core/Matt.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

void Bullet2Factory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractBullet2::Factory>(container, "", poolSize, PrefabBullet2, &transform());
}

void Bullet2Manager::Shot(eng::Vector3 posStart, eng::Vector3 posFinish) {
    AbstractBullet2* bullet = bullet2Factory->Create(ParamBullet2Factory{posStart, posFinish});
    if (!bullet) return;
    // An instance that arrived earlier and comes out again keeps its one entry.
    ListActivBullet2[bullet] = bullet->id();
}

void Bullet2Manager::Bullet2HitTarget(AbstractBullet2* bullet) {
    if (ListActivBullet2.count(bullet) == 0) return;
    DelBullet2(bullet);
}

void Bullet2Manager::DelBullet2(AbstractBullet2* bullet) {
    auto it = ListActivBullet2.find(bullet);
    if (it == ListActivBullet2.end()) return;
    // The id is copied first, because erasing the entry invalidates the iterator.
    const eng::ObjectId id = it->second;
    ListActivBullet2.erase(it);
    // An arrived bullet is already back in its pool (its arrival bypasses the service): its entry
    // just goes.
    if (eng::Object::IsAlive(id) && bullet->isOut()) bullet->Dispose();
}

// ---- Bullet2_std ----

void Bullet2_std::OnEnable() {
    AbstractBullet2::OnEnable();
    Observe(state->OnUpdate());
}

void Bullet2_std::OnSpawned(ParamBullet2Factory paramBullet2Factory, eng::IMemoryPool* from) {
    // Comes before the move, so that the home is remembered from the untouched transform.
    TakePool(from);
    transform().SetPosition(paramBullet2Factory.posStart);
    _posFinish = paramBullet2Factory.posFinish;
    isFly = true;
}

void Bullet2_std::OnDespawned() { ReleasePool(); }

void Bullet2_std::Do(float timeDelta) {
    if (!isFly) return;
    eng::Transform& t = transform();
    const eng::Vector3 pos =
        eng::Vector3::MoveTowards(t.position(), _posFinish, bulletManager->SPEED_BULLET() * timeDelta);
    t.SetPosition(pos);
    // Tested after the step. At speed 30 and a 0.02 s update the bullet moves 0.6, and MoveTowards
    // stops at the end point instead of passing it.
    if (Matt::Identical_vektor(pos, _posFinish, 0.5f)) Dispose();
}

void Bullet2_std::Dispose() {
    // A null pool means the bullet is already back, so a second call does nothing.
    if (!pool) return;
    _posFinish = eng::Vector3::zero();
    transform().SetPosition(eng::Vector3::zero());
    isFly = false;
    pool->Despawn(this);
}

} // namespace Groundwork
