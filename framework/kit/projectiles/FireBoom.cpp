/*
 * Takes pooled fire effects out of their pools, places them in the world and later puts them back.
 * A manager call goes to a factory's Create(), and the object notes its pool and starts its
 * particles in OnSpawned() before the manager positions it. Dispose() hands it to that pool. Booms
 * are disposed of by a timer, while stands wait for an outside caller.
 */
#include "framework/kit/projectiles/FireBoom.h"

#include "platform/render/Effects.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

// ---- AbstractFire ----

void AbstractFire::Awake() {
    _particleSystem = GetComponent<eng::ParticleSystem>();
    if (eng::ParticleSystem* p = _particleSystem.get()) p->Stop();
}

void AbstractFire::OnSpawned(eng::IMemoryPool* from) {
    pool = from;
    home.Remember(transform());
    ++spawns;
    if (eng::ParticleSystem* p = _particleSystem.get()) p->Play();
}

void AbstractFire::OnDespawned() {
    home.Return(transform());
    // With this null, a repeated Dispose() does nothing, so one use is not returned twice.
    pool = nullptr;
    if (eng::ParticleSystem* p = _particleSystem.get()) p->Stop();
}

void AbstractFire::Dispose() {
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

// ---- Installers ----

void FireBoomFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<Groundwork::FireBoom::Factory>(container, "", poolSize, PrefabFireBoom,
                                                        &transform());
}

void FireStandFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<Groundwork::FireStand::Factory>(container, "", poolSize, PrefabFireStand,
                                                         &transform());
}

// ---- Managers ----

void FireBoomManager::FireBoom(eng::Vector3 pos) {
    // Inside this class the plain name FireBoom finds the method, so the type needs its namespace.
    Groundwork::FireBoom* boom = fireBoomFactory->Create();
    if (!boom) return;
    boom->transform().SetPosition(pos);
    vibroManager->Vibro(eng::HapticTypes::SoftImpact);
    // The timer returns this use only: if something disposed of the boom early and it went out
    // again, the later use keeps its own 2 s. It dies with the boom's object.
    const uint32_t use = boom->spawnCount();
    eng::Ref<Groundwork::FireBoom> ref(boom);
    eng::Sequence life = eng::Tweens::CreateSequence();
    // If use 3 is disposed of after 1 s and the boom goes out again as use 4, this callback
    // compares 4 with 3 and leaves it burning.
    life.AppendInterval(kLife).AppendCallback([ref, use] {
        if (Groundwork::FireBoom* b = ref.get(); b && b->spawnCount() == use) b->Dispose();
    });
    life.SetTarget(static_cast<const eng::Object*>(boom));
}

void FireStandManager::FireStand(eng::Vector3 pos) {
    Groundwork::FireStand* stand = fireStandFactory->Create();
    if (!stand) return;
    stand->transform().SetPosition(pos);
}

} // namespace Groundwork
