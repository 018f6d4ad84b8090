/*
 * Follows label text from markup to draw batches: ParseRichText turns a string into characters,
 * sprites and line breaks, TextLabel::Layout places them as boxes, and Populate writes the quads
 * into a draw list. Parsing is checked through a compact string form. The label tests load a JSON
 * scene with a label at C/L and check its boxes, in places against a second label at C/R. Boxes
 * are measured from the label's centre, so a 600 x 200 label runs from -300 to 300 across and from
 * -100 to 100 up.
 */
#include "UiTestSupport.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLabel.h"
#include "platform/services/Log.h"

#include <fmt/format.h>

#include <cmath>

namespace {

using namespace eng;
using uitest::UiWorld;
using Kind = RichTextItem::Kind;

// Items written compactly: a character, "[n]" a sprite, "|" a line break.
std::string Describe(const std::vector<RichTextItem>& items) {
    // Codepoints from 128 up are written in decimal, not the usual hexadecimal: the two bytes C3
    // A9 decode to 233 and appear as U+233.
    std::string s;
    for (const auto& it : items) {
        if (it.kind == Kind::Sprite)
            s += "[" + std::to_string(it.sprite) + "]";
        else if (it.kind == Kind::LineBreak)
            s += "|";
        else if (it.codepoint < 128)
            s += static_cast<char>(it.codepoint);
        else
            s += "U+" + std::to_string(it.codepoint);
    }
    return s;
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string items;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, TagsBecomeSpritesAndTheRestIsText) {
    EXPECT_EQ(Describe(ParseRichText(GetParam().text)), GetParam().items);
}

// A tag that cannot be understood comes back character by character, so nothing the writer typed
// is lost. Style tags are the exception: they are recognised and dropped without leaving an item.
// A truncated UTF-8 sequence becomes one replacement character, 65533.
const ParseCase kParses[] = {
    {"Sprite", "<sprite=10>", "[10]"},
    {"FilledInFormat", fmt::format("<sprite={0}>", 14), "[14]"},
    {"SpriteAmongText", "+3 <sprite=0>!", "+3 [0]!"},
    {"IndexForm", "<sprite index=4>", "[4]"},
    {"QuotedIndex", "<sprite=\"7\">", "[7]"},
    {"TwoSprites", "<sprite=1><sprite=2>", "[1][2]"},
    {"NotANumber", "<sprite=abc>", "<sprite=abc>"},
    {"Negative", "<sprite=-1>", "<sprite=-1>"},
    {"Unclosed", "a<sprite=3", "a<sprite=3"},
    {"UnknownTag", "<wave>x</wave>", "<wave>x</wave>"},
    {"StyleTagsVanish", "<b>x</b><i>y</i>", "xy"},
    {"LineBreaks", "a<br>b\nc", "a|b|c"},
    {"Utf8", "caf\xC3\xA9", "cafU+233"},
    {"BrokenUtf8", "a\xC3", "aU+65533"},
    {"LessThanAlone", "1 < 2", "1 < 2"},
};
INSTANTIATE_TEST_SUITE_P(Ui, RichTextParse, ::testing::ValuesIn(kParses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextParse, ColourAndSizeTagsApplyUntilClosed) {
    // The colour spans a and b, and the nested size halves only b. Closing both returns to the
    // defaults, so c has an absolute size of 20 and no colour, and d has neither. The last tag
    // names no valid colour and stays as literal text.
    const auto items = ParseRichText("<color=#FF0000>a<size=50%>b</size></color><size=20>c</size>d<color=nope>");
    // Asserted rather than expected, because the lines below index the items and need at least
    // four of them.
    ASSERT_EQ(Describe(items), "abcd<color=nope>");
    EXPECT_TRUE(items[0].hasColor);
    EXPECT_EQ(items[0].color, Color::red());
    EXPECT_FLOAT_EQ(items[1].sizeFactor, 0.5f);
    EXPECT_TRUE(items[1].hasColor);
    EXPECT_FLOAT_EQ(items[2].size, 20);
    EXPECT_FALSE(items[2].hasColor);
    EXPECT_FALSE(items[3].hasColor);
    EXPECT_FLOAT_EQ(items[3].sizeFactor, 1);
    EXPECT_EQ(Describe(ParseRichText("<sprite=3>", false)), "<sprite=3>") << "rich text off shows tags as written";
}

// A 600 x 200 label in the middle of the reference screen.
std::string LabelScene(const std::string& fields) {
    // The fields land after a comma inside the TextLabel object, so they must be at least one JSON
    // member with no trailing comma.
    return R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [ { "name": "L", "components": [ { "type": "RectTransform", "sizeDelta": [600, 200] },
            { "type": "TextLabel", )" + fields + " } ] } ] } ] }";
}

