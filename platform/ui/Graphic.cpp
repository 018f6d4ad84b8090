/*
 * Supplies the pictures and quads that UI graphics are drawn from. Resolve turns a sprite name
 * into a texture region by way of Load, which reads a JSON sheet description once and caches the
 * result, with a placeholder standing in on failure. The built-in emoji sheet is painted in code:
 * shape tests are stacked into layers, and DrawEmojiSheet samples them cell by cell. Graphics
 * enter a static registry while enabled, and each remembers its index there for quick removal.
 * UiBuilder appends quads to a draw list and merges neighbours into one batch where their textures
 * allow it.
 */
#include "platform/ui/Graphic.h"

#include "platform/io/Assets.h"
#include "platform/math/Mathf.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

namespace eng {

// ---- Sprite sheets ----

SpriteSheet::SpriteSheet(TexturePtr texture, int columns, int rows, int count)
    : texture_(std::move(texture)), columns_(std::max(columns, 1)), rows_(std::max(rows, 1)),
      count_(std::clamp(count, 0, columns_ * rows_)) {}

// On failure out is left untouched, so a caller can fill in a substitute. On a 5 by 5 sheet, index
// 7 is column 2 of row 1, giving uvMin (0.4, 0.6) and uvMax (0.6, 0.8).
bool SpriteSheet::Get(int index, Sprite& out) const {
    if (index < 0 || index >= count_ || !texture_) return false;
    const int col = index % columns_, row = index / columns_;
    const float cw = 1.0f / static_cast<float>(columns_), ch = 1.0f / static_cast<float>(rows_);
    // Rows count from the top of the picture; texture coordinates from its bottom.
    out.texture = texture_;
    out.uvMin = {static_cast<float>(col) * cw, 1.0f - static_cast<float>(row + 1) * ch};
    out.uvMax = {static_cast<float>(col + 1) * cw, 1.0f - static_cast<float>(row) * ch};
    out.pixelSize = {static_cast<float>(texture_->width()) * cw, static_cast<float>(texture_->height()) * ch};
    return true;
}

namespace {

std::map<std::string, std::shared_ptr<SpriteSheet>, std::less<>>& SheetCache() {
    static std::map<std::string, std::shared_ptr<SpriteSheet>, std::less<>> cache;
    return cache;
}

// Shapes in a cell's own coordinates: x right, y up, both in [-1, 1].
using Shape = std::function<bool(float, float)>;
// Layers are kept bottom to top: where several contain a point, the last one pushed gives the
// colour.
struct Layer {
    Shape inside;
    Color color;
};

Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape Ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) { return ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry) <= 1; };
}
// An arc of a ring around (cx, cy) between two angles (degrees, counter-clockwise from +x).
Shape Arc(float cx, float cy, float r, float thickness, float a0, float a1) {
    return [=](float x, float y) {
        const float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        // The band is centred on r, so a thickness of 0.12 at radius 0.5 covers 0.44 to 0.56.
        if (std::fabs(d - r) > thickness * 0.5f) return false;
        float a = std::atan2(dy, dx) * Mathf::Rad2Deg;
        // atan2 gives -180 to 180; this brings the angle into 0 to 360, the range the callers'
        // limits use.
        if (a < 0) a += 360;
        // With a0 above a1 the arc runs through 0: 350 to 10 accepts 355 and 5 but not 180.
        return a0 <= a1 ? (a >= a0 && a <= a1) : (a >= a0 || a <= a1);
    };
}
// A segment with round ends.
Shape Stroke(float x0, float y0, float x1, float y1, float width) {
    return [=](float x, float y) {
        const float vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
        // The position of the nearest point along the segment, 0 at the start and 1 at the end. A
        // segment of zero length uses its start, which makes a dot instead of dividing by zero.
        float t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0;
        // Clamping measures points beyond an end from that end, which is what rounds it.
        t = Mathf::Clamp01(t);
        const float dx = x - (x0 + vx * t), dy = y - (y0 + vy * t);
        // Compares squared distances, with half the width squared being width * width / 4.
        return dx * dx + dy * dy <= width * width * 0.25f;
    };
}
Shape Box(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
// A star polygon with straight edges between its outer tips and inner corners, a tip pointing up.
Shape PolyStar(float cx, float cy, float outer, float inner, int points) {
    std::vector<Vector2> poly;
    // Tips and inner corners alternate, so five points give ten vertices 36 degrees apart: a tip
    // at 90, a corner at 126, a tip at 162.
    for (int k = 0; k < points * 2; ++k) {
        const float a = (90.0f + 180.0f * static_cast<float>(k) / static_cast<float>(points)) * Mathf::Deg2Rad;
        const float r = k % 2 ? inner : outer;
        poly.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Even-odd test: each edge crossed to the right of the point flips the answer. The division is
    // never by zero, because the first condition passes only edges whose ends lie on different
    // sides of y. The polygon is captured by copy because the shape outlives this call.
    return [poly](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if ((poly[i].y > y) != (poly[j].y > y) &&
                x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                in = !in;
        return in;
    };
}
// A rectangle with corners rounded by r (r at most half its smaller side).
Shape RoundBox(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        // How far the point lies outside the rectangle shrunk by r, and zero within it. Only in a
        // corner are dx and dy both above zero, so only there does the circle test cut anything
        // off.
        const float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
        const float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
    };
}
// The implicit heart curve (u² + v² - 1)³ - u²v³ = 0, with negative values inside. The 0.15 shifts
// it down by that share of s, since its two lobes rise above v = 1 while its point ends at v = -1.
Shape Heart(float cx, float cy, float s) {
    return [=](float x, float y) {
        const float u = (x - cx) / s, v = (y - cy) / s + 0.15f;
        const float a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v <= 0;
    };
}
// Its radius changes evenly with the angle, not along a straight line, so the edges between tips
// are curved; PolyStar is the one with straight edges.
Shape Star(float cx, float cy, float outer, float inner, int points, float rotationDeg = 90) {
    return [=](float x, float y) {
        const float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dy, dx) - rotationDeg * Mathf::Deg2Rad;
        const float seg = 2 * 3.14159265f / static_cast<float>(points);
        // fmod keeps the sign of its input, so one call could leave a negative angle. Adding seg
        // and wrapping again brings it into a single point's range.
        a = std::fmod(std::fmod(a, seg) + seg, seg) / seg; // 0..1 within one point
        // Both ends of the range are tips. Straight up, with the default rotation of 90, a is 0
        // and t is 1, so the radius is outer.
        const float t = std::fabs(a - 0.5f) * 2;            // 1 at the tips, 0 between
        return d <= inner + (outer - inner) * t;
    };
}

const Color kYellow{1.0f, 0.82f, 0.2f, 1}, kOutline{0.55f, 0.35f, 0.05f, 1}, kDark{0.25f, 0.15f, 0.05f, 1},
    kRed{0.9f, 0.15f, 0.2f, 1}, kWhite{1, 1, 1, 1}, kBlue{0.3f, 0.6f, 1.0f, 1}, kPink{1.0f, 0.45f, 0.6f, 1};

// Must come before the features, which would otherwise be hidden under the face. The two radii
// leave an outline 0.08 wide.
void Face(std::vector<Layer>& l, Color face = kYellow) {
    l.push_back({Circle(0, 0, 0.92f), kOutline});
    l.push_back({Circle(0, 0, 0.84f), face});
}
void Eyes(std::vector<Layer>& l) {
    l.push_back({Ellipse(-0.3f, 0.22f, 0.11f, 0.17f), kDark});
    l.push_back({Ellipse(0.3f, 0.22f, 0.11f, 0.17f), kDark});
}
// The lower part of a ring around (0, 0.05), so the mouth is lowest at y = -0.45.
void Smile(std::vector<Layer>& l) { l.push_back({Arc(0, 0.05f, 0.5f, 0.12f, 200, 340), kDark}); }

// A pointing hand (index finger up, thumb out, a blue cuff): the tutorial hand of the hints. Each
// part is drawn grown by `grow` in the outline colour first, then in its own colour.
void Hand(std::vector<Layer>& l) {
    const Color skin{1, 1, 1, 1}, line{0.16f, 0.18f, 0.26f, 1}, cuff{0.2f, 0.55f, 1.0f, 1};
    auto parts = [&](float g, Color fill, Color sleeve) {
        // A stroke's width is its full thickness, so it grows by 2 * g to gain g on each side,
        // while circles take g on the radius.
        l.push_back({Stroke(-0.02f, -0.1f, -0.02f, 0.74f, 0.3f + 2 * g), fill});             // index finger
        l.push_back({Stroke(-0.34f, -0.26f, -0.6f, 0.06f, 0.24f + 2 * g), fill});             // thumb
        l.push_back({Circle(0.22f, 0.0f, 0.15f + g), fill});                                  // folded fingers
        l.push_back({Circle(0.42f, -0.1f, 0.14f + g), fill});
        l.push_back({RoundBox(-0.44f - g, -0.78f - g, 0.54f + g, 0.02f + g, 0.22f + g), fill}); // palm
        // The lower edge is not grown because it already sits on the cell's border at y = -1.
        l.push_back({RoundBox(-0.36f - g, -1.0f, 0.46f + g, -0.7f + g, 0.06f + g), sleeve});    // cuff
    };
    // The whole outline pass goes in before the fill pass. Outlining part by part would draw dark
    // lines across the places where palm, thumb and fingers join.
    parts(0.07f, line, line);
    parts(0, skin, cuff);
    // Creases that separate the folded fingers from the finger and from each other.
    l.push_back({Stroke(0.1f, -0.02f, 0.1f, 0.1f, 0.04f), line});
    l.push_back({Stroke(0.32f, -0.1f, 0.32f, 0.0f, 0.04f), line});
}

// The position in the list is the sprite index, so reordering changes what "emoji/N" shows. The
// size has to agree with the 5 by 5 grid and count in Emoji().
std::vector<std::vector<Layer>> EmojiDesigns() {
    std::vector<std::vector<Layer>> d(25);
    // 0 smile
    Face(d[0]), Eyes(d[0]), Smile(d[0]);
    // 1 grin: open mouth with teeth
    Face(d[1]), Eyes(d[1]);
    d[1].push_back({[](float x, float y) { return y <= -0.1f && x * x + (y + 0.1f) * (y + 0.1f) <= 0.3f; }, kDark});
    // The teeth stay inside the mouth: at y = -0.26 the half disc is still about 0.52 wide on each
    // side, against 0.4 for the box.
    d[1].push_back({Box(-0.4f, -0.26f, 0.4f, -0.1f), kWhite});
    // 2 wink
    Face(d[2]);
    d[2].push_back({Ellipse(-0.3f, 0.22f, 0.11f, 0.17f), kDark});
    d[2].push_back({Stroke(0.16f, 0.22f, 0.44f, 0.22f, 0.09f), kDark});
    Smile(d[2]);
    // 3 heart eyes
    Face(d[3]);
    d[3].push_back({Heart(-0.32f, 0.24f, 0.2f), kRed});
    d[3].push_back({Heart(0.32f, 0.24f, 0.2f), kRed});
    Smile(d[3]);
    // 4 sunglasses
    Face(d[4]);
    d[4].push_back({Box(-0.62f, 0.12f, 0.62f, 0.2f), kDark});
    d[4].push_back({Ellipse(-0.3f, 0.12f, 0.26f, 0.18f), kDark});
    d[4].push_back({Ellipse(0.3f, 0.12f, 0.26f, 0.18f), kDark});
    Smile(d[4]);
    // 5 star eyes
    Face(d[5]);
    d[5].push_back({Star(-0.32f, 0.24f, 0.24f, 0.1f, 5), Color{1, 0.55f, 0, 1}});
    d[5].push_back({Star(0.32f, 0.24f, 0.24f, 0.1f, 5), Color{1, 0.55f, 0, 1}});
    d[5].push_back({[](float x, float y) { return y <= -0.12f && x * x + (y + 0.12f) * (y + 0.12f) <= 0.22f; }, kDark});
    // 6 laughing: ^ ^ eyes
    Face(d[6]);
    // The upper part of a small ring, which reads as a closed, raised eye.
    d[6].push_back({Arc(-0.3f, 0.12f, 0.16f, 0.09f, 20, 160), kDark});
    d[6].push_back({Arc(0.3f, 0.12f, 0.16f, 0.09f, 20, 160), kDark});
    d[6].push_back({[](float x, float y) { return y <= -0.08f && x * x + (y + 0.08f) * (y + 0.08f) <= 0.3f; }, kDark});
    d[6].push_back({Ellipse(0, -0.45f, 0.22f, 0.1f), kPink});
    // 7 surprised
    Face(d[7]), Eyes(d[7]);
    d[7].push_back({Ellipse(0, -0.38f, 0.16f, 0.2f), kDark});
    // 8 kiss
    Face(d[8]), Eyes(d[8]);
    d[8].push_back({Heart(0.18f, -0.38f, 0.14f), kRed});
    // 9 tongue out
    Face(d[9]), Eyes(d[9]);
    d[9].push_back({Stroke(-0.35f, -0.25f, 0.35f, -0.25f, 0.1f), kDark});
    d[9].push_back({Ellipse(0.05f, -0.42f, 0.16f, 0.2f), kPink});
    // 10 sad
    Face(d[10]), Eyes(d[10]);
    // The centre lies below the mouth and only the top of the ring is used, so the curve peaks at
    // y = -0.2 and its ends hang down to about -0.38.
    d[10].push_back({Arc(0, -0.62f, 0.42f, 0.11f, 35, 145), kDark});
    // 11 heart
    d[11].push_back({Heart(0, 0, 0.78f), kRed});
    d[11].push_back({Ellipse(-0.35f, 0.28f, 0.12f, 0.08f), Color{1, 0.7f, 0.75f, 1}});
    // 12 star
    d[12].push_back({Star(0, -0.05f, 0.95f, 0.42f, 5), Color{1, 0.75f, 0.05f, 1}});
    // 13 shield
    d[13].push_back({[](float x, float y) {
                         if (y > 0.75f || y < -0.9f) return false;
                         // Straight sides above y = 0.1, then a square-root taper. The two meet
                         // without a step, as the root is 1 at y = 0.1; at -0.4 the half width is
                         // about 0.49, and at -0.9 it is 0.
                         const float half = y > 0.1f ? 0.7f : 0.7f * std::sqrt(std::max(0.0f, (y + 0.9f) / 1.0f));
                         return std::fabs(x) <= half;
                     },
                     Color{0.2f, 0.45f, 0.9f, 1}});
    d[13].push_back({Stroke(0, 0.55f, 0, -0.6f, 0.14f), kWhite});
    d[13].push_back({Stroke(-0.45f, 0.25f, 0.45f, 0.25f, 0.14f), kWhite});
    // 14 sparkle
    d[14].push_back({Star(0, 0, 0.95f, 0.22f, 4), Color{1, 0.9f, 0.3f, 1}});
    d[14].push_back({Star(0.55f, 0.55f, 0.3f, 0.08f, 4), Color{1, 0.95f, 0.6f, 1}});
    // 15 crying
    Face(d[15]), Eyes(d[15]);
    d[15].push_back({Arc(0, -0.62f, 0.42f, 0.11f, 35, 145), kDark});
    d[15].push_back({Ellipse(-0.32f, -0.12f, 0.08f, 0.2f), kBlue});
    d[15].push_back({Ellipse(0.32f, -0.12f, 0.08f, 0.2f), kBlue});
    // 16 angry
    Face(d[16], Color{0.95f, 0.35f, 0.2f, 1}), Eyes(d[16]);
    // The brows slope down towards the middle: the outer ends are at 0.52, the inner ones at 0.38.
    d[16].push_back({Stroke(-0.5f, 0.52f, -0.15f, 0.38f, 0.09f), kDark});
    d[16].push_back({Stroke(0.5f, 0.52f, 0.15f, 0.38f, 0.09f), kDark});
    d[16].push_back({Arc(0, -0.62f, 0.36f, 0.1f, 40, 140), kDark});
    // 17 ghost-white face
    Face(d[17], Color{0.92f, 0.92f, 0.95f, 1});
    d[17].push_back({Circle(-0.3f, 0.18f, 0.2f), kDark});
    d[17].push_back({Circle(0.3f, 0.18f, 0.2f), kDark});
    d[17].push_back({Ellipse(0, -0.42f, 0.3f, 0.08f), kDark});
    // 18 coin
    d[18].push_back({Circle(0, 0, 0.9f), Color{0.8f, 0.55f, 0.05f, 1}});
    d[18].push_back({Circle(0, 0, 0.78f), Color{1, 0.8f, 0.15f, 1}});
    // Arc angles run from 0 up to 360, so these limits close the ring.
    d[18].push_back({Arc(0, 0, 0.58f, 0.08f, 0, 360), Color{0.85f, 0.6f, 0.05f, 1}});
    d[18].push_back({Box(-0.08f, -0.35f, 0.08f, 0.35f), Color{0.85f, 0.6f, 0.05f, 1}});
    // 19 check
    d[19].push_back({Circle(0, 0, 0.9f), Color{0.2f, 0.7f, 0.3f, 1}});
    d[19].push_back({Stroke(-0.45f, 0.0f, -0.1f, -0.35f, 0.18f), kWhite});
    d[19].push_back({Stroke(-0.1f, -0.35f, 0.5f, 0.35f, 0.18f), kWhite});
    // 20 pointing hand
    Hand(d[20]);
    // 21 ring (a tap's ripple)
    d[21].push_back({Arc(0, 0, 0.8f, 0.14f, 0, 360), kWhite});
    // 22 gold star with an outline (rating stars)
    d[22].push_back({PolyStar(0, -0.08f, 1.0f, 0.46f, 5), Color{0.78f, 0.4f, 0.02f, 1}});
    // The same centre with smaller radii leaves the darker star showing as a border.
    d[22].push_back({PolyStar(0, -0.08f, 0.8f, 0.36f, 5), Color{1, 0.8f, 0.1f, 1}});
    d[22].push_back({PolyStar(-0.06f, 0.0f, 0.36f, 0.16f, 5), Color{1, 0.93f, 0.55f, 1}});
    // 23 left-right arrow (the move hint's direction)
    d[23].push_back({Stroke(-0.6f, 0, 0.6f, 0, 0.2f), kWhite});
    // A triangle with its tip at x = -0.95 that widens to 0.45 either side of the axis at x =
    // -0.45. The shaft's round end stops at -0.7, well inside it.
    d[23].push_back({[](float x, float y) { return x <= -0.45f && x >= -0.95f && std::fabs(y) <= (x + 0.95f) * 0.9f; }, kWhite});
    d[23].push_back({[](float x, float y) { return x >= 0.45f && x <= 0.95f && std::fabs(y) <= (0.95f - x) * 0.9f; }, kWhite});
    // 24 crown
    d[24].push_back({[](float x, float y) {
                         if (y < -0.55f || y > 0.7f || std::fabs(x) > 0.85f) return false;
                         if (y <= 0.05f) return true;
                         // three spikes over the band
                         const float t = std::fabs(std::fmod(x + 0.85f, 0.85f) - 0.425f) / 0.425f; // 1 at a tip
                         // Tips fall at x = -0.85, 0 and 0.85, reaching y = 0.7; halfway between
                         // them t is 0 and the edge drops to the band at 0.05. The outer two are
                         // half spikes, cut off by the width limit.
                         return y <= 0.05f + 0.65f * t;
                     },
                     Color{1, 0.78f, 0.1f, 1}});
    d[24].push_back({Box(-0.85f, -0.55f, 0.85f, -0.35f), Color{0.85f, 0.55f, 0.05f, 1}});
    d[24].push_back({Circle(0, -0.12f, 0.13f), kRed});
    d[24].push_back({Circle(-0.5f, -0.14f, 0.09f), kBlue});
    d[24].push_back({Circle(0.5f, -0.14f, 0.09f), kBlue});
    return d;
}

// Works in two passes for each cell: one sample at every pixel centre to find which layer is on
// top, then a 3 by 3 average only where that layer changes. Flat areas thus cost a single shape
// lookup per pixel.
TexturePtr DrawEmojiSheet(int columns, int rows, int cell) {
    auto tex = std::make_shared<Texture2D>(columns * cell, rows * cell, Color::clear());
    tex->name = "emoji (built in)";
    tex->wrapMode = WrapMode::Clamp;
    const auto designs = EmojiDesigns();
    constexpr int kSub = 3; // samples per axis for smooth edges
    auto& px = tex->mutablePixels();
    const int width = columns * cell;
    const float fcell = static_cast<float>(cell);
    // The topmost layer at a point of the cell, -1 for none.
    auto top = [](const std::vector<Layer>& layers, float x, float y) {
        for (int k = static_cast<int>(layers.size()) - 1; k >= 0; --k)
            if (layers[static_cast<size_t>(k)].inside(x, y)) return k;
        return -1;
    };
    // Adding 0.5 rounds to the nearest step instead of down: 0.5 becomes 128, and 1 stays 255.
    auto byte = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    // Shared by the designs; each one overwrites the whole buffer before reading it.
    std::vector<int> centre(static_cast<size_t>(cell) * static_cast<size_t>(cell));
    for (size_t i = 0; i < designs.size(); ++i) {
        const auto& layers = designs[i];
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        // With 128-pixel cells, design 7 is column 2 of row 1, so its lower left pixel is (256,
        // 384).
        const int x0 = col * cell, y0 = (rows - 1 - row) * cell; // pixel rows count from the bottom
        // One sample per pixel first; only pixels on an edge (a neighbour differs) are supersampled.
        for (int py = 0; py < cell; ++py)
            for (int pxl = 0; pxl < cell; ++pxl)
                centre[static_cast<size_t>(py * cell + pxl)] =
                    top(layers, (static_cast<float>(pxl) + 0.5f) / fcell * 2 - 1, (static_cast<float>(py) + 0.5f) / fcell * 2 - 1);
        // Clamping makes a pixel on the cell's border its own neighbour, so the next cell's
        // picture never counts as an edge.
        auto at = [&](int x, int y) {
            return centre[static_cast<size_t>(std::clamp(y, 0, cell - 1) * cell + std::clamp(x, 0, cell - 1))];
        };
        for (int py = 0; py < cell; ++py)
            for (int pxl = 0; pxl < cell; ++pxl) {
                const int k = at(pxl, py);
                const bool edge = at(pxl - 1, py) != k || at(pxl + 1, py) != k || at(pxl, py - 1) != k || at(pxl, py + 1) != k;
                float r = 0, g = 0, b = 0, a = 0;
                const int sub = edge ? kSub : 1;
                for (int sy = 0; sy < sub; ++sy)
                    for (int sx = 0; sx < sub; ++sx) {
                        const float x = ((static_cast<float>(pxl) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(sub)) / fcell) * 2 - 1;
                        const float y = ((static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(sub)) / fcell) * 2 - 1;
                        // With a single sample the point is the same pixel centre as in the first
                        // pass, so its layer is reused.
                        const int hit = edge ? top(layers, x, y) : k;
                        const Color c = hit < 0 ? Color::clear() : layers[static_cast<size_t>(hit)].color;
                        // Premultiply while averaging so edges do not darken.
                        r += c.r * c.a;
                        g += c.g * c.a;
                        b += c.b * c.a;
                        a += c.a;
                    }
                // Alpha is averaged over the samples taken, misses included, while colour is
                // divided by the summed alpha. Three opaque white hits out of nine give alpha 85
                // and colour still 255.
                const float alpha = a / static_cast<float>(sub * sub);
                const size_t o = (static_cast<size_t>(y0 + py) * static_cast<size_t>(width) + static_cast<size_t>(x0 + pxl)) * 4;
                // Where nothing was hit a is 0, and the test avoids dividing zero by zero.
                px[o] = byte(alpha > 0 ? r / a : 0);
                px[o + 1] = byte(alpha > 0 ? g / a : 0);
                px[o + 2] = byte(alpha > 0 ? b / a : 0);
                px[o + 3] = byte(alpha);
            }
    }
    return tex;
}

} // namespace

