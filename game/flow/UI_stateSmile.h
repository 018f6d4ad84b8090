#pragma once
// The praise screen, for both results: a praise line, one emoji, and on a win three pulsing stars.
// Enabled in the scene when the level uses the praise design.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/Observes.h"
#include "game/flow/GameManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"

#include <array>
#include <cstdint>
#include <string>

namespace Groundwork {
class ISceneStateManager;
class SceneState;
} // namespace Groundwork

namespace Runner {

class UI_stateSmile : public Groundwork::AbstractBehaviour,
                      public Groundwork::Observes<IOnGameWin>,
                      public Groundwork::Observes<IOnGameLost> {
public:
    GameManager* gameManager = nullptr;
    Groundwork::ISceneStateManager* sceneStateManager = nullptr;
    // The scene state on the same object, taken when created.
    eng::Ref<Groundwork::SceneState> StateSmile;
    // Scene-configured: the top panel, the praise line, the emoji line (one inline sprite), the
    // holder of the three stars (its first three children) and the continue button.
    eng::Ref<eng::RectTransform> Modul_top_1;
    eng::Ref<eng::TextLabel> TextMain_2;
    eng::Ref<eng::TextLabel> SpriteMain_3;
    eng::Ref<eng::GameObject> stars_4;
    eng::Ref<eng::RectTransform> ButtonWin_5;
    // The endless star pulse.
    eng::Sequence mySequence;
    eng::Ref<eng::Transform> star1;
    eng::Ref<eng::Transform> star2;
    eng::Ref<eng::Transform> star3;

    // Fixed tables; the sprite indices are cells of the text renderer's sprite sheet.
    static constexpr std::array<const char*, 7> TextWin{"Epic!",       "Fabulous!", "Beautiful!", "Amazing!",
                                                        "Incredible!", "Awesome!",  "Marvelous!"};
    static constexpr std::array<const char*, 2> TextLost{"Pretty Close!", "So Close!"};
    static constexpr std::array<int32_t, 11> SpriteWin{0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 14};
    static constexpr std::array<int32_t, 2> SpriteLost{10, 15};

    // Where the panels start, how long they take, and the button's delay (default easing).
    static constexpr float kTopRise = 400, kTopSeconds = 1.0f;
    static constexpr float kButtonDrop = 200, kButtonSeconds = 0.5f, kButtonDelay = 1.5f;
    // The star pulse: up to kStarScale and back, half a second each way, star after star.
    static constexpr float kStarScale = 1.3f, kStarHalfSeconds = 0.5f, kStarsDelay = 1.5f;

    // "<sprite=5>" for sprite 5.
    static std::string SpriteText(int32_t sprite);

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Handle(Groundwork::Event<IOnGameWin>, int32_t nOldLevel) override;
    void Handle(Groundwork::Event<IOnGameLost>, int32_t nOldLevel) override;

private:
    // Steps shared by both results: the texts, the push and the panels' entrance.
    void Show(const char* text, int32_t sprite);
};

} // namespace Runner