TEST(TextLabelLayout, InlineSpritesTakeTheirCellAndSitOnTheLine) {
    UiWorld w;
    w.Load(LabelScene(R"("text": "Hi <sprite=3>", "fontSize": 60)"));
    auto* label = w.Get<TextLabel>("C/L");
    ASSERT_FALSE(label->font()->isBuiltIn()) << "the shipped font loads";
    Vector2 block;
    const auto placed = label->Layout(&block);
    // Layout returns only what is drawn, so the indices of placed boxes do not match those of the
    // characters: the space moves the sprite along but has no entry.
    ASSERT_EQ(placed.size(), 3u) << "H, i and the sprite; the space draws nothing";
    const auto& sprite = placed.back();
    ASSERT_TRUE(sprite.sprite);
    EXPECT_EQ(sprite.spriteIndex, 3);
    Sprite cell;
    ASSERT_TRUE(label->spriteSheet()->Get(3, cell));
    EXPECT_EQ(sprite.uvMin, cell.uvMin);
    EXPECT_EQ(sprite.uvMax, cell.uvMax);
    EXPECT_EQ(sprite.texture, cell.texture.get());
    const Font& f = *label->font();
    // The font's metrics are given at its base size, so 60 / baseSize scales them to the label's
    // size. Descent is subtracted from ascent to get the full line height.
    EXPECT_NEAR(sprite.box.height, (f.ascent() - f.descent()) * 60 / f.baseSize(), 1e-3) << "a sprite is as tall as the line";
    EXPECT_GT(sprite.box.x, placed[1].box.x) << "after the text";
    // Centred: the block's middle is the rectangle's middle.
    const float left = placed.front().box.x, right = sprite.box.x + sprite.box.width;
    // Zero is the middle of the label. The tolerance of 4 units is there because the outer boxes
    // need not fill the measured line exactly.
    EXPECT_NEAR((left + right) * 0.5f, 0, 4);
    EXPECT_LT(block.y, 200);

    UiDrawList list;
    UiBuilder b(list);
    label->Populate(b, 1);
    // A batch holds one texture, so going from the glyph atlas to the sprite sheet starts a second
    // one.
    ASSERT_EQ(list.batches.size(), 2u) << "the glyphs, then the sprite";
    EXPECT_EQ(list.batches[0].texture, f.atlas().get());
    EXPECT_EQ(list.batches[1].texture, cell.texture.get());
    // Two glyphs, each a quad of two triangles with six indices.
    EXPECT_EQ(list.batches[0].indexCount, 12u);
}

