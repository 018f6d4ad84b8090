/*
 * Splits UTF-8 text into a flat list of characters, sprites and line breaks, each stamped with the
 * colour and size in force at that point. Opening tags push onto a colour or size stack and
 * closing tags pop it, so styles nest. A tag that cannot be understood is not dropped: its
 * characters come out as ordinary text. The small parsers ahead of the main loop report failure by
 * returning false, which is what triggers that fallback.
 */
#include "platform/ui/RichText.h"

#include <charconv>
#include <string>

namespace eng {
namespace {

// Decodes one UTF-8 sequence; a broken one yields U+FFFD and one byte.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // The caller must ensure i is inside the text. The lead byte's high bits give the length, and
    // 0 marks a byte that cannot start a sequence.
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // Checked before any continuation byte is read, so a sequence cut off by the end of the text
    // never reads past it.
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Steps over the lead byte only, so the byte that broke the sequence is decoded afresh by
        // the next call.
        if ((c >> 6) != 0x2) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    i += static_cast<size_t>(len);
    return cp;
}

bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be a number, so "3x" fails, as does a value too large for an int.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    // std::stof throws on text that is no number or is out of range; here both become false.
    // Trailing text such as "12px" fails on the length test instead.
    try {
        size_t used = 0;
        out = std::stof(std::string(s), &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

std::string_view Unquote(std::string_view v) {
    // Strips only a matching pair; the length test keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

bool ParseColor(std::string_view v, Color& out) {
    v = Unquote(v);
    // A bad hex value fails at once without trying the names, which are matched case-sensitively.
    // On failure out is left untouched.
    if (!v.empty() && v[0] == '#') {
        if (auto c = Color::FromHex(v)) {
            out = *c;
            return true;
        }
        return false;
    }
    struct Named {
        const char* name;
        Color c;
    };
    static const Named names[] = {{"white", Color::white()},  {"black", Color::black()}, {"red", Color::red()},
                                  {"green", Color::green()},  {"blue", Color::blue()},   {"yellow", Color::yellow()},
                                  {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.63f, 0.13f, 0.94f, 1}}};
    for (const auto& n : names)
        if (v == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

} // namespace

std::vector<RichTextItem> ParseRichText(std::string_view text, bool rich) {
    std::vector<RichTextItem> out;
    std::vector<Color> colors;
    // One of the two is neutral in each entry: "30" stores (30, 1) and "150%" stores (0, 1.5).
    std::vector<std::pair<float, float>> sizes; // absolute, factor
    auto current = [&] {
        RichTextItem it;
        // Only the innermost entry counts, so a 50% inside a 50% is still a factor of 0.5, not
        // 0.25.
        if (!colors.empty()) {
            it.hasColor = true;
            it.color = colors.back();
        }
        if (!sizes.empty()) {
            it.size = sizes.back().first;
            it.sizeFactor = sizes.back().second;
        }
        return it;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            // The nearest '>' ends the tag. In "a < b <br>" the first '<' yields the tag " b <br",
            // which is refused, so that '<' becomes text and the real tag is found later.
            const size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                // Stays true for bold and italic tags, which are swallowed with no effect on the
                // items.
                bool handled = true;
                auto value = [&](std::string_view name) -> std::string_view {
                    // Valid only after starts() has matched the name, as it skips the name and
                    // '='.
                    return tag.substr(name.size() + 1);
                };
                auto starts = [&](std::string_view name) {
                    return tag.size() > name.size() && tag.substr(0, name.size()) == name && tag[name.size()] == '=';
                };
                // Accepts both "sprite=3" and "sprite index=3"; the latter's prefix is 13
                // characters long.
                if (starts("sprite") || (tag.size() > 13 && tag.substr(0, 13) == "sprite index=")) {
                    int n = -1;
                    const std::string_view v = Unquote(starts("sprite") ? value("sprite") : tag.substr(13));
                    if (ParseInt(v, n) && n >= 0) {
                        // A sprite takes the surrounding colour and size like a character does.
                        RichTextItem it = current();
                        it.kind = RichTextItem::Kind::Sprite;
                        it.sprite = n;
                        out.push_back(it);
                    } else {
                        handled = false;
                    }
                } else if (starts("color")) {
                    Color c;
                    if (ParseColor(value("color"), c))
                        colors.push_back(c);
                    else
                        handled = false;
                } else if (tag == "/color") {
                    // A stray closing tag is swallowed without touching the styles.
                    if (!colors.empty()) colors.pop_back();
                } else if (starts("size")) {
                    std::string_view v = Unquote(value("size"));
                    float f = 0;
                    // A percentage that fails here also fails the plain parse below, because of
                    // its '%', and so ends up as text.
                    if (!v.empty() && v.back() == '%' && ParseFloat(v.substr(0, v.size() - 1), f) && f > 0)
                        sizes.emplace_back(0.0f, f / 100.0f);
                    else if (ParseFloat(v, f) && f > 0)
                        sizes.emplace_back(f, 1.0f);
                    else
                        handled = false;
                } else if (tag == "/size") {
                    if (!sizes.empty()) sizes.pop_back();
                } else if (tag == "br" || tag == "br/") {
                    RichTextItem it = current();
                    it.kind = RichTextItem::Kind::LineBreak;
                    out.push_back(it);
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Reached by plain text and by refused tags, whose '<' is emitted alone before the scan
        // goes on just after it.
        const uint32_t cp = NextCodepoint(text, i);
        RichTextItem it = current();
        // A newline in the text gives the same item as a br tag, even when rich is off.
        if (cp == '\n') {
            it.kind = RichTextItem::Kind::LineBreak;
        } else {
            it.codepoint = cp;
        }
        out.push_back(it);
    }
    return out;
}

} // namespace eng
