#pragma once
// A rich-text label. Inline sprite tags ("<sprite=10>") name cells of the label's sprite sheet.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

#include <string>

namespace eng {

class TextLabel : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string value) { text_ = std::move(value); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float value) { fontSize_ = value; }
    const Color& color() const { return color_; }
    void SetColor(const Color& value) { color_ = value; }

    void Fields(FieldVisitor& f) override {
        f("text", text_);
        f("fontSize", fontSize_);
        f("color", color_);
    }

private:
    std::string text_;
    float fontSize_ = 36;
    Color color_ = Color::white();
};

} // namespace eng
