#pragma once
// The boot scene's one acting component: loads the level scene for the saved level number.
#include "framework/core/AbstractBehaviour.h"
#include "framework/data/DataMainManager.h"
#include "framework/loading/SceneManager.h"

#include <cstdint>

namespace Runner {

class SceneBegin_C : public Groundwork::AbstractBehaviour {
public:
    // Build index of the level scene for `level` when the build has n level scenes (indices 1..n):
    // levels cycle, and level 0 is the last one.
    static int32_t LevelSceneIndex(int32_t level, int32_t n);

    void Inject(eng::Injector& in) override;
    void Start() override;

private:
    Groundwork::IDataMainManager* dataMainManager = nullptr;
    Groundwork::ISceneManager* sceneManager = nullptr;
};

void RegisterFlowComponents(eng::ComponentRegistry& registry);

} // namespace Runner
