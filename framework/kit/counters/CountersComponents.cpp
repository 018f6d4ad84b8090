/*
 * Pairs the concrete counter managers, pool factories and components with the string names the
 * registry files them under.
 */
#include "framework/kit/counters/CountersComponents.h"

#include "framework/kit/counters/DeadManager.h"
#include "framework/kit/counters/EEEManager.h"
#include "framework/kit/counters/EnemyManager.h"
#include "framework/kit/counters/FigurManager.h"
#include "framework/kit/counters/KljksaManager.h"

namespace Groundwork {

// Abstract bases such as AbstractDead stay out, since they cannot be instantiated. The name is a
// plain string apart from the type, so renaming a class does not rename its entry.
void RegisterCountersComponents(eng::ComponentRegistry& registry) {
    registry.Register<FigurManager>("FigurManager");
    registry.Register<Figur>("Figur");
    registry.Register<EnemyManager>("EnemyManager");
    registry.Register<DeadFactory>("DeadFactory");
    registry.Register<DeadManager>("DeadManager");
    registry.Register<Dead>("Dead");
    registry.Register<KljksaFactory>("KljksaFactory");
    registry.Register<KljksaManager>("KljksaManager");
    registry.Register<Kljksa>("Kljksa");
    registry.Register<EEEFactory>("EEEFactory");
    registry.Register<EEEManager>("EEEManager");
    registry.Register<EEE>("EEE");
}

} // namespace Groundwork