TEST(TextLabelLayout, WrapsAtSpacesInsideTheRectangleAndAligns) {
    UiWorld w;
    w.Load(LabelScene(R"("text": "one two three four five six seven eight", "fontSize": 60, "alignment": "TopLeft")"));
    auto* label = w.Get<TextLabel>("C/L");
    const auto placed = label->Layout();
    std::set<float> rows;
    for (const auto& p : placed) {
        // The rectangle spans -300 to 300, and the 5 units of slack allow a glyph's box to reach
        // slightly past its edge.
        EXPECT_GE(p.box.x, -300 - 5);
        EXPECT_LE(p.box.x + p.box.width, 300 + 5) << "inside the 600-unit width";
        rows.insert(std::round(p.box.y));
    }
    EXPECT_GE(rows.size(), 2u);
    EXPECT_NEAR(placed.front().box.x, -300, 6) << "top-left starts at the left edge";
    // The top edge is at 100, and the first glyph has to reach within one font size, 60 units, of
    // it.
    EXPECT_GT(placed.front().box.y + placed.front().box.height, 100 - 60) << "and at the top";
    // The same label is changed and laid out again, so the second Layout must reflect the new
    // text, alignment and wrapping and not reuse the first result.
    label->SetAlignment(TextAlignment::BottomRight);
    label->wordWrap = false;
    label->SetText("end");
    const auto br = label->Layout();
    EXPECT_NEAR(br.back().box.x + br.back().box.width, 300, 6);
    // The bottom edge is at -100, so the last glyph's box must start less than 30 units above it.
    EXPECT_LT(br.back().box.y, -100 + 30);
}

