/*
 * Builds transform, view and projection matrices with glm and applies them to points and vectors.
 * Rotations are normalised before conversion, so a quaternion whose length has drifted does not
 * add scale. Vectors are columns on the right, so in a product the right-hand matrix acts first.
 */
#include "platform/math/Matrix4x4.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace eng {
namespace {

Matrix4x4 Wrap(const glm::mat4& m) {
    Matrix4x4 r;
    r.m = m;
    return r;
}

} // namespace

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    // Columns of R scaled by S, translation in the last column: T * R * S without two products.
    glm::mat4 r = glm::mat4_cast(rot.normalized().glm());
    // Scaling whole columns applies the scale before the rotation, along the object's own axes.
    r[0] *= scale.x;
    r[1] *= scale.y;
    r[2] *= scale.z;
    r[3] = glm::vec4(pos.x, pos.y, pos.z, 1.0f);
    return Wrap(r);
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) { return Wrap(glm::translate(glm::mat4(1.0f), v.glm())); }
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return Wrap(glm::mat4_cast(q.normalized().glm())); }
Matrix4x4 Matrix4x4::Scale(const Vector3& v) { return Wrap(glm::scale(glm::mat4(1.0f), v.glm())); }

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    // The angle is the vertical field of view, and glm takes it in radians.
    return Wrap(glm::perspectiveLH_NO(fovDegrees * Mathf::Deg2Rad, aspect, zNear, zFar));
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    return Wrap(glm::orthoLH_NO(left, right, bottom, top, zNear, zFar));
}

Matrix4x4 Matrix4x4::View(const Vector3& eye, const Quaternion& rot) {
    // Inverse of the camera's rigid transform: R^-1 * T(-eye).
    glm::mat4 v = glm::mat4_cast(glm::conjugate(rot.normalized().glm()));
    // The last column is still (0, 0, 0, 1) here, so this only rotates -eye. With no rotation, an
    // eye at (0, 0, -10) gives (0, 0, 10, 1).
    v[3] = v * glm::vec4(-eye.x, -eye.y, -eye.z, 1.0f);
    return Wrap(v);
}

Matrix4x4 Matrix4x4::inverse() const { return Wrap(glm::inverse(m)); }
Matrix4x4 Matrix4x4::transpose() const { return Wrap(glm::transpose(m)); }

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const glm::vec4 r = m * glm::vec4(p.x, p.y, p.z, 1.0f);
    // r.w must not be zero; under a perspective matrix it is zero in the plane through the camera.
    return Vector3(glm::vec3(r) / r.w);
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return Vector3(glm::vec3(m[0]) * p.x + glm::vec3(m[1]) * p.y + glm::vec3(m[2]) * p.z + glm::vec3(m[3]));
}

// The 3x3 part drops translation but keeps scale, so the length can change.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const { return Vector3(glm::mat3(m) * v.glm()); }

Vector4 Matrix4x4::operator*(const Vector4& v) const { return Vector4(m * v.glm()); }

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Wrap(a.m * b.m); }

} // namespace eng
