/*
 * Runs the level banner shared by the derived screens, whose event handlers call Show. Awake takes
 * the scene state that Show later pushes, and Start hides the button until the end of the
 * background's tween brings it back.
 */
#include "game/flow/UI_stateBanner.h"

#include "framework/states/SceneState.h"
#include "framework/states/SceneStateManager.h"
#include "game/flow/GameManager.h"
#include "platform/tween/Shortcuts.h"

#include <fmt/format.h>

namespace Runner {

std::string UI_stateBanner::LevelText(int32_t nLevel) { return fmt::format("Level {0}", nLevel); }

void UI_stateBanner::Fields(eng::FieldVisitor& f) {
    f("RT_BG", RT_BG);
    f("RT_TextWin", RT_TextWin);
    f("GOB_Button", GOB_Button);
    f("textLevel", textLevel);
}

void UI_stateBanner::Inject(eng::Injector& in) {
    in(gameManager);
    in(sceneStateManager);
}

void UI_stateBanner::Awake() { StateWin = GetComponent<Groundwork::SceneState>(); }

void UI_stateBanner::Start() {
    if (GOB_Button) GOB_Button->SetActive(false);
}

void UI_stateBanner::Show(int32_t nOldLevel) {
    if (textLevel) textLevel->SetText(LevelText(nOldLevel));
    sceneStateManager->Push(StateWin.get());
    if (RT_BG) {
        // The current position is read as the end point before the tween moves the part: a rest of
        // y = 20 starts at 120.
        const eng::Vector2 rest = RT_BG->anchoredPosition();
        eng::DOAnchorPos(RT_BG, rest, kBgSeconds)
            .From(rest + eng::Vector2(0, kBgRise))
            .SetEase(eng::Ease::OutElastic)
            .OnComplete([button = GOB_Button] {
                // The callback holds its own copy of the Ref and tests it when the fall ends.
                if (button) button->SetActive(true);
            });
    }
    // The title lands 0.3 s before the background.
    if (RT_TextWin) {
        const eng::Vector2 rest = RT_TextWin->anchoredPosition();
        eng::DOAnchorPos(RT_TextWin, rest, kTitleSeconds)
            .From(rest + eng::Vector2(0, kTitleRise))
            .SetEase(eng::Ease::OutElastic);
    }
}

} // namespace Runner
