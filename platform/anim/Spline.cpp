/*
 * Turns a list of points into a curve that can be read by distance, and moves an object along it.
 * Build cleans the points and fills a table of cumulative lengths; PointAt and TangentAt turn a
 * distance into a curve parameter through that table before evaluating. SplinePath rebuilds its
 * world-space curve lazily, inside curve(), so length and point queries made through it go by the
 * transform's current version. SplineFollower advances phase_ each frame, derives distance_ and
 * backwards_ from it according to the loop mode, and lets Place write the transform.
 */
#include "platform/anim/Spline.h"

#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Centripetal knot spacing: the square root of the chord length.
float Knot(const Vector3& a, const Vector3& b) { return std::sqrt((b - a).magnitude()); }

// Gives a at ta and b at tb, and extrapolates outside that range, which the outer pairs of the
// pyramid rely on. ta and tb must differ or this divides by zero; that is why Build drops repeated
// neighbours.
Vector3 Mix(const Vector3& a, const Vector3& b, float ta, float tb, float t) {
    return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
}

// The segment from p1 to p2, s in [0, 1] (Barry and Goldman's pyramid).
Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float s) {
    const float t0 = 0, t1 = t0 + Knot(p0, p1), t2 = t1 + Knot(p1, p2), t3 = t2 + Knot(p2, p3);
    const float t = t1 + (t2 - t1) * s;
    const Vector3 a1 = Mix(p0, p1, t0, t1, t), a2 = Mix(p1, p2, t1, t2, t), a3 = Mix(p2, p3, t2, t3, t);
    const Vector3 b1 = Mix(a1, a2, t0, t2, t), b2 = Mix(a2, a3, t1, t3, t);
    return Mix(b1, b2, t1, t2, t);
}

} // namespace

void SplineCurve::Build(const std::vector<Vector3>& points, bool closed) {
    closed_ = closed;
    points_.clear();
    // Each point is compared with the last one kept, not with its predecessor in the input, so a
    // run of tiny steps still yields a point once it has moved more than 1e-6 units.
    for (const Vector3& p : points)
        if (points_.empty() || (p - points_.back()).sqrMagnitude() > 1e-12f) points_.push_back(p);
    if (closed && points_.size() > 1 && (points_.back() - points_.front()).sqrMagnitude() <= 1e-12f)
        points_.pop_back();
    const int n = static_cast<int>(points_.size());
    // A closed curve has one more segment, from the last point back to the first: 4 points make 4
    // segments closed, 3 open.
    segments_ = n < 2 ? 0 : (closed ? n : n - 1);

    lengths_.clear();
    lengths_.push_back(0);
    Vector3 prev = points_.empty() ? Vector3::zero() : points_.front();
    float total = 0;
    // Evaluate reads points_, segments_ and closed_, so they must be set by now. Entry i holds the
    // summed chord length up to u = i / 64; entry 96 belongs to u = 1.5.
    for (int i = 1; i <= segments_ * kSamplesPerSegment; ++i) {
        const Vector3 p = Evaluate(static_cast<float>(i) / kSamplesPerSegment);
        total += (p - prev).magnitude();
        lengths_.push_back(total);
        prev = p;
    }
    length_ = total;
}

Vector3 SplineCurve::Evaluate(float u) const {
    const int n = static_cast<int>(points_.size());
    if (n == 0) return Vector3::zero();
    if (segments_ == 0) return points_.front();
    // Clamping to the last segment lets u equal to segments_ work: with 3 segments, u = 3 gives
    // segment 2 at s = 1, its end point.
    int seg = std::clamp(static_cast<int>(std::floor(u)), 0, segments_ - 1);
    const float s = Mathf::Clamp01(u - static_cast<float>(seg));
    auto at = [&](int i) -> Vector3 {
        // % keeps the sign of a negative index, hence the second wrap: with 4 points, -1 becomes
        // 3.
        if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
        // Open ends continue straight, so the curve leaves its first and last point without a bend.
        if (i < 0) return points_[0] * 2.0f - points_[1];
        if (i >= n) return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
        return points_[static_cast<size_t>(i)];
    };
    return CatmullRom(at(seg - 1), at(seg), at(seg + 1), at(seg + 2), s);
}

float SplineCurve::WrapDistance(float distance) const {
    if (closed_ && length_ > 0) return Mathf::Repeat(distance, length_);
    return Mathf::Clamp(distance, 0.0f, length_);
}

float SplineCurve::ParameterAt(float distance) const {
    if (segments_ == 0 || length_ <= 0) return 0;
    const float d = WrapDistance(distance);
    // lengths_ starts at 0 and d is not negative, so the first larger entry is never the first one
    // and i - 1 is valid below. At the full length no entry is larger, which means the end of the
    // curve.
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), d);
    if (it == lengths_.end()) return static_cast<float>(segments_);
    const size_t i = static_cast<size_t>(it - lengths_.begin()); // lengths_[i - 1] <= d < lengths_[i]
    const float l0 = lengths_[i - 1], l1 = lengths_[i];
    const float f = l1 > l0 ? (d - l0) / (l1 - l0) : 0.0f;
    return (static_cast<float>(i - 1) + f) / kSamplesPerSegment;
}

