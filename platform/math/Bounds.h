#pragma once
#include "platform/math/Ray.h"
#include "platform/math/Vector.h"

namespace eng {

// Axis-aligned box given by centre and extents (half size). Faces count as inside for Contains and
// Intersects, so boxes that only touch intersect.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(const Vector3& mn, const Vector3& mx);
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    // Grows the size (not the extents) by amount on every axis.
    void Expand(float amount);
    void Expand(const Vector3& amount);
    bool Contains(const Vector3& point) const;
    bool Intersects(const Bounds& other) const;
    Vector3 ClosestPoint(const Vector3& point) const;
    float SqrDistance(const Vector3& point) const;
    // Distance along the ray to where it enters the box; 0 when the ray starts inside.
    bool IntersectRay(const Ray& ray, float& distance) const;
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }
};

// Approximate, as the vectors compare.
bool operator==(const Bounds& a, const Bounds& b);
// "Center: (x, y, z), Extents: (x, y, z)".
std::ostream& operator<<(std::ostream& os, const Bounds& b);

} // namespace eng
