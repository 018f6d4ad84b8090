#include "apps/runner/Modules.h"

#include "apps/runner/Demo.h"
#include "framework/core/Components.h"
#include "framework/data/DataMainManager.h"
#include "framework/states/StatesComponents.h"

void RegisterAllComponents() {
    auto& r = eng::ComponentRegistry::Global();
    Groundwork::RegisterCoreComponents(r);
    Groundwork::RegisterStatesComponents(r);
    Groundwork::RegisterDataComponents(r);
    RegisterDemoComponents(r);
}
