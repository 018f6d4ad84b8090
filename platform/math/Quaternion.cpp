/*
 * Builds, combines, blends and takes apart rotations stored as quaternions. Euler angles turn
 * about z first, then x, then y, and eulerAngles undoes exactly that order. Since q and -q are the
 * same rotation, the blends, Angle and the equality test all discount the sign. Input without a
 * usable direction or length mostly falls back to identity, so callers get a valid rotation rather
 * than NaN.
 */
#include "platform/math/Quaternion.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace eng {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kRad2Deg = 180.0 / kPi;

// Composition and decomposition run in double so float round trips stay exact to float precision.
struct QuatD {
    double x, y, z, w;
};

// Hamilton product: the result turns by b first, then by a.
QuatD Mul(const QuatD& a, const QuatD& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion ToFloat(const QuatD& q) {
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
            static_cast<float>(q.w)};
}

// Degrees in [0, 360), never -0.
float WrapDegrees(double radians) {
    // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become 330.
    double d = std::fmod(radians * kRad2Deg, 360.0);
    if (d < 0.0) d += 360.0;
    float f = static_cast<float>(d);
    // A tiny negative angle becomes just under 360 in double and can round up to 360 as a float.
    if (f >= 360.0f) f = 0.0f;
    // Adding positive zero turns -0 into 0.
    return f + 0.0f;
}

} // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    // A quaternion holds half angles: Euler(0, 90, 0) uses 45 degrees and gives about (0, 0.707,
    // 0, 0.707).
    const double hx = x * kDeg2Rad * 0.5, hy = y * kDeg2Rad * 0.5, hz = z * kDeg2Rad * 0.5;
    const QuatD qx{std::sin(hx), 0, 0, std::cos(hx)};
    const QuatD qy{0, std::sin(hy), 0, std::cos(hy)};
    const QuatD qz{0, 0, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first. eulerAngles reads the angles back for this order, so the
    // two must change together.
    return ToFloat(Mul(Mul(qy, qx), qz));
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const double len = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (len < 1e-12) return identity();
    const double h = degrees * kDeg2Rad * 0.5;
    // Dividing by the length here lets axis have any length above the cutoff.
    const double s = std::sin(h) / len;
    return ToFloat({axis.x * s, axis.y * s, axis.z * s, std::cos(h)});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    const float rLen = r.magnitude();
    // Looking along up leaves no roll to choose: pitch straight there, as a camera tilting would.
    if (!(rLen > 1e-6f * up.magnitude())) return FromToRotation(Vector3::forward(), f);
    r /= rLen;
    // up is only a hint: the up column is rebuilt perpendicular to f and r, because the conversion
    // needs an orthonormal matrix.
    const Vector3 u = Vector3::Cross(f, r);
    return FromGlm(glm::quat_cast(glm::mat3(r.glm(), u.glm(), f.glm()))).normalized();
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    // Near opposite directions the cross product and 1 + d both approach zero, so the general
    // formula below would have no axis to work with.
    if (d < -1.0f + 1e-6f) {
        // Half turn: prefer turning about the vertical so horizontal directions stay upright.
        Vector3 axis = Vector3::ProjectOnPlane(Vector3::up(), a);
        // When a is itself vertical, nothing is left of the projected up axis, so right is used.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::ProjectOnPlane(Vector3::right(), a);
        axis = axis.normalized();
        // Half of 180 degrees is 90, whose cosine is the 0 in w.
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vector3 c = Vector3::Cross(a, b);
    // This is the wanted quaternion times a positive factor, so normalising replaces the
    // half-angle trigonometry. At 90 degrees the cross product has length 1 and w is 1, which
    // normalise to 0.707 each, the sine and cosine of 45.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (!(n > 0.0f)) return identity();
    // Dividing by the squared length makes this a true inverse even when q is not unit: length 2
    // gives length 0.5.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    double d = Dot(a, b);
    // q and -q are the same rotation; take the one that makes the short way round.
    const double sign = d < 0.0 ? -1.0 : 1.0;
    d *= sign;
    double wa, wb;
    // For nearly equal rotations sin(theta) approaches zero, so plain linear weights stand in.
    // This also keeps a dot product rounded above 1 away from acos.
    if (d > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    // Flipping the weight has the same effect as negating b.
    wb *= sign;
    return ToFloat({wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w})
        .normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    // Takes the short way as SlerpUnclamped does, but with linear weights, so the turning speed
    // varies slightly along the arc.
    const float wb = Dot(a, b) < 0.0f ? -t : t;
    const float wa = 1.0f - t;
    return Quaternion(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w)
        .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    // Avoids dividing by zero below.
    if (angle == 0.0f) return to;
    // 90 degrees apart with a limit of 30 gives t = 1/3; the cap at 1 stops at the target. A
    // negative limit turns away from it.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegrees / angle));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // Relative rotation conj(a) * b; atan2 keeps small angles accurate and ignores the scale of a and b.
    const QuatD r = Mul({-double(a.x), -double(a.y), -double(a.z), double(a.w)}, {b.x, b.y, b.z, b.w});
    // s and |w| are in proportion to the sine and cosine of the half angle. Dropping the sign of w
    // picks the shorter turn, so the result lies between 0 and 180.
    const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) * kRad2Deg);
}

