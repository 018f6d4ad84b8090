/*
 * Shows coloured stains that return to their pool by themselves. The manager takes a stain from
 * the factory and calls Show, which places and tints it and starts a timer; the timer's callback
 * disposes it. The manager keeps no list, because each stain ends its own use.
 */
#include "framework/kit/counters/KljksaManager.h"

#include "framework/core/Rand.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void Kljksa::Awake() {
    auto* r = GetComponentInChildren<eng::Renderer>(true);
    _material = r ? r->material() : nullptr;
}

void Kljksa::OnSpawned(eng::IMemoryPool* from) {
    pool = from;
    home.Remember(transform());
    ++spawns;
}

void Kljksa::OnDespawned() {
    home.Return(transform());
    pool = nullptr;
}

void Kljksa::Dispose() {
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

void Kljksa::Show(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) {
    eng::Transform& t = transform();
    t.SetPosition(pos);
    t.SetLocalScale(scale);
    if (_material) _material->SetVector("_Color", eng::Vector4(color.x, color.y, color.z, 0));
    // Turns about the world's vertical axis, on top of the rotation the stain already has.
    t.Rotate(eng::Vector3(0, Rand::Float(360), 0), eng::Space::World);
    // The timer remembers the use it was started for. If it started in use 3 and the stain has
    // since been respawned as use 4, the numbers differ and the callback leaves it alone.
    const uint32_t use = spawns;
    eng::Ref<Kljksa> self(this);
    eng::Sequence life = eng::Tweens::CreateSequence();
    life.AppendInterval(kLife).AppendCallback([self, use] {
        if (Kljksa* k = self.get(); k && k->spawns == use) k->Dispose();
    });
    life.SetTarget(static_cast<const eng::Object*>(this));
}

void KljksaFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractKljksa::Factory>(container, "", poolSize, PrefabKljksa, &transform());
}

void KljksaManager::Creat(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) {
    if (AbstractKljksa* k = kljksaFactory->Create()) k->Show(pos, scale, color);
}

} // namespace Groundwork
