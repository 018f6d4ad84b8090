/*
 * On start, reads the saved level number and writes it into the text component that Awake found.
 */
#include "game/flow/UI_nLevel.h"

#include "framework/data/DataMainManager.h"

#include <variant>

namespace Runner {

std::string UI_nLevel::LevelText(int32_t nLevel) { return std::to_string(nLevel) + " Level"; }

void UI_nLevel::Inject(eng::Injector& in) { in(dataMainManager); }

void UI_nLevel::Awake() { tmpText = GetComponent<eng::TextLabel>(); }

void UI_nLevel::Start() {
    if (!tmpText) return;
    const auto v = dataMainManager->GetDataMain(Groundwork::DataMainPeremen::nLevel);
    // A value that is missing or holds another type counts as level 1.
    const int32_t level = v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : 1;
    tmpText->SetText(LevelText(level));
}

} // namespace Runner
