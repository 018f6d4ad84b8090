#pragma once
// Planes and view frusta, used for visibility tests that also work headless.
#include "platform/math/Bounds.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Ray.h"

#include <array>

namespace eng {

// Points p with Dot(normal, p) + distance == 0; the normal is unit length and marks the positive side.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    Plane(const Vector3& inNormal, float d);
    Plane(const Vector3& inNormal, const Vector3& point);
    // Normal is Cross(b - a, c - a), normalised.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);

    float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
    Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
    // enter is the signed distance along the ray to the plane (0 when parallel); true only ahead of the ray.
    bool Raycast(const Ray& ray, float& enter) const;
};

// The six planes of a world-to-clip matrix, normals pointing inside.
struct Frustum {
    enum Side { Left, Right, Bottom, Top, Near, Far };
    std::array<Plane, 6> planes;

    static Frustum FromMatrix(const Matrix4x4& worldToClip);
    bool Contains(const Vector3& point) const;
    // Conservative: false only when the box lies wholly outside one plane.
    bool Intersects(const Bounds& bounds) const;
};

} // namespace eng
