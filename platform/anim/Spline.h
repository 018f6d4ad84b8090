#pragma once
// Paths through points and a component that moves an object along one at an even speed.
//
// The curve is a centripetal Catmull-Rom spline: it passes through every point, has no cusps or
// loops between close points, and is parameterised by arc length (a table per segment), so equal
// distances along it are equal steps in space.
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace eng {

class SplineCurve {
public:
    // Repeated neighbouring points are dropped (and, when closed, a last point equal to the first).
    void Build(const std::vector<Vector3>& points, bool closed);

    float length() const { return length_; }
    bool closed() const { return closed_; }
    // The points the curve passes through, after dropping repeats.
    const std::vector<Vector3>& points() const { return points_; }

    // Distances are clamped to [0, length], or wrapped for a closed curve.
    Vector3 PointAt(float distance) const;
    // Unit direction of travel; zero for a curve of fewer than two points.
    Vector3 TangentAt(float distance) const;
    // Distance along the curve at which it passes through points()[i].
    float DistanceOfPoint(size_t i) const;

private:
    static constexpr int kSamplesPerSegment = 64;
    Vector3 Evaluate(float u) const; // u in [0, segments]
    float ParameterAt(float distance) const;
    float WrapDistance(float distance) const;

    std::vector<Vector3> points_;
    std::vector<float> lengths_; // cumulative length at each sample, kSamplesPerSegment per segment
    float length_ = 0;
    int segments_ = 0;
    bool closed_ = false;
};

// A path: its points in the path object's local space, or, when `points` is empty, the local
// positions of its children in order. The curve is kept in world space and rebuilt when the path
// object moves; call Rebuild after changing the children or the points.
class SplinePath : public Component {
public:
    std::vector<Vector3> points;
    bool closed = false;

    void Fields(FieldVisitor& f) override {
        f("points", points);
        f("closed", closed);
    }

    float length() { return curve().length(); }
    // World-space point and direction at a distance along the path.
    Vector3 PointAtDistance(float distance) { return curve().PointAt(distance); }
    Vector3 TangentAtDistance(float distance) { return curve().TangentAt(distance); }
    Vector3 PointAtFraction(float fraction) { return PointAtDistance(fraction * length()); }
    const SplineCurve& curve();
    void Rebuild() { built_ = false; }

private:
    SplineCurve curve_;
    std::vector<Vector3> world_;
    uint64_t builtVersion_ = 0;
    bool built_ = false;
};

enum class SplineLoop { Loop = 0, PingPong = 1, Once = 2 };

// Moves its object along a path at `speed` units per second of scaled time.
class SplineFollower : public Component {
public:
    // The path; when not set, the first SplinePath on the parent or above it.
    Ref<SplinePath> path;
    // Units per second along the path; negative runs backwards.
    float speed = 1;
    // Loop: from the end back to the start (round and round on a closed path); PingPong: back and
    // forth; Once: stop at the end.
    SplineLoop loop = SplineLoop::Loop;
    // Turn the object's forward (+z) along the direction of travel.
    bool orientToPath = true;
    // Where the object starts, as a fraction 0..1 of the path's length.
    float startPosition = 0;

    void Fields(FieldVisitor& f) override {
        f("path", path);
        f("speed", speed);
        f("loop", loop);
        f("orientToPath", orientToPath);
        f("startPosition", startPosition);
    }

    // Sets the start fraction (clamped to 0..1) and moves the object there at once.
    void SetStartPosition(float fraction);
    // Distance travelled along the path from its start, in [0, length].
    float distance() const { return distance_; }
    // Whether a Once follower has reached its end.
    bool finished() const { return finished_; }

    void Start() override;
    void Update() override;

private:
    SplinePath* FindPath();
    void Place(SplinePath& p);

    Ref<SplinePath> found_; // the path above, looked up once
    float phase_ = 0;       // distance travelled, wrapped per loop mode
    float distance_ = 0;    // position along the path
    bool backwards_ = false;
    bool finished_ = false;
};

} // namespace eng

ENG_ENUM_NAMES(eng::SplineLoop, {"loop", 0}, {"pingPong", 1}, {"once", 2});