Vector3 Quaternion::eulerAngles() const {
    double qx = x, qy = y, qz = z, qw = w;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n < 1e-30) return Vector3::zero();
    qx /= n, qy /= n, qz /= n, qw /= n;

    // Rotation matrix of q. With R = Ry * Rx * Rz:
    //   m12 = -sin x, (m02, m22) = cos x (sin y, cos y), (m10, m11) = cos x (sin z, cos z).
    const double m00 = 1 - 2 * (qy * qy + qz * qz);
    const double m02 = 2 * (qx * qz + qw * qy);
    const double m10 = 2 * (qx * qy + qw * qz);
    const double m11 = 1 - 2 * (qx * qx + qz * qz);
    const double m12 = 2 * (qy * qz - qw * qx);
    const double m20 = 2 * (qx * qz - qw * qy);
    const double m22 = 1 - 2 * (qx * qx + qy * qy);

    // A root is never negative, so x comes out within 90 degrees of zero before wrapping.
    // Euler(100, 0, 0) therefore reads back as (80, 180, 180), which is the same rotation.
    const double cosX = std::sqrt(m10 * m10 + m11 * m11);
    double ex, ey, ez;
    if (cosX > 1e-6) {
        ex = std::atan2(-m12, cosX);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: y and z turn about the same axis, so put the whole turn into y.
        ex = m12 < 0 ? kPi / 2 : -kPi / 2;
        // With z set to 0 the matrix is Ry * Rx, where m00 is cos y and m20 is -sin y.
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quaternion Quaternion::normalized() const {
    const float n = Mathf::Sqrt(Dot(*this, *this));
    // The negated test sends NaN as well as near-zero lengths to identity.
    if (!(n > 1e-20f)) return identity();
    return {x / n, y / n, z / n, w / n};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // The form with non-negative w keeps the angle at 180 degrees or less.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    const float s = Mathf::Sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    degrees = 2.0f * Mathf::Atan2(s, q.w) * Mathf::Rad2Deg;
    // Without a turn any axis would do, so right is given instead of dividing by almost zero.
    axis = s > 1e-8f ? Vector3(q.x / s, q.y / s, q.z / s) : Vector3::right();
}

// Turns by b first, then a, like Mul but in float. The result is not normalised, so rounding
// builds up over long chains.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(const Quaternion& q, const Vector3& v) {
    // Expands q * v * conj(q) into two cross products. This holds only for a unit q; other lengths
    // distort the vector.
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

bool operator==(const Quaternion& a, const Quaternion& b) {
    // Abs makes q and -q equal, and comparing with the product of the lengths ignores scale.
    // Rotations up to roughly 0.16 degrees apart count as equal. The strict comparison means an
    // all-zero quaternion equals nothing, not even itself.
    const float d = Mathf::Abs(Quaternion::Dot(a, b));
    return d > (1.0f - 1e-6f) * Mathf::Sqrt(Quaternion::Dot(a, a) * Quaternion::Dot(b, b));
}

} // namespace eng