// Painted on the first call as a 640 by 640 texture and shared from then on; ClearCache does not
// discard it.
std::shared_ptr<SpriteSheet> SpriteSheet::Emoji() {
    static const auto sheet = std::make_shared<SpriteSheet>(DrawEmojiSheet(5, 5, 128), 5, 5, 25);
    return sheet;
}

// One shared sheet with a single cell. The isPlaceholder mark is how Load and Loaded recognise a
// cached failure.
std::shared_ptr<SpriteSheet> SpriteSheet::Placeholder() {
    static const auto sheet = [] {
        auto s = std::make_shared<SpriteSheet>(Texture2D::Placeholder(), 1, 1, 1);
        s->isPlaceholder = true;
        return s;
    }();
    return sheet;
}

void SpriteSheet::ClearCache() { SheetCache().clear(); }

// A cached failure gives null just like an unknown name, which sends the caller to Load and its
// report.
std::shared_ptr<SpriteSheet> SpriteSheet::Loaded(std::string_view name) {
    auto& cache = SheetCache();
    const auto it = cache.find(name);
    if (it == cache.end() || it->second->isPlaceholder) return nullptr;
    return it->second;
}

std::shared_ptr<SpriteSheet> SpriteSheet::Load(const std::string& name, const std::string& user) {
    auto& cache = SheetCache();
    if (auto it = cache.find(name); it != cache.end()) {
        if (it->second->isPlaceholder) RenderAssets::Report("sprite sheet '" + name + "'", user, "sprite sheet '" + name + "' cannot be used");
        return it->second;
    }
    const std::string file = "sprites/" + name + ".json";
    std::shared_ptr<SpriteSheet> sheet;
    // A project that ships its own sprites/emoji.json replaces the painted sheet.
    if (name == "emoji" && !RenderAssets::Exists(file)) {
        sheet = Emoji();
    } else {
        try {
            if (!IsSafeAssetName(file)) throw std::runtime_error("not a sprite sheet name");
            std::ifstream in(RenderAssets::Root() / file);
            if (!in) throw std::runtime_error("the file is missing or unreadable");
            // The last two arguments make parse errors throw, to be caught below, and allow
            // comments in the file.
            const auto doc = nlohmann::json::parse(in, nullptr, true, true);
            // A missing field takes the default, but one that is present and wrong is an error and
            // not quietly replaced.
            auto integer = [&](const char* key, int def) {
                if (!doc.contains(key)) return def;
                if (!doc[key].is_number_integer() || doc[key].get<int>() < 1)
                    throw std::runtime_error(std::string("field '") + key + "': expected a whole number above 0");
                return doc[key].get<int>();
            };
            // The order of the tests matters: the key may be read only once the document is known
            // to be an object that contains it.
            if (!doc.is_object() || !doc.contains("texture") || !doc["texture"].is_string())
                throw std::runtime_error("field 'texture': expected the path of the picture");
            const std::string texPath = doc["texture"].get<std::string>();
            const int cols = integer("columns", 1), rows = integer("rows", 1);
            // Without a count the grid is taken as full, so 4 columns and 2 rows give 8. A larger
            // count is cut to the grid by the constructor.
            const int count = integer("count", cols * rows);
            std::string error;
            // An unsuitable path leaves error empty, so the message then ends without a reason.
            TexturePtr tex = IsSafeAssetName(texPath) ? Texture2D::Load((RenderAssets::Root() / texPath).string(), &error) : nullptr;
            if (!tex) throw std::runtime_error("texture '" + texPath + "' cannot be read" + (error.empty() ? "" : ": " + error));
            tex->name = texPath;
            tex->wrapMode = WrapMode::Clamp;
            sheet = std::make_shared<SpriteSheet>(tex, cols, rows, count);
        } catch (const std::exception& e) {
            RenderAssets::Report("sprite sheet '" + file + "'", user, "sprite sheet '" + file + "': " + e.what());
            sheet = Placeholder();
        }
    }
    // The placeholder is cached too, so a broken sheet is not read again before ClearCache.
    cache.emplace(name, sheet);
    return sheet;
}