Vector3 SplineCurve::PointAt(float distance) const { return Evaluate(ParameterAt(distance)); }

Vector3 SplineCurve::TangentAt(float distance) const {
    if (segments_ == 0) return Vector3::zero();
    const float u = ParameterAt(distance);
    const float e = 0.25f / kSamplesPerSegment;
    // The direction is a central difference a quarter of a sample to each side. On an open curve
    // it becomes one-sided at the ends; on a closed one it reaches across the seam.
    float lo = u - e, hi = u + e;
    if (!closed_) {
        lo = std::max(lo, 0.0f);
        hi = std::min(hi, static_cast<float>(segments_));
    }
    auto wrapped = [&](float v) { return closed_ ? Mathf::Repeat(v, static_cast<float>(segments_)) : v; };
    const Vector3 d = Evaluate(wrapped(hi)) - Evaluate(wrapped(lo));
    return d.sqrMagnitude() > 0 ? d.normalized() : Vector3::zero();
}

float SplineCurve::DistanceOfPoint(size_t i) const {
    // Point i sits at the start of segment i, so its length is a direct table lookup. An index
    // past the end gives the total length.
    const size_t sample = std::min(i * kSamplesPerSegment, lengths_.size() - 1);
    return lengths_[sample];
}

const SplineCurve& SplinePath::curve() {
    const uint64_t version = transform().version();
    if (built_ && version == builtVersion_) return curve_;
    world_.clear();
    const Transform& t = transform();
    if (!points.empty()) {
        for (const Vector3& p : points) world_.push_back(t.TransformPoint(p));
    } else {
        for (const Transform* child : t.children()) world_.push_back(child->position());
    }
    curve_.Build(world_, closed);
    builtVersion_ = version;
    built_ = true;
    return curve_;
}

SplinePath* SplineFollower::FindPath() {
    if (SplinePath* p = path.get()) return p;
    // The cached path counts only while this object is still below it; after reparenting, the
    // search runs again from the new parent.
    if (SplinePath* p = found_.get(); p && transform().IsChildOf(p->transform())) return p;
    found_ = nullptr;
    if (Transform* parent = transform().parent())
        found_ = parent->gameObject().GetComponentInParent<SplinePath>();
    return found_.get();
}

void SplineFollower::Place(SplinePath& p) {
    const SplineCurve& c = p.curve();
    const Vector3 at = c.PointAt(distance_);
    if (orientToPath) {
        Vector3 forward = c.TangentAt(distance_);
        if (backwards_) forward = -forward;
        // Straight up or down has no heading; keep the last one. Pose and heading in one change.
        if (!(forward.sqrMagnitude() < 1e-12f || std::fabs(Vector3::Dot(forward, Vector3::up())) > 0.9999f)) {
            transform().SetPositionAndRotation(at, Quaternion::LookRotation(forward, Vector3::up()));
            return;
        }
    }
    transform().SetPosition(at);
}

void SplineFollower::SetStartPosition(float fraction) {
    startPosition = Mathf::Clamp01(fraction);
    finished_ = false;
    SplinePath* p = FindPath();
    if (!p) return;
    const float length = p->length();
    // The end of a closed path is its start.
    phase_ = distance_ = p->curve().closed() && startPosition >= 1 ? 0 : startPosition * length;
    backwards_ = speed < 0;
    Place(*p);
}

void SplineFollower::Start() { SetStartPosition(startPosition); }

void SplineFollower::Update() {
    SplinePath* p = FindPath();
    if (!p || finished_) return;
    const float length = p->length();
    if (length <= 0) {
        Place(*p);
        return;
    }
    const float step = speed * Time::deltaTime();
    switch (loop) {
    case SplineLoop::Loop:
        phase_ = Mathf::Repeat(phase_ + step, length);
        // Keeps phase_ strictly below length, so the end reads as the start.
        if (phase_ >= length) phase_ = 0;
        distance_ = phase_;
        backwards_ = speed < 0;
        break;
    case SplineLoop::PingPong: {
        // One cycle is there and back, so phase_ spans twice the length: on a path of 10, phase 13
        // is the return leg at distance 7.
        phase_ = Mathf::Repeat(phase_ + step, 2 * length);
        if (phase_ >= 2 * length) phase_ = 0;
        const bool returning = phase_ > length;
        distance_ = returning ? 2 * length - phase_ : phase_;
        // Negative speed on the return leg travels forwards again, so the two reversals cancel.
        backwards_ = returning != (speed < 0);
        break;
    }
    case SplineLoop::Once:
        phase_ = Mathf::Clamp(phase_ + step, 0.0f, length);
        distance_ = phase_;
        backwards_ = speed < 0;
        // Only the end being headed for finishes the run, so speed 0 never does. Place still runs
        // this frame; later updates return early until SetStartPosition clears the flag.
        finished_ = (speed > 0 && phase_ >= length) || (speed < 0 && phase_ <= 0);
        break;
    }
    Place(*p);
}

} // namespace eng
