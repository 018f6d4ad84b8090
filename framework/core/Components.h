#pragma once
// Small components of the framework core.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

// When created, moves its own transform under NewParent, keeping either the world pose
// (KeepTransform) or the local values.
class ReparentOnAwake : public eng::Component {
public:
    eng::Ref<eng::Transform> NewParent;
    bool KeepTransform = false;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
};

class IConfigManager {
public:
    virtual ~IConfigManager() = default;
};

// An empty service, kept so scenes that place it still load.
class ConfigManager : public AbstractService<IConfigManager>, public IConfigManager {};

// Registers the core's component types (idempotent).
void RegisterCoreComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
