#pragma once
// Lifts the blob along the level's ramps, one ramp after the other in z.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"

#include <cstdint>
#include <vector>

namespace Runner {

class PL_Main;
class GameManager;
class PosY;

class PL_Y : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate, public eng::ISceneCheck {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    GameManager* gameManager = nullptr;
    std::vector<eng::Ref<PosY>> All_PosY;
    int32_t index = 0;
    bool isWork = true;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void Do(float timeDelta) override;

    // Every ramp needs both ends, the near one (pos1) strictly before the far one in z.
    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;
};

} // namespace Runner
