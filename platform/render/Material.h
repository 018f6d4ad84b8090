#pragma once
// Materials: a shader, named colour/vector properties ("_Color", "_SpecColor", ...), a main texture
// with offset and scale. Shared through MaterialPtr; Renderer::material() gives a renderer its own
// copy the first time it is asked for, the way scripts recolour one object without touching others.
#include "platform/math/Color.h"
#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class ShaderKind {
    Lit = 0,       // directional light, specular, fog
    Unlit = 1,     // colour times texture, fog
    Particles = 2, // unlit, vertex colour, no depth write
};

enum class BlendMode { Opaque = 0, Transparent = 1, Additive = 2 };

class Material {
public:
    explicit Material(ShaderKind shader = ShaderKind::Lit);
    // A copy is a new material (its own id) with the same properties.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    BlendMode blend = BlendMode::Opaque;

    // "_Color".
    Color color() const { return color_; }
    void SetColor(const Color& c) {
        color_ = c;
        Touch();
    }
    // Named colours and vectors share one store, as the shaders see them.
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, const Color& c);
    Vector4 GetVector(std::string_view property) const { return GetColor(property).ToVector4(); }
    void SetVector(std::string_view property, const Vector4& v) { SetColor(property, Color::FromVector4(v)); }
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float v);
    bool HasProperty(std::string_view property) const;

    const TexturePtr& mainTexture() const { return mainTexture_; }
    void SetMainTexture(TexturePtr t) {
        mainTexture_ = std::move(t);
        Touch();
    }
    Vector2 mainTextureOffset() const { return offset_; }
    void SetMainTextureOffset(const Vector2& v) {
        offset_ = v;
        Touch();
    }
    Vector2 mainTextureScale() const { return scale_; }
    void SetMainTextureScale(const Vector2& v) {
        scale_ = v;
        Touch();
    }
    // Only "_MainTex" has an offset and scale.
    void SetTextureOffset(std::string_view property, const Vector2& v) {
        if (property == "_MainTex") SetMainTextureOffset(v);
    }
    Vector2 GetTextureOffset(std::string_view property) const {
        return property == "_MainTex" ? offset_ : Vector2::zero();
    }

    Color specColor() const { return spec_; }
    float shininess() const { return shininess_; }

    uint32_t id() const { return id_; }
    uint64_t version() const { return version_; }
    bool transparent() const { return blend != BlendMode::Opaque || shader == ShaderKind::Particles; }
    // Set on the stand-in for a material that could not be loaded.
    bool isPlaceholder = false;

    // The magenta stand-in for a material that failed to load.
    static std::shared_ptr<Material> Placeholder();
    // Plain white lit material for renderers that have none.
    static std::shared_ptr<Material> Default();

private:
    void Touch() { ++version_; }
    Color color_ = Color::white();
    Color spec_{0.2f, 0.2f, 0.2f, 1};
    float shininess_ = 24;
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, float>> floats_;
    TexturePtr mainTexture_;
    Vector2 offset_{0, 0};
    Vector2 scale_{1, 1};
    uint32_t id_;
    uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

} // namespace eng
