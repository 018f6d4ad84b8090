/*
 * Puts a random line and emoji on screen for either game result, then slides in the top panel and
 * the button. OnEnable subscribes to both events; each handler draws from its own tables and
 * passes the choice to Show. A win also builds the looping star sequence, which OnDisable stops.
 * Awake must have found the state and the stars before that.
 */
#include "game/flow/UI_stateSmile.h"

#include "framework/core/Rand.h"
#include "framework/states/SceneState.h"
#include "framework/states/SceneStateManager.h"
#include "platform/tween/Shortcuts.h"

#include <fmt/format.h>

namespace Runner {

std::string UI_stateSmile::SpriteText(int32_t sprite) { return fmt::format("<sprite={0}>", sprite); }

void UI_stateSmile::Fields(eng::FieldVisitor& f) {
    f("Modul_top_1", Modul_top_1);
    f("TextMain_2", TextMain_2);
    f("SpriteMain_3", SpriteMain_3);
    f("stars_4", stars_4);
    f("ButtonWin_5", ButtonWin_5);
}

void UI_stateSmile::Inject(eng::Injector& in) {
    in(gameManager);
    in(sceneStateManager);
}

void UI_stateSmile::Awake() {
    StateSmile = GetComponent<Groundwork::SceneState>();
    if (!stars_4) return;
    const eng::Transform& holder = stars_4->transform();
    eng::Ref<eng::Transform>* stars[3] = {&star1, &star2, &star3};
    // With fewer than three children the remaining Refs stay empty, and the win handler skips
    // them.
    for (int i = 0; i < 3 && i < holder.childCount(); ++i) *stars[i] = holder.GetChild(i);
}

void UI_stateSmile::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnGameWin>(gameManager->OnGameWin());
    Observe<IOnGameLost>(gameManager->OnGameLost());
}

void UI_stateSmile::OnDisable() {
    AbstractBehaviour::OnDisable();
    // The sequence has no end of its own, so it would go on scaling the stars.
    mySequence.Kill(false);
}

void UI_stateSmile::Handle(Groundwork::Event<IOnGameWin>, int32_t) {
    const char* text =
        TextWin[static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(TextWin.size())))];
    // The draw is a position in the table, not the sprite itself: position 2 gives sprite 3.
    const int32_t sprite =
        SpriteWin[static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(SpriteWin.size())))];
    Show(text, sprite);
    // A second win must not leave two sequences scaling the same stars.
    mySequence.Kill(false);
    mySequence = eng::Tweens::CreateSequence();
    for (const eng::Ref<eng::Transform>& star : {star1, star2, star3}) {
        if (!star) continue;
        mySequence.Append(eng::DOScale(star, kStarScale, kStarHalfSeconds));
        mySequence.Append(eng::DOScale(star, 1.0f, kStarHalfSeconds));
    }
    // With three stars one loop lasts 3 x 2 x 0.5 = 3 s.
    mySequence.SetLoops(-1, eng::LoopType::Restart).SetDelay(kStarsDelay);
}

void UI_stateSmile::Handle(Groundwork::Event<IOnGameLost>, int32_t) {
    const char* text =
        TextLost[static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(TextLost.size())))];
    const int32_t sprite =
        SpriteLost[static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(SpriteLost.size())))];
    Show(text, sprite);
    if (stars_4) stars_4->SetActive(false);
}

void UI_stateSmile::Show(const char* text, int32_t sprite) {
    if (TextMain_2) TextMain_2->SetText(text);
    if (SpriteMain_3) SpriteMain_3->SetText(SpriteText(sprite));
    sceneStateManager->Push(StateSmile.get());
    if (Modul_top_1) {
        const eng::Vector2 rest = Modul_top_1->anchoredPosition();
        eng::DOAnchorPos(Modul_top_1, rest, kTopSeconds).From(rest + eng::Vector2(0, kTopRise));
    }
    if (ButtonWin_5) {
        // The button comes from below: a rest of y = 150 starts at -50, and it arrives 1.5 + 0.5 =
        // 2 s after the call.
        const eng::Vector2 rest = ButtonWin_5->anchoredPosition();
        eng::DOAnchorPos(ButtonWin_5, rest, kButtonSeconds)
            .From(rest - eng::Vector2(0, kButtonDrop))
            .SetDelay(kButtonDelay);
    }
}

} // namespace Runner
