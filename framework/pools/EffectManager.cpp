#include "framework/pools/EffectManager.h"

#include "platform/di/MemoryPool.h"

#include <string>

namespace Groundwork {

std::string_view TypeEffectName(TypeEffect typeEffect) {
    for (const auto& [name, value] : eng::EnumNames<TypeEffect>::values)
        if (value == static_cast<int>(typeEffect)) return name;
    return {};
}

void EffectFactory::InstallBindings(eng::Container& container) {
    for (const EffectSablon& s : effectSablonS) {
        std::string_view name = TypeEffectName(s.typeEffect);
        // Files name one of the three types; a value set from code outside them binds under its number.
        const std::string id =
            name.empty() ? std::to_string(static_cast<int>(s.typeEffect)) : std::string(name);
        eng::BindFactoryPool<AbstractEffect::Factory>(container, id, s.poolSize, s.prefabEffect,
                                                      &transform());
    }
}

void EffectManager::Inject(eng::Injector& in) {
    in(CanEat_Factory, "CanEat");
    in(Magic_Factory, "Magic");
    in(KaPow_Factory, "KaPow");
}

AbstractEffect* EffectManager::Show(TypeEffect typeEffect, eng::Vector3 pos) {
    AbstractEffect::Factory* factory = nullptr;
    switch (typeEffect) {
    case TypeEffect::KaPow:
        factory = KaPow_Factory;
        break;
    case TypeEffect::Magic:
        factory = Magic_Factory;
        break;
    case TypeEffect::CanEat:
        factory = CanEat_Factory;
        break;
    }
    if (!factory) return nullptr;
    // Null when the pool cannot make an instance (its template is missing); the pool has said why.
    AbstractEffect* effect = factory->Create();
    if (!effect) return nullptr;
    effect->Show(pos);
    return effect;
}

} // namespace Groundwork
