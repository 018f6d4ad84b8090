#include "platform/ui/Image.h"

#include "platform/math/Mathf.h"
#include "platform/render/RenderAssets.h"

namespace eng {

const Sprite& Image::resolvedSprite() const {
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
    if (type_ == ImageType::Filled) {
        const float f = Mathf::Clamp01(fillAmount_);
        r.width *= f;
        uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * f;
    }
    const Vector3 corners[4] = {{r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    out.Quad(tex, corners, uvMin, uvMax, c);
}

void Image::Fields(FieldVisitor& f) {
    const std::string before = sprite_;
    f("color", color_);
    f("sprite", sprite_);
    f("raycastTarget", raycastTarget_);
    f("imageType", type_);
    f("fillAmount", fillAmount_);
    f("preserveAspect", preserveAspect);
    if (sprite_ != before) {
        resolved_ = false;
        user_ = sprite_.empty() ? "" : RenderAssets::WhereRead(f, "sprite");
    }
}

} // namespace eng
