/*
 * Hands out bullets from a pool, lists those in flight and referees their hits. A bullet reports
 * what it touched; the manager asks the target for its answer, passes that to the bullet's Order,
 * and tells the target of the goal only when Order returns true. Bullets leave the list through
 * DelBullet, which also disposes of them.
 */
#include "framework/kit/projectiles/BulletManager.h"

#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/scene/GameObject.h"

namespace Groundwork {

void BulletFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractBullet::Factory>(container, "", poolSize, PrefabBullet, &transform());
}

void BulletManager::Fields(eng::FieldVisitor& f) {
    f("speed_bullet", speed_bullet);
    f("offset_up", offset_up);
    f("speed_down", speed_down);
}

void BulletManager::Shot(eng::Vector3 posStart, eng::Vector3 posFinish, eng::Transform* paret) {
    // Null when the pool cannot make an instance (its template is missing); the pool has said why.
    AbstractBullet* bullet = bulletFactory->Create(ParamBulletFactory{posStart, posFinish, paret});
    if (!bullet) return;
    ListActivBullet[bullet] = bullet->id();
}

// The pointer serves only as a key here; the id tells whether the object behind it still exists.
bool BulletManager::IsInFlight(const AbstractBullet* bullet) const {
    auto it = ListActivBullet.find(bullet);
    return it != ListActivBullet.end() && eng::Object::IsAlive(it->second);
}

int BulletManager::CountActivBullet() const {
    int n = 0;
    for (const auto& [bullet, id] : ListActivBullet) n += eng::Object::IsAlive(id) ? 1 : 0;
    return n;
}

namespace {
ITargetBullet* TargetOf(eng::GameObject* go) {
    return go ? go->GetComponentInParent<ITargetBullet>() : nullptr;
}
} // namespace

void BulletManager::BulletHitTarget(AbstractBullet* bullet, eng::GameObject* GOB_Target) {
    if (!IsInFlight(bullet)) return;
    ITargetBullet* target = TargetOf(GOB_Target);
    if (!target) {
        bullet->Order(WhereTargetBullet::not_);
        return;
    }
    // Read before Order, which may dispose of the bullet and so reset its position to zero.
    const eng::Vector3 posBullet = bullet->GetPos();
    if (bullet->Order(target->GetWhereTargetBullet())) target->BulletGoal(posBullet, bullet);
}

void BulletManager::BulletHitTargetS(AbstractBullet* bullet, std::span<eng::GameObject* const> GOB_TargetS) {
    if (!IsInFlight(bullet)) return;
    const eng::Vector3 posBullet = bullet->GetPos();
    ITargetBullet* first = GOB_TargetS.empty() ? nullptr : TargetOf(GOB_TargetS[0]);
    // The first object's answer alone decides how the bullet reacts; the others are only told of
    // the goal.
    const WhereTargetBullet answer = first ? first->GetWhereTargetBullet() : WhereTargetBullet::not_;
    if (!bullet->Order(answer)) return;
    for (eng::GameObject* go : GOB_TargetS)
        if (ITargetBullet* target = TargetOf(go)) target->BulletGoal(posBullet, bullet);
}

void BulletManager::DelBullet(AbstractBullet* bullet) {
    auto it = ListActivBullet.find(bullet);
    if (it == ListActivBullet.end()) return;
    const eng::ObjectId id = it->second;
    // The entry goes before Dispose runs, so a repeated call for the same bullet finds nothing and
    // returns.
    ListActivBullet.erase(it);
    if (eng::Object::IsAlive(id)) bullet->Dispose();
}

} // namespace Groundwork
