#pragma once
// Moves the player root forward at a speed proportional to its size, and sideways by the pending
// offset with its smoothing and braking rule, clamped to the current track edges.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"

namespace Groundwork {
class IDataMainManager;
}

namespace Runner {

class PL_Main;
class PL_Mesh;

class PL_Move : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    PL_Mesh* pl_Mesh = nullptr;
    Groundwork::IDataMainManager* dataMainManager = nullptr;
    float SpeedRun_now = 0;
    float cash_sizePlayer = 0;
    // Forward speed per unit of size; the saved speed factor is multiplied in when created.
    float sizePlayer_1_SpeedRun = 5;
    // Sideways units per offset unit and per unit of size.
    float sizePlayer_1_WidthWay = 4;
    // Offset units consumed per second at the normal rate.
    float maxOffsideLeftRight_1sec = 1;
    bool needSmoothBraking = false;

    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Do(float timeDelta) override;
};

} // namespace Runner
