#pragma once
// Column-major 4x4 matrix used for transforms (translation * rotation * scale).
#include "platform/math/Quaternion.h"

#include <glm/mat4x4.hpp>

namespace eng {

struct Matrix4x4 {
    glm::mat4 m{1.0f};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& v);
    // Clip space as the GL backend wants it: view-space +z maps to depth, near to -1 and far to +1,
    // and clip w is the view-space depth.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // View matrix of a camera at eye with the given rotation (camera looks along its +z).
    static Matrix4x4 View(const Vector3& eye, const Quaternion& rot);

    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    Vector3 MultiplyPoint(const Vector3& p) const;    // with perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const; // affine only
    Vector3 MultiplyVector(const Vector3& v) const;
    Vector4 operator*(const Vector4& v) const;
    Vector3 GetPosition() const { return {m[3][0], m[3][1], m[3][2]}; }
    const float* data() const { return &m[0][0]; }
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

} // namespace eng
