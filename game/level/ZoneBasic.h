#pragma once
// A math gate across the track: adds to, multiplies or subtracts from the blob's size, once.
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <string>

namespace eng {
class TextLabel;
}

namespace Runner {

class ZoneBasic : public eng::Component {
public:
    enum class Znak : int32_t { plus = 0, umnoshit = 1, minus = 2, random = 10 };

    // A particle object of the gate; nothing uses it.
    eng::Ref<eng::GameObject> GOB_particl;
    // The sign and number shown on the gate.
    eng::Ref<eng::TextLabel> label;
    Znak znak = Znak::plus;
    int value = 1;

    // The label's text for the sign and value; empty for random (left as the scene has it).
    static std::string LabelText(Znak znak, int value);
    // The size change, in tenths, for a blob of count tenths (no side effects).
    static int Change(Znak znak, int value, int count);

    void Fields(eng::FieldVisitor& f) override;
    void Start() override;

    // count: the blob's size in tenths. Returns the change in tenths; the gate destroys itself.
    int Player_to_zona(int count);
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::ZoneBasic::Znak, {"plus", 0}, {"umnoshit", 1}, {"minus", 2}, {"random", 10});
