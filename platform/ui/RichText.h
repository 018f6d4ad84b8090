#pragma once
// Rich text: plain characters with inline tags. Tags understood:
//   <sprite=N>, <sprite index=N>     sprite N of the label's sprite sheet, as tall as the line
//   <color=#RRGGBB[AA]> or <color=red> ... </color>
//   <size=N> (pixels) or <size=N%> ... </size>
//   <b> </b> <i> </i> (accepted; the label has one face), <br> (line break)
// Anything else in angle brackets, and a tag whose value does not parse, is shown as written.
#include "platform/math/Color.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace eng {

struct RichTextItem {
    enum class Kind { Glyph, Sprite, LineBreak };
    Kind kind = Kind::Glyph;
    uint32_t codepoint = 0;
    int sprite = -1;
    bool hasColor = false; // colour from a <color> tag; otherwise the label's
    Color color = Color::white();
    // Absolute size in pixels when > 0, else a factor of the label's size.
    float size = 0;
    float sizeFactor = 1;
};

// With rich = false every character is shown as written.
std::vector<RichTextItem> ParseRichText(std::string_view text, bool rich = true);

} // namespace eng