TEST(TextLabelLayout, AlphaAndTagColoursReachTheQuads) {
    UiWorld w;
    // The tag gives only red, green and blue. The label's alpha of 0.5 applies to both letters, so
    // fading a label fades its coloured parts too.
    w.Load(LabelScene(R"("text": "a<color=#00FF00>b</color>", "color": [1, 1, 1, 0.5])"));
    const auto placed = w.Get<TextLabel>("C/L")->Layout();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(placed[1].color, Color(0, 1, 0, 0.5f)) << "a tag colour keeps the label's alpha";
}

// Development builds say once per label what they did with text they cannot draw as written.
#ifdef NDEBUG
constexpr size_t kOneWarning = 0;
#else
// The counts are compared for equality, so a build with NDEBUG must log none of these warnings,
// and other builds exactly one however often the label is laid out.
constexpr size_t kOneWarning = 1;
#endif

// Counts a line only if it is a warning, names the label under test and contains the given text.
// Warnings about the reference label C/R therefore do not add to the count.
size_t WarningsAbout(const LogCapture& log, const std::string& what) {
    size_t n = 0;
    for (const auto& line : log.lines())
        n += line.level == LogLevel::Warning && line.text.find("object 'C/L'") != std::string::npos &&
             line.text.find(what) != std::string::npos;
    return n;
}

// Two labels side by side in the scene: C/L with the fields under test, C/R with the reference.
std::string TwoLabels(const std::string& fields, const std::string& reference) {
    // Both rectangles are 600 x 200, so the boxes of the two labels can be compared number for
    // number. Each argument follows a comma and must be non-empty JSON members.
    return R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [ { "name": "L", "components": [ { "type": "RectTransform", "sizeDelta": [600, 200] }, { "type": "TextLabel", )" +
           fields + R"( } ] },
                      { "name": "R", "components": [ { "type": "RectTransform", "sizeDelta": [600, 200] }, { "type": "TextLabel", )" +
           reference + " } ] } ] } ] }";
}

void ExpectSamePlacement(const std::vector<TextLabel::Placed>& got, const std::vector<TextLabel::Placed>& want) {
    // Stops this helper before the loop can index past the shorter list. It returns only from the
    // helper, so the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sprite, want[i].sprite) << i;
        EXPECT_EQ(got[i].texture, want[i].texture) << i;
        EXPECT_NEAR(got[i].box.x, want[i].box.x, 1e-2) << i;
        EXPECT_NEAR(got[i].box.y, want[i].box.y, 1e-2) << i;
        EXPECT_NEAR(got[i].box.width, want[i].box.width, 1e-2) << i;
        EXPECT_NEAR(got[i].box.height, want[i].box.height, 1e-2) << i;
    }
}

// A sprite index the sheet does not have draws nothing and takes no room (no placeholder square).
TEST(TextLabelLayout, ASpriteOutsideTheSheetIsSkippedWithOneWarning) {
    UiWorld w;
    // Created before the scene loads, so a warning logged during loading is counted as well.
    LogCapture log;
    w.Load(TwoLabels(R"("text": "a<sprite=20>b<sprite=3>", "fontSize": 60)", R"("text": "ab<sprite=3>", "fontSize": 60)"));
    auto* label = w.Get<TextLabel>("C/L");
    ASSERT_EQ(label->spriteSheet()->count(), 20) << "the built-in sheet: sprites 0 to 19";
    // Laid out three times, and once more through Populate below, to show that the warning is not
    // repeated each time. Index 20 is the first one outside a sheet of 20.
    for (int i = 0; i < 3; ++i) ExpectSamePlacement(label->Layout(), w.Get<TextLabel>("C/R")->Layout());
    UiDrawList list;
    UiBuilder b(list);
    label->Populate(b, 1);
    for (const auto& batch : list.batches) EXPECT_NE(batch.texture, Texture2D::Placeholder().get());
    EXPECT_EQ(WarningsAbout(log, "<sprite=20>"), kOneWarning) << "once, naming the label and the tag";
}

struct SizeCase {
    const char* name;
    std::string fields;
    float drawnAt; // the font size the text is drawn at
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
class TextLabelSize : public ::testing::TestWithParam<SizeCase> {};

// A size beyond the largest is drawn at the largest, where the text still shows on the screen; a
// negative one draws nothing. Either way, one warning.
TEST_P(TextLabelSize, OutOfRangeSizesAreClampedWithOneWarning) {
    const SizeCase& c = GetParam();
    UiWorld w;
    LogCapture log;
    // The reference label asks directly for the size the clamp should give, so the expected boxes
    // come from the same layout code and not from fixed numbers.
    w.Load(TwoLabels(c.fields, R"("text": "Hi", "fontSize": )" + fmt::format("{}", c.drawnAt)));
    auto* label = w.Get<TextLabel>("C/L");
    const auto placed = label->Layout();
    // A second layout of the same label, which must give the same boxes without logging again.
    ExpectSamePlacement(label->Layout(), w.Get<TextLabel>("C/R")->Layout());
    for (const auto& p : placed) {
        // Infinite or undefined coordinates are what an unclamped size near the float limit could
        // produce.
        EXPECT_TRUE(std::isfinite(p.box.x) && std::isfinite(p.box.y) && std::isfinite(p.box.width) &&
                    std::isfinite(p.box.height));
        // On the 1080 x 1920 screen, around the label in its middle.
        EXPECT_GE(p.box.x, -540);
        EXPECT_LE(p.box.x + p.box.width, 540);
        EXPECT_GE(p.box.y, -960);
        EXPECT_LE(p.box.y + p.box.height, 960);
    }
    // The negative size is compared with a reference at size 0 and has no glyphs to measure here.
    if (c.drawnAt > 0) {
        ASSERT_EQ(placed.size(), 2u) << "H and i";
        EXPECT_GT(placed[0].box.height, 500) << "big";
    }
    EXPECT_EQ(WarningsAbout(log, "size"), kOneWarning);
}

// The clamp has to hold for the final size, whichever way it was reached: 1000000% of 60 is
// 600000, although the label's own size is ordinary. 3e38 is just below the largest float, about
// 3.4e38, so even a small multiplication would overflow.
const SizeCase kSizes[] = {
    {"HugeFontSize", R"("text": "Hi", "fontSize": 1e6)", TextLabel::kMaxFontSize},
    {"FontSizeOfAFloatsRange", R"("text": "Hi", "fontSize": 3e38)", TextLabel::kMaxFontSize},
    {"HugeSizeTag", R"("text": "<size=1e30>Hi</size>", "fontSize": 60)", TextLabel::kMaxFontSize},
    {"HugePercentTag", R"("text": "<size=1000000%>Hi</size>", "fontSize": 60)", TextLabel::kMaxFontSize},
    {"NegativeFontSize", R"("text": "Hi", "fontSize": -50)", 0},
};
INSTANTIATE_TEST_SUITE_P(Ui, TextLabelSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpriteSheets, TheBuiltInSheetHasTwentyDistinctCells) {
    auto sheet = SpriteSheet::Emoji();
    ASSERT_GE(sheet->count(), 16);
    // Cells as byte strings: GCC 12 at -O3 misreads the bound of a vector<uint8_t> comparison.
    std::set<std::string> distinct;
    const Texture2D& t = *sheet->texture();
    for (int i = 0; i < sheet->count(); ++i) {
        Sprite s;
        ASSERT_TRUE(sheet->Get(i, s));
        std::string cell;
        // Texture coordinates run from 0 to 1, so multiplying by the texture size gives the first
        // texel of the cell.
        const int x0 = static_cast<int>(s.uvMin.x * t.width()), y0 = static_cast<int>(s.uvMin.y * t.height());
        int opaque = 0;
        // Every fourth texel of a 64 x 64 cell is sampled, which makes 16 x 16 = 256 samples, and
        // more than 40 of them must be mostly opaque.
        for (int y = y0; y < y0 + 64; y += 4)
            for (int x = x0; x < x0 + 64; x += 4) {
                const Color c = t.GetPixel(x, y);
                // Only red and alpha go into the key, so two cells count as distinct only if they
                // differ in one of those at a sampled texel. A new sprite that differs in green or
                // blue alone would fail the test.
                cell.push_back(static_cast<char>(static_cast<uint8_t>(c.r * 255)));
                cell.push_back(static_cast<char>(static_cast<uint8_t>(c.a * 255)));
                opaque += c.a > 0.5f;
            }
        EXPECT_GT(opaque, 40) << "sprite " << i << " draws something";
        distinct.insert(cell);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(sheet->count()));
    Sprite none;
    // Valid indices run from 0 to count - 1, and Get reports the ones just outside by returning
    // false.
    EXPECT_FALSE(sheet->Get(sheet->count(), none));
    EXPECT_FALSE(sheet->Get(-1, none));
}

} // namespace

#include "platform/ui/UiRender.h"

namespace {

TEST(UiBatches, PlainImagesShareTheTextBatchAndSpritesSplitIt) {
    UiWorld w;
    w.Load(R"({ "objects": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [
          { "name": "Panel", "components": [ { "type": "RectTransform", "sizeDelta": [600, 200] }, { "type": "Image" } ] },
          { "name": "L", "components": [ { "type": "RectTransform", "sizeDelta": [600, 200] }, { "type": "TextLabel", "text": "ab" } ] },
          { "name": "Bar", "components": [ { "type": "RectTransform", "sizeDelta": [600, 20] }, { "type": "Image" } ] },
          { "name": "Icon", "components": [ { "type": "RectTransform", "sizeDelta": [60, 60] }, { "type": "Image", "sprite": "emoji/4" } ] },
          { "name": "Under", "components": [ { "type": "RectTransform", "sizeDelta": [60, 60] }, { "type": "Image" } ] } ] } ] })");
    UiDrawList list;
    BuildCanvasDrawList(*w.Get<Canvas>("C"), list);
    // Drawing order must be kept, so quads can share a batch only with their neighbours. The
    // icon's texture separates the last plain image from the first batch, even though both hold
    // plain quads.
    ASSERT_EQ(list.batches.size(), 3u) << "panel + text + bar, then the sprite, then a plain quad";
    const Texture2D* atlas = w.Get<TextLabel>("C/L")->font()->atlas().get();
    EXPECT_EQ(list.batches[0].texture, atlas);
    // One quad for the panel, two for the letters and one for the bar, with six indices each.
    EXPECT_EQ(list.batches[0].indexCount, 4u * 6u);
    EXPECT_EQ(list.batches[2].texture, nullptr) << "a texture without a white texel keeps plain quads apart";
    // The panel drawn through the atlas samples its white corner.
    const Color white = atlas->GetPixel(static_cast<int>(list.vertices[0].u * atlas->width()),
                                        static_cast<int>(list.vertices[0].v * atlas->height()));
    // Vertex colours multiply the texture, so a plain quad keeps its own colour only where the
    // atlas is pure white. The first vertex belongs to the panel, the first child drawn.
    EXPECT_EQ(white, Color::white());
}

} // namespace