// Accepts a picture path, "sheet/index", or a bare sheet name, which means index 0.
Sprite SpriteSheet::Resolve(const std::string& name, const std::string& user) {
    Sprite s;
    // The length test asks for at least one character before the extension.
    if (name.size() > 4 && (name.ends_with(".png") || name.ends_with(".jpg"))) {
        s.texture = RenderAssets::LoadTexture(name, user);
        s.pixelSize = {static_cast<float>(s.texture->width()), static_cast<float>(s.texture->height())};
        return s;
    }
    std::string sheet = name;
    int index = 0;
    // Splits at the last slash, so a sheet may sit in a folder: "a/b/3" is sprite 3 of sheet
    // "a/b".
    if (const auto slash = name.rfind('/'); slash != std::string::npos) {
        sheet = name.substr(0, slash);
        const std::string n = name.substr(slash + 1);
        // Digits only rules out signs and spaces, and six of them at most keeps std::stoi within
        // the range of int, so it cannot throw.
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 6) {
            RenderAssets::Report("sprite '" + name + "'", user, "sprite '" + name + "': expected \"sheet/index\"");
            Placeholder()->Get(0, s);
            return s;
        }
        index = std::stoi(n);
    }
    // A sheet that failed to load arrives as the one-cell placeholder: index 0 then succeeds,
    // while a higher index is reported here as well.
    if (!Load(sheet, user)->Get(index, s)) {
        RenderAssets::Report("sprite '" + name + "'", user, "sprite sheet '" + sheet + "' has no sprite " + std::to_string(index));
        Placeholder()->Get(0, s);
    }
    return s;
}

