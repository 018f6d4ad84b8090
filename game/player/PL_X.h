#pragma once
// The left and right track edges along the level: a step function of the distance travelled,
// from edge markers tagged "PosX_left" and "PosX_right".
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"

#include <cstdint>
#include <vector>

namespace Runner {

class PL_Main;
class GameManager;

class PL_X : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate, public eng::ISceneCheck {
public:
    static constexpr const char* kTagLeft = "PosX_left";
    static constexpr const char* kTagRight = "PosX_right";

    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    GameManager* gameManager = nullptr;
    std::vector<eng::Ref<eng::GameObject>> pointS_left;
    std::vector<eng::Ref<eng::GameObject>> pointS_right;
    int32_t index_left = 0;
    int32_t index_right = 0;
    bool isWork_left = true;
    bool isWork_right = true;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void Do(float timeDelta) override;

    float Get_X_left() const;
    float Get_X_right() const;

    // A level needs at least one active marker of each tag.
    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;
};

} // namespace Runner
