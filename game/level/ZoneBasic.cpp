/*
 * Turns a gate's sign and number into its label text and into a size change, which Player_to_zona
 * returns for the caller to add.
 */
#include "game/level/ZoneBasic.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/TextLabel.h"

#include <fmt/format.h>

namespace Runner {

std::string ZoneBasic::LabelText(Znak znak, int value) {
    switch (znak) {
    case Znak::plus: return fmt::format("+{0}", value);
    case Znak::umnoshit: return fmt::format("x{0}", value);
    case Znak::minus: return fmt::format("-{0}", value);
    default: return {};
    }
}

int ZoneBasic::Change(Znak znak, int value, int count) {
    switch (znak) {
    case Znak::plus: return value;
    // The difference, not the new size: count 12 and value 3 give 36 - 12 = 24.
    case Znak::umnoshit: return count * value - count;
    case Znak::minus: return -value;
    default: return 0;
    }
}

void ZoneBasic::Fields(eng::FieldVisitor& f) {
    f("GOB_particl", GOB_particl);
    f("label", label);
    f("znak", znak);
    f("value", value);
}

void ZoneBasic::Start() {
    if (znak == Znak::random) return;
    if (eng::TextLabel* l = label.get()) l->SetText(LabelText(znak, value));
}

int ZoneBasic::Player_to_zona(int count) {
    // The fields are still read after this call, so Destroy must not free the gate at once.
    scene().world().Destroy(&gameObject());
    return Change(znak, value, count);
}

} // namespace Runner
