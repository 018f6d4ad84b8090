#pragma once
// The hop: each eaten subject and each gate lifts the blob and squashes its body, and a chalk mark
// shows where it lands.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/tween/Tween.h"

namespace Runner {

class PL_Main;
class PL_Mesh;
class ChalkManager;

class PL_MeshJump : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    PL_Mesh* pl_Mesh = nullptr;
    ChalkManager* chalkManager = nullptr;
    // Hop height per unit of size for the smallest edible subject (and gates), and the largest.
    const float sizePlayer_1_hieght_min = 0.3f;
    const float sizePlayer_1_hieght_max = 0.8f;
    eng::Sequence mySequence;

    // The figures of one hop, worked out before its sequence starts.
    struct Figures {
        float k = 0;  // power factor
        float S = 0;  // size frozen at the start
        float h = 0;  // height factor
        float H = 0;  // height
        float P = 0;  // peak
        float D = 0;  // fall time
        float D1 = 0; // rise time, shortened by the height already reached; 0 at or above the peak
    };
    // scaleSizeSubject 0 means a gate; y is the hop object's current height.
    Figures Plan(float scaleSizeSubject, float koff_pawerJump, float S, float y, float T) const;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void OnDisable() override;
    // Starts a hop, replacing the one in progress from the current height.
    void GoJumpDvig(float scaleSizeSubject, float koff_pawerJump);
    void Do(float timeDelta) override;

private:
    void Landing();
};

} // namespace Runner
