/*
 * Holds a color as four float channels and gives it channelwise arithmetic, named constants and
 * conversion to and from a four-component vector. The constants and operators are constexpr, so
 * they can be used in compile-time values. The operators treat alpha like the other channels and
 * never clamp, so a caller that needs values in 0 to 1 has to limit them itself.
 */
#pragma once
#include "platform/math/Vector.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {

// A default color is opaque black, since alpha starts at 1 while the rest start at 0.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Slightly warmer than full red plus full green, so it does not equal Color(1, 1, 0).
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }

    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);
    // "#RRGGBB" or "#RRGGBBAA"; empty on anything else.
    static std::optional<Color> FromHex(std::string_view hex);

    Vector4 ToVector4() const { return {r, g, b, a}; }
    static Color FromVector4(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
};

// Alpha is scaled too: halving an opaque color also leaves it with alpha 0.5.
inline constexpr Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
inline constexpr Color operator*(float s, const Color& c) { return c * s; }
inline constexpr Color operator/(const Color& c, float s) { return {c.r / s, c.g / s, c.b / s, c.a / s}; }
inline constexpr Color operator*(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
inline constexpr Color operator+(const Color& a, const Color& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
// The difference of two opaque colors has alpha 0.
inline constexpr Color operator-(const Color& a, const Color& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
// Approximate, like vectors: the squared difference of the four channels is below 1e-10.
bool operator==(const Color& a, const Color& b);
// "RGBA(r, g, b, a)" with three decimals.
std::ostream& operator<<(std::ostream& os, const Color& c);

} // namespace eng
