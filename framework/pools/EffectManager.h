#pragma once
// The effects installer (one pool per effect type) and the service that shows effects.
#include "framework/pools/AbstractEffect.h"
#include "platform/di/Container.h"
#include "platform/scene/Prefab.h"

#include <vector>

namespace Groundwork {

// One pool of the effects installer: its type, the template of its instances and its initial size.
struct EffectSablon {
    TypeEffect typeEffect = TypeEffect::CanEat;
    eng::Prefab prefabEffect;
    int poolSize = 0;

    void Fields(eng::FieldVisitor& f) {
        f("typeEffect", typeEffect);
        f("prefabEffect", prefabEffect);
        f("poolSize", poolSize);
    }
};

// Binds, for each record in order, an AbstractEffect::Factory under the name of the record's type
// ("CanEat", "Magic", "KaPow"), backed by a pool of poolSize instances placed under this object.
// The pools grow on demand. EffectManager needs a record for each of the three types.
class EffectFactory : public eng::Installer {
public:
    std::vector<EffectSablon> effectSablonS;

    void Fields(eng::FieldVisitor& f) override { f("effectSablonS", effectSablonS); }
    void InstallBindings(eng::Container& container) override;
};

class EffectManager : public AbstractService<IEffectManager>, public IEffectManager {
public:
    AbstractEffect::Factory* CanEat_Factory = nullptr;
    AbstractEffect::Factory* Magic_Factory = nullptr;
    AbstractEffect::Factory* KaPow_Factory = nullptr;

    void Inject(eng::Injector& in) override;
    AbstractEffect* Show(TypeEffect typeEffect, eng::Vector3 pos) override;
};

} // namespace Groundwork
