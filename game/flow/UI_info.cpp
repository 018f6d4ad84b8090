/*
 * Turns the player's size into HUD output. Start takes the current size as the baseline, without a
 * floating text. From then on each frame update during the run compares the size with the cached
 * one; a change refreshes the bar, and growth in the displayed value also raises a "+n" text. The
 * full-stage flags only go from false to true, so a completed stage survives shrinking.
 */
#include "game/flow/UI_info.h"

#include "framework/core/Matt.h"
#include "framework/pools/AbstractText.h"
#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "platform/math/Mathf.h"

#include <fmt/format.h>

namespace Runner {

int32_t UI_info::DisplayedSize(float sizePlayer) { return eng::Mathf::RoundToInt(sizePlayer * 10.0f); }

void UI_info::Fields(eng::FieldVisitor& f) {
    f("rectTransform_ProgresBar", rectTransform_ProgresBar);
    f("R50", R50);
    f("R50_bg", R50_bg);
    f("R200", R200);
    f("R200_bg", R200_bg);
    f("slider1", slider1);
    f("slider2", slider2);
}

void UI_info::Inject(eng::Injector& in) {
    in(sceneState);
    in(gameManager);
    in(textManager);
}

void UI_info::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void UI_info::Start() {
    if (const PL_Main* pl = gameManager->pl_Main.get()) {
        cash_sizePlayer = pl->sizePlayer;
        // The size texts follow the blob.
        textManager->MakeRoomUnder(pl->transform());
    }
    infoR = DisplayedSize(cash_sizePlayer);
    if (rectTransform_ProgresBar) rectTransform_ProgresBar->SetSizeDelta({0, 129});
    Set_ProgresBar();
}

void UI_info::Do(float) {
    if (!gameManager->isStatusGame_Game) return;
    const PL_Main* pl = gameManager->pl_Main.get();
    if (!pl || pl->sizePlayer == cash_sizePlayer) return;
    cash_sizePlayer = pl->sizePlayer;
    const int32_t a = DisplayedSize(cash_sizePlayer);
    // Only growth is announced: a displayed size going from 12 to 15 shows "+3". Shrinking still
    // lowers infoR below, so growing back is announced again.
    if (a - infoR > 0) Show_Text(fmt::format("+{0}", a - infoR));
    infoR = a;
    Set_ProgresBar();
}

void UI_info::Show_Text(const std::string& text) {
    PL_Main* pl = gameManager->pl_Main.get();
    // Without a player, its mesh or the anchor point the text is skipped, yet Do still advances
    // infoR, so that gain is not shown later.
    if (!pl || !pl->pl_Mesh || !pl->pl_Mesh->PointTopInfo) return;
    const float J = pl->sizePlayerDurringJump;
    textManager->Creat(&pl->transform(), pl->pl_Mesh->PointTopInfo->position(), text, 2 * J, J);
}

// One call can cross both stages: a jump from 40 to 210 falls through every step, filling slider1,
// colouring R50, filling slider2 and colouring R200.
void UI_info::Set_ProgresBar() {
    using Groundwork::Matt;
    const auto R = static_cast<float>(infoR);
    auto colour = [this](eng::Image* marker, eng::Image* background) {
        if (marker) marker->SetColor(colorGreen);
        if (background) background->SetColor(colorGreenAlf);
    };
    if (isR200) return;
    if (infoR < 50) {
        // A full stage stays full when the blob shrinks again.
        if (slider1 && !isFullSlider1) slider1->SetValue(Matt::Get_Y2(5, R, 50, 0, 1));
        // A drop from 60 to 45 leaves here, so slider2 keeps its last value.
        return;
    }
    if (!isFullSlider1) {
        if (slider1) slider1->SetValue(1);
        isFullSlider1 = true;
    }
    if (!isR50) {
        colour(R50.get(), R50_bg.get());
        isR50 = true;
    }
    if (infoR < 200) {
        if (slider2) slider2->SetValue(Matt::Get_Y2(50, R, 200, 0, 1));
        return;
    }
    if (!isFullSlider2) {
        if (slider2) slider2->SetValue(1);
        isFullSlider2 = true;
    }
    colour(R200.get(), R200_bg.get());
    isR200 = true;
}

} // namespace Runner