// ---- Graphics ----

std::vector<Graphic*> Graphic::registry_;

// Takes the graphic out of the registry so that no dangling pointer stays there. Harmless after an
// earlier OnDisable, since the index is then SIZE_MAX.
Graphic::~Graphic() { OnDisable(); }

void Graphic::OnEnable() {
    // SIZE_MAX marks a graphic that is not registered; this keeps a repeated call from adding a
    // second entry.
    if (registryIndex_ != SIZE_MAX) return;
    registryIndex_ = registry_.size();
    registry_.push_back(this);
}

void Graphic::OnDisable() {
    if (registryIndex_ == SIZE_MAX) return;
    // Fills the gap with the last entry instead of shifting the rest: removing B from A, B, C, D
    // leaves A, D, C. The registry's order therefore says nothing about drawing order.
    Graphic* last = registry_.back();
    registry_[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    registry_.pop_back();
    // Has to come last: when this graphic is itself the last entry, the line that updates
    // last->registryIndex_ has just written to it.
    registryIndex_ = SIZE_MAX;
}

bool Graphic::GetRect(Rect& out) const {
    if (const RectTransform* rt = rectTransform()) {
        out = rt->rect();
        return true;
    }
    // Without a RectTransform of its own the graphic borrows its direct parent's area; the search
    // goes no higher.
    GameObject* parent = gameObject().parentObject();
    if (!parent) return false;
    if (const auto* prt = parent->GetComponent<RectTransform>()) {
        out = prt->rect();
        return true;
    }
    if (const auto* canvas = parent->GetComponent<Canvas>()) {
        const Vector2 s = canvas->canvasSize();
        // A canvas rectangle is centred on its origin: a size of 800 by 600 gives x -400, y -300.
        out = {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
        return true;
    }
    return false;
}

// ---- Drawing ----

void UiBuilder::Quad(const Texture2D* texture, const Vector3 (&corners)[4], Vector2 uvMin, Vector2 uvMax,
                     const Color& c) {
    // A fully transparent quad adds nothing, so it also cannot split a batch.
    if (c.a <= 0) return;
    UiBatch* last = out_.batches.empty() ? nullptr : &out_.batches.back();
    const uint32_t first = static_cast<uint32_t>(out_.indices.size());
    // A batch can grow only while its indices end exactly where the new ones start.
    const bool contiguous = last && last->firstIndex + last->indexCount == first;
    // Plain quads join a batch whose texture has a white texel, and a plain batch joins the texture
    // that follows it; either way one draw instead of two.
    if (!texture && contiguous && last->texture && last->texture->hasWhiteTexel) {
        texture = last->texture;
        // One point for all four corners, so the quad samples plain white and shows just its
        // vertex colour.
        uvMin = uvMax = texture->whiteTexel;
    } else if (texture && texture->hasWhiteTexel && contiguous && !last->texture) {
        // The first index of a batch names the first vertex of its first quad. Since that batch is
        // at the end of the list, the vertices from there on are its own and can be pointed at the
        // white texel.
        const uint32_t firstVertex = out_.indices[last->firstIndex];
        for (size_t v = firstVertex; v < out_.vertices.size(); ++v) {
            out_.vertices[v].u = texture->whiteTexel.x;
            out_.vertices[v].v = texture->whiteTexel.y;
        }
        last->texture = texture;
    }
    const uint32_t base = static_cast<uint32_t>(out_.vertices.size());
    // Lower left, upper left, upper right, lower right: the caller's corners must come in this
    // same order or the picture is turned or mirrored.
    const Vector2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
    auto byte = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    for (int k = 0; k < 4; ++k) {
        const Vector3 p = toList.MultiplyPoint3x4(corners[k]);
        out_.vertices.push_back({p.x, p.y, p.z, uvs[k].x, uvs[k].y, byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
    }
    // Two triangles sharing a diagonal; with base 8 they are 8, 9, 10 and 8, 10, 11.
    out_.indices.insert(out_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // Compared after the substitutions above, so a plain quad that took over the batch's texture
    // now matches. Two plain quads match as well, both being null.
    if (contiguous && last->texture == texture) {
        last->indexCount += 6;
    } else {
        out_.batches.push_back({texture, first, 6});
    }
}

} // namespace eng
