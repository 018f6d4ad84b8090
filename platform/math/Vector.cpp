/*
 * Computes directions, distances, angles, blends and eased motion for vectors of two to four
 * components. The clamped Lerp variants limit t and hand over to LerpUnclamped, signed angles take
 * their size from Angle and their side from a cross product, and ProjectOnPlane subtracts what
 * Project finds. The 2D SmoothDamp lifts its arguments to 3D and runs the Vector3 one. Nothing is
 * kept between calls except the velocity that SmoothDamp's caller passes back in.
 */
#include "platform/math/Vector.h"

namespace eng {
namespace {

// Below this length a vector has no usable direction.
constexpr float kNormalizeEpsilon = 1e-5f;

// Both arguments carry the product of the two lengths, which cancels in atan2, so the vectors need
// not be normalised. A non-negative crossLength keeps the result in [0, 180].
float AngleFromDotCross(float dot, float crossLength) {
    // atan2 keeps small and near-opposite angles accurate where acos of the dot would not.
    return std::atan2(crossLength, dot) * Mathf::Rad2Deg;
}

} // namespace

Vector2 Vector2::normalized() const {
    float m = magnitude();
    return m > kNormalizeEpsilon ? *this / m : zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    Vector2 d = target - current;
    float dist = d.magnitude();
    // The distance test stops a step from passing target. The zero test matters for a negative
    // maxDelta, which would otherwise divide 0 by 0; away from target, such a step moves further
    // off.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
    return AngleFromDotCross(Dot(from, to), Mathf::Abs(from.x * to.y - from.y * to.x));
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    float cross = from.x * to.y - from.y * to.x;
    return Angle(from, to) * Mathf::Sign(cross);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq <= maxLength * maxLength) return v;
    return v / Mathf::Sqrt(sq) * maxLength;
}

// normal must have unit length, since it is not normalised here: dir (1, -1) and normal (0, 1)
// have dot -1 and give (1, 1).
Vector2 Vector2::Reflect(Vector2 dir, Vector2 normal) { return dir - normal * (2.0f * Dot(normal, dir)); }

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    Vector3 v(currentVelocity);
    Vector3 r = Vector3::SmoothDamp(Vector3(current), Vector3(target), v, smoothTime, maxSpeed, deltaTime);
    currentVelocity = Vector2(v);
    return Vector2(r);
}

Vector3 Vector3::normalized() const {
    float m = magnitude();
    return m > kNormalizeEpsilon ? *this / m : zero();
}

float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float dist = d.magnitude();
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
    float sq = onNormal.sqrMagnitude();
    // Dividing by the squared length allows an onNormal of other than unit length. A near-zero one
    // projects to zero, so ProjectOnPlane then returns v unchanged.
    if (sq < 1e-30f) return zero();
    return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    return v - Project(v, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& dir, const Vector3& normal) {
    return dir - normal * (2.0f * Dot(normal, dir));
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
    if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
    return AngleFromDotCross(Dot(from, to), Cross(from, to).magnitude());
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}

Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq <= maxLength * maxLength) return v;
    return v / Mathf::Sqrt(sq) * maxLength;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // The negated test also catches NaN, leaving position and velocity untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x): x = 1 gives 1 / 2.715 = 0.368. For positive x it stays below 1, so a
    // long frame damps the motion instead of amplifying it.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limits how far the motion may lag: with maxSpeed 10 and smoothTime 0.5, a target 20 away is
    // treated as 5 away, and goal moves closer to match.
    const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    const Vector3 goal = current - change;
    const Vector3 temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * decay;
    Vector3 output = goal + (change + temp) * decay;
    // Arrive and stop rather than pass the target.
    if (Dot(target - current, output - target) > 0.0f) {
        // Left-over velocity would carry the next call past target, so both are reset together.
        output = target;
        currentVelocity = zero();
    }
    return output;
}

Vector4 Vector4::normalized() const {
    float m = magnitude();
    return m > kNormalizeEpsilon ? *this / m : zero();
}

Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector4 Vector4::LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }

} // namespace eng
