/*
 * Stores material properties by name. A few built-in names map to fields of their own; other
 * colours and floats go into separate lists of name and value pairs, searched from the front.
 * Setters replace an existing entry or append one, so a name occurs once per list.
 */
#include "platform/render/Material.h"

#include <atomic>

namespace eng {
namespace {
// Atomic, so materials built on different threads still get distinct ids.
std::atomic<uint32_t> g_nextMaterialId{1};
} // namespace

Material::Material(ShaderKind s) : shader(s), id_(g_nextMaterialId++) {}

// Copies the properties but takes a new id, so the copy counts as a separate material. Members are
// listed by hand: a new one must be added here or copies get its default.
Material::Material(const Material& o)
    : name(o.name), shader(o.shader), blend(o.blend), isPlaceholder(o.isPlaceholder), color_(o.color_),
      spec_(o.spec_), shininess_(o.shininess_), colors_(o.colors_), floats_(o.floats_),
      mainTexture_(o.mainTexture_), offset_(o.offset_), scale_(o.scale_), id_(g_nextMaterialId++) {}

Color Material::GetColor(std::string_view p) const {
    if (p == "_Color") return color_;
    if (p == "_SpecColor") return spec_;
    for (const auto& [n, c] : colors_)
        if (n == p) return c;
    // An unknown name is not an error; callers that must tell it from a stored clear colour can
    // ask HasProperty.
    return Color::clear();
}

void Material::SetColor(std::string_view p, const Color& c) {
    if (p == "_Color") {
        color_ = c;
    } else if (p == "_SpecColor") {
        spec_ = c;
    } else {
        bool found = false;
        for (auto& [n, v] : colors_)
            if (n == p) {
                v = c;
                found = true;
            }
        if (!found) colors_.emplace_back(std::string(p), c);
    }
    Touch();
}

float Material::GetFloat(std::string_view p) const {
    if (p == "_Shininess") return shininess_;
    for (const auto& [n, v] : floats_)
        if (n == p) return v;
    return 0;
}

void Material::SetFloat(std::string_view p, float value) {
    if (p == "_Shininess") {
        shininess_ = value;
    } else {
        bool found = false;
        for (auto& [n, v] : floats_)
            if (n == p) {
                v = value;
                found = true;
            }
        if (!found) floats_.emplace_back(std::string(p), value);
    }
    Touch();
}

bool Material::HasProperty(std::string_view p) const {
    // Built-in names exist on every material, even when no main texture is set.
    if (p == "_Color" || p == "_SpecColor" || p == "_MainTex" || p == "_Shininess") return true;
    for (const auto& [n, v] : colors_)
        if (n == p) return true;
    for (const auto& [n, v] : floats_)
        if (n == p) return true;
    return false;
}

std::shared_ptr<Material> Material::Placeholder() {
    // Built on first use and then shared by all callers, so changing the returned material changes
    // it for each of them.
    static const auto m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Unlit);
        mat->name = "placeholder";
        mat->SetColor(Color::magenta());
        mat->isPlaceholder = true;
        return mat;
    }();
    return m;
}

std::shared_ptr<Material> Material::Default() {
    static const auto m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit);
        mat->name = "default";
        return mat;
    }();
    return m;
}

} // namespace eng
