/*
 * Turns an image into coloured or textured quads for the UI draw list. Drawing starts from the
 * graphic's rectangle and the resolved sprite, shrinks the rectangle if the aspect must hold, then
 * emits one quad, possibly cut short by the fill amount, or up to nine for a sliced border. The
 * sprite is looked up on first need and kept until its name is set again or loaded with a new
 * value.
 */
#include "platform/ui/Image.h"

#include "platform/math/Mathf.h"
#include "platform/render/RenderAssets.h"

#include <algorithm>

namespace eng {

const Sprite& Image::resolvedSprite() const {
    // The cached members are mutable so that the const drawing path can fill them. An empty name
    // skips the lookup and leaves a null texture.
    if (!resolved_) {
        resolvedSprite_ = sprite_.empty() ? Sprite{} : SpriteSheet::Resolve(sprite_, user_.empty() ? DescribeUser(*this, "Image") : user_);
        resolved_ = true;
    }
    return resolvedSprite_;
}

void Image::Populate(UiBuilder& out, float alpha) const {
    Rect r;
    if (!GetRect(r)) return;
    Color c = color_;
    c.a *= alpha;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    const Sprite& sp = resolvedSprite();
    const Texture2D* tex = sp.texture.get();
    if (tex) {
        uvMin = sp.uvMin;
        uvMax = sp.uvMax;
        // Fits the sprite inside the rectangle and centres it: a square sprite in a 200 x 100
        // rectangle gets w = 100 and x moves right by 50. The height test also guards the division
        // below.
        if (preserveAspect && sp.pixelSize.y > 0 && r.height > 0) {
            const float aspect = sp.pixelSize.x / sp.pixelSize.y;
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    if (type_ == ImageType::Sliced && tex && sliceBorder > 0) {
        PopulateSliced(out, r, sp, c);
        return;
    }
    if (type_ == ImageType::Filled) {
        // Position and texture coordinates are cut by the same fraction, so the picture is
        // cropped, not squeezed. Any aspect fit has already happened.
        const float f = Mathf::Clamp01(fillAmount_);
        r.width *= f;
        uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * f;
    }
    const Vector3 corners[4] = {{r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    out.Quad(tex, corners, uvMin, uvMax, c);
}

void Image::PopulateSliced(UiBuilder& out, const Rect& r, const Sprite& sp, const Color& c) const {
    // Capping at half of each side keeps opposite borders from crossing: a border of 20 in a
    // rectangle 30 high becomes 15.
    const float border = std::min({sliceBorder * std::max(sliceScale, 0.0f), r.width * 0.5f, r.height * 0.5f});
    // The border as a share of the cell, scaled to the cell's span in the sheet: 16 of 64 pixels
    // in a cell spanning 0.25 gives 0.0625.
    const float bu = std::min(sliceBorder / std::max(sp.pixelSize.x, 1.0f), 0.5f) * (sp.uvMax.x - sp.uvMin.x);
    const float bv = std::min(sliceBorder / std::max(sp.pixelSize.y, 1.0f), 0.5f) * (sp.uvMax.y - sp.uvMin.y);
    const float xs[4] = {r.x, r.x + border, r.x + r.width - border, r.x + r.width};
    const float ys[4] = {r.y, r.y + border, r.y + r.height - border, r.y + r.height};
    const float us[4] = {sp.uvMin.x, sp.uvMin.x + bu, sp.uvMax.x - bu, sp.uvMax.x};
    const float vs[4] = {sp.uvMin.y, sp.uvMin.y + bv, sp.uvMax.y - bv, sp.uvMax.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Drops empty strips, such as the middle row when the borders use up the whole height.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            const Vector3 corners[4] = {{xs[i], ys[j], 0}, {xs[i], ys[j + 1], 0}, {xs[i + 1], ys[j + 1], 0}, {xs[i + 1], ys[j], 0}};
            out.Quad(sp.texture.get(), corners, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
        }
}

void Image::Fields(FieldVisitor& f) {
    const std::string before = sprite_;
    f("color", color_);
    f("sprite", sprite_);
    f("raycastTarget", raycastTarget_);
    f("imageType", type_);
    f("fillAmount", fillAmount_);
    f("preserveAspect", preserveAspect);
    f("sliceBorder", sliceBorder);
    f("sliceScale", sliceScale);
    // An unchanged name keeps the cached sprite and the recorded place.
    if (sprite_ != before) {
        resolved_ = false;
        user_ = sprite_.empty() ? "" : RenderAssets::WhereRead(f, "sprite");
    }
}

} // namespace eng
