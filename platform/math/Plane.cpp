#include "platform/math/Plane.h"

namespace eng {

Plane::Plane(const Vector3& inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

Plane::Plane(const Vector3& inNormal, const Vector3& point)
    : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, point)) {}

Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = Vector3::Dot(ray.direction, normal);
    const float toPlane = -GetDistanceToPoint(ray.origin);
    if (Mathf::Abs(along) < 1e-7f) {
        enter = 0.0f;
        return false;
    }
    enter = toPlane / along;
    return enter > 0.0f;
}

Frustum Frustum::FromMatrix(const Matrix4x4& worldToClip) {
    // A point is inside when -w <= x, y, z <= w in clip space; each bound is a plane row4 +- row_i.
    const glm::mat4& m = worldToClip.m;
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 w = row(3);
    const glm::vec4 rows[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const Vector3 n(rows[i].x, rows[i].y, rows[i].z);
        const float len = n.magnitude();
        f.planes[i].normal = len > 0.0f ? n / len : Vector3::zero();
        f.planes[i].distance = len > 0.0f ? rows[i].w / len : rows[i].w;
    }
    return f;
}

bool Frustum::Contains(const Vector3& point) const {
    for (const Plane& p : planes)
        if (p.GetDistanceToPoint(point) < 0.0f) return false;
    return true;
}

bool Frustum::Intersects(const Bounds& b) const {
    for (const Plane& p : planes) {
        // The corner furthest along the normal; if even it is behind the plane, the box is outside.
        const Vector3 e = b.extents;
        const float reach =
            Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
        if (p.GetDistanceToPoint(b.center) + reach < 0.0f) return false;
    }
    return true;
}

} // namespace eng
