/*
 * Throws pooled bodies and takes them back. The manager asks the factory for a body, throws it and
 * keeps its pointer in a set; deletion takes the pointer out and hands the body back to the pool
 * it was spawned from.
 */
#include "framework/kit/counters/DeadManager.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

void Dead::Awake() { _rigidbody = GetComponent<eng::Rigidbody>(); }

void Dead::OnSpawned(eng::IMemoryPool* from) {
    pool = from;
    home.Remember(transform());
}

void Dead::OnDespawned() {
    home.Return(transform());
    pool = nullptr;
}

void Dead::Dispose() {
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

// Only the direction of dir counts: (3, 0, 0) and (0.5, 0, 0) both give the velocity (20, 0, 0).
void Dead::Fly(eng::Vector3 posMir, eng::Vector3 dir) {
    transform().SetPosition(posMir);
    if (eng::Rigidbody* body = _rigidbody.get()) body->SetVelocity(dir.normalized() * kSpeed);
}

void DeadFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractDead::Factory>(container, "", poolSize, PrefabDead, &transform());
}

void DeadManager::Creat(eng::Vector3 posMir, eng::Vector3 dir) {
    AbstractDead* dead = deadFactory->Create();
    if (!dead) return;
    dead->Fly(posMir, dir);
    ListDead.insert(dead);
}

// Erasing first makes a repeated call for the same body stop here, before the pointer is used.
void DeadManager::Del(AbstractDead* dead) {
    if (!ListDead.erase(dead)) return;
    dead->Dispose();
}

} // namespace Groundwork
