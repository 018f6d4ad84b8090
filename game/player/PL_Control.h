#pragma once
// Turns horizontal drags into the pending sideways offset that PL_Move consumes.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"

namespace Runner {

class GameManager;

class PL_Control : public Groundwork::AbstractBehaviour, public Groundwork::IOnTouchCurrentHorizontal {
public:
    Groundwork::ITouchManager* touchManager = nullptr;
    GameManager* gameManager = nullptr;
    // Pending sideways offset, positive to the right.
    float offsideLeftRight = 0;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    // One drag step as a fraction of the screen width; only during the run.
    void Do(float CoefficientMove) override;

private:
    const float ensitivityFactor = 1.3f;
};

} // namespace Runner
