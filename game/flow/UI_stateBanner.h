#pragma once
// Shared part of the two level-banner screens: on its game event it shows "Level n", pushes its
// state and drops the banner and its title in from above; the continue button appears once the
// banner has landed.
#include "framework/core/AbstractBehaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"

#include <cstdint>
#include <string>

namespace Groundwork {
class ISceneStateManager;
class SceneState;
} // namespace Groundwork

namespace Runner {

class GameManager;

class UI_stateBanner : public Groundwork::AbstractBehaviour {
public:
    GameManager* gameManager = nullptr;
    Groundwork::ISceneStateManager* sceneStateManager = nullptr;
    // The scene state on the same object, taken when created.
    eng::Ref<Groundwork::SceneState> StateWin;
    // Scene-configured: the banner background, its title, the continue button and the level text.
    eng::Ref<eng::RectTransform> RT_BG;
    eng::Ref<eng::RectTransform> RT_TextWin;
    eng::Ref<eng::GameObject> GOB_Button;
    eng::Ref<eng::TextLabel> textLevel;

    // How far above its rest position each part starts, and how long it falls (out-elastic).
    static constexpr float kBgRise = 100, kBgSeconds = 2.0f;
    static constexpr float kTitleRise = 150, kTitleSeconds = 1.7f;

    // "Level 12" for level 12.
    static std::string LevelText(int32_t nLevel);

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void Start() override;

protected:
    // The game event: nOldLevel is the level just played.
    void Show(int32_t nOldLevel);
};

} // namespace Runner
