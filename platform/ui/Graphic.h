#pragma once
// Visible UI elements. A Graphic fills its RectTransform with quads (images, text) and can be hit
// by the pointer. Sprites are cells of sprite sheets: a texture cut into a grid.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// One cell of a sheet (or a whole texture): texture coordinates and size in pixels.
struct Sprite {
    TexturePtr texture;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
    Vector2 pixelSize{1, 1};
};

// A texture cut into columns x rows cells, numbered row by row from the top-left.
//   sprites/<name>.json: { "texture": "sprites/x.png", "columns": 4, "rows": 4, "count": 16 }
// The sheet "emoji" is drawn at start-up when no such file exists: 25 cells of 128 pixels. 0-19 faces
// and symbols (10 sad, 15 crying, 11 heart, 12 star, 13 shield, 14 sparkle), 20 a pointing hand,
// 21 a ring, 22 a gold rating star, 23 a left-right arrow, 24 a crown.
class SpriteSheet {
public:
    SpriteSheet(TexturePtr texture, int columns, int rows, int count);
    int count() const { return count_; }
    // A cell; out-of-range indices give nothing.
    bool Get(int index, Sprite& out) const;
    const TexturePtr& texture() const { return texture_; }

    // A sprite by name: "sheet/index" (a cell of sprites/<sheet>.json), "sheet" (its first cell) or
    // the path of a picture ("sprites/panel.png"). Problems are reported naming `user`; the result
    // is then the magenta placeholder.
    static Sprite Resolve(const std::string& name, const std::string& user);

    // The named sheet, loaded once. A missing or broken sheet is reported (naming `user`) and
    // replaced by a magenta placeholder sheet.
    static std::shared_ptr<SpriteSheet> Load(const std::string& name, const std::string& user);
    // The sheet Load would return without a message, when it is loaded already; otherwise null.
    static std::shared_ptr<SpriteSheet> Loaded(std::string_view name);
    static std::shared_ptr<SpriteSheet> Emoji();
    static std::shared_ptr<SpriteSheet> Placeholder();
    static void ClearCache();
    bool isPlaceholder = false;

private:
    TexturePtr texture_;
    int columns_, rows_, count_;
};

// Collects UI quads, merging neighbours that share a texture into one batch.
class UiBuilder {
public:
    explicit UiBuilder(UiDrawList& out) : out_(out) {}
    // corners in local space: bottom-left, top-left, top-right, bottom-right.
    void Quad(const Texture2D* texture, const Vector3 (&corners)[4], Vector2 uvMin, Vector2 uvMax, const Color& c);
    // The matrix that maps a graphic's local space to where the list draws.
    Matrix4x4 toList;

private:
    UiDrawList& out_;
};

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    // Whether pointer hits stop here (and reach the controls on this object and above it).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // The rectangle it fills, in its local space: its RectTransform's, or without one its parent's
    // (a stretched element), so a bare image under a canvas covers the canvas. False off a canvas.
    bool GetRect(Rect& out) const;
    // Adds this graphic's quads in its local space; alpha multiplies every colour.
    virtual void Populate(UiBuilder& out, float alpha) const = 0;

    void Fields(FieldVisitor& f) override {
        f("color", color_);
        f("raycastTarget", raycastTarget_);
    }
    ~Graphic() override;
    void OnEnable() override;
    void OnDisable() override;
    // Every enabled graphic on an active object.
    static const std::vector<Graphic*>& All() { return registry_; }

protected:
    Color color_ = Color::white();
    bool raycastTarget_ = true;

private:
    size_t registryIndex_ = SIZE_MAX;
    static std::vector<Graphic*> registry_;
};

} // namespace eng
