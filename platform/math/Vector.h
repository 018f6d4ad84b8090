/*
 * Defines the plain float vectors that the math and physics code passes around, with their
 * arithmetic as free functions. The structs hold nothing but their components and start at zero;
 * short operations are inline here, while those with tolerances, clamping or per-frame state are
 * only declared. Widening from Vector2 to Vector3 and from Vector3 to Vector4 is implicit, whereas
 * narrowing and conversion from glm must be spelled out. Normalize and the compound operators
 * compute the full result before storing it, so they may read the vector they overwrite.
 */
#pragma once
// Vector2, Vector3 and Vector4 with engine semantics: equality is approximate (within 1e-5),
// the world is left-handed with +y up and +z forward.
#include "platform/math/Mathf.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <ostream>

namespace eng {

// Passed by value throughout, unlike the wider vectors, which travel by const reference.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    explicit Vector2(const glm::vec2& v) : x(v.x), y(v.y) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 right() { return {1, 0}; }
    static constexpr Vector2 left() { return {-1, 0}; }

    // An index other than 0 yields y; nothing is range-checked.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    // Needs no square root, so comparing it with a squared limit, as ClampMagnitude does, is
    // cheaper than calling magnitude().
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    // A length of 1e-5 or less gives zero() instead of a division, so a caller that depends on a
    // unit result must allow for zero.
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    // Limits t to [0, 1], while LerpUnclamped extrapolates: from 0 to 10 with t = 1.5, this stops
    // at 10 and the other reaches 15.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
    // Unsigned angle in degrees.
    static float Angle(Vector2 from, Vector2 to);
    // Angle in degrees, positive counter-clockwise (from +x towards +y).
    static float SignedAngle(Vector2 from, Vector2 to);
    // Keeps the direction and returns vectors within maxLength unchanged: (6, 8) limited to 5
    // becomes (3, 4).
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
    static Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    // Rotated 90 degrees counter-clockwise.
    static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    static Vector2 Reflect(Vector2 dir, Vector2 normal);
    // See Mathf::SmoothDamp; velocity is the caller's state between frames.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);

    glm::vec2 glm() const { return {x, y}; }
};

// Serves for positions, directions and scales alike. The type does not tell them apart, so callers
// must know which one a function expects.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    // Not explicit, so a Vector2 can be passed where a Vector3 is expected and lands on z = 0. A
    // mixed sum such as Vector2 + Vector3 therefore comes out as a Vector3.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    explicit Vector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    // Indices other than 0 and 1 give z, so an axis number from outside has to be checked before
    // it is used here.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Drops z; explicit, so that depth is not lost by accident in a call taking Vector2.
    explicit operator Vector2() const { return {x, y}; }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    Vector3 normalized() const;
    void Normalize() { *this = normalized(); }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: swapping the arguments negates the result. Crossing right (1, 0, 0) with up
    // (0, 1, 0) gives (0, 0, 1), which is forward. The length is the product of both lengths and
    // the sine of the angle, hence zero for parallel inputs.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b);
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
    // Vector3 has no component-wise operator*, unlike Vector2, so per-axis scaling goes through
    // this function.
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
    // onNormal need not be normalised, whereas Reflect expects a unit normal.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal);
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
    static Vector3 Reflect(const Vector3& dir, const Vector3& normal);
    // Unsigned angle in degrees.
    static float Angle(const Vector3& from, const Vector3& to);
    // The size comes from Angle and the sign from whether axis lies on the side of Cross(from,
    // to). Turning forward to right gives +90 about up and -90 about down.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
    static Vector3 Min(const Vector3& a, const Vector3& b);
    static Vector3 Max(const Vector3& a, const Vector3& b);
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
    // See Mathf::SmoothDamp; velocity is the caller's state between frames.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);

    glm::vec3 glm() const { return {x, y, z}; }
};

// Treats w like the other three components: Dot, the lengths and normalized() all include it.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The default w of 0 suits directions, which a 4x4 matrix then does not translate; pass 1 for
    // a point. An implicit conversion from Vector3 also ends up with w = 0.
    constexpr Vector4(const Vector3& v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit Vector4(const glm::vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}

    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 one() { return {1, 1, 1, 1}; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Drops w without dividing by it, so a projected point needs its perspective divide first.
    explicit operator Vector3() const { return {x, y, z}; }
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    Vector4 normalized() const;
    static float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
    static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t);

    glm::vec4 glm() const { return {x, y, z, w}; }
};

// Arithmetic.
constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
// Zero is not checked and yields infinities or NaN, which is why normalized() tests the length
// before dividing.
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
// Component-wise, as screen-space code scales by sizes.
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
// Each component has its own divisor: (640, 360) / (1280, 720) gives (0.5, 0.5). A zero in either
// part of b spoils just that component.
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
inline Vector2& operator+=(Vector2& a, Vector2 b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, Vector2 b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float s) { return a = a * s; }
// s is a copy, so v /= v.x divides both components by the old x.
inline Vector2& operator/=(Vector2& a, float s) { return a = a / s; }

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, const Vector3& a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(const Vector3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vector3& operator+=(Vector3& a, const Vector3& b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, const Vector3& b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float s) { return a = a * s; }
inline Vector3& operator/=(Vector3& a, float s) { return a = a / s; }

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator*(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vector4 operator*(float s, const Vector4& a) { return a * s; }
constexpr Vector4 operator/(const Vector4& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
constexpr Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4& operator+=(Vector4& a, const Vector4& b) { return a = a + b; }
inline Vector4& operator-=(Vector4& a, const Vector4& b) { return a = a - b; }
inline Vector4& operator*=(Vector4& a, float s) { return a = a * s; }
inline Vector4& operator/=(Vector4& a, float s) { return a = a / s; }

// Approximate equality: the squared length of the difference is below 1e-10 (a distance of 1e-5).
inline bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
// The tolerance is absolute, so two tiny vectors of different directions can compare equal.
// Equality is also not transitive: with x at 0, 0.8e-5 and 1.6e-5, neighbours match but the ends
// do not, which rules these vectors out as hash keys. A NaN component makes the result false, even
// for a vector compared with itself.
inline bool operator==(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < 1e-10f; }
// w counts towards the distance too, so equal x, y and z with a different w compare unequal.
inline bool operator==(const Vector4& a, const Vector4& b) { return (a - b).sqrMagnitude() < 1e-10f; }

std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, const Vector3& v);
std::ostream& operator<<(std::ostream& os, const Vector4& v);

} // namespace eng
