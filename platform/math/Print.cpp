// Text forms for logs and test failures: "(x, y, z)" with fixed decimals, independent of the locale.
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector.h"

#include <charconv>
#include <initializer_list>
#include <string>

namespace eng {
namespace {

void AppendFixed(std::string& out, float v, int decimals) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    // "-0.00" says nothing a reader can use.
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string_view::npos)
        s.remove_prefix(1);
    out += s;
}

std::string Tuple(std::initializer_list<float> values, int decimals, std::string_view prefix = {}) {
    std::string out(prefix);
    out += '(';
    bool first = true;
    for (float v : values) {
        if (!first) out += ", ";
        first = false;
        AppendFixed(out, v, decimals);
    }
    out += ')';
    return out;
}

} // namespace

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << Tuple({v.x, v.y}, 2); }
std::ostream& operator<<(std::ostream& os, const Vector3& v) { return os << Tuple({v.x, v.y, v.z}, 2); }
std::ostream& operator<<(std::ostream& os, const Vector4& v) { return os << Tuple({v.x, v.y, v.z, v.w}, 2); }

// Unit quaternion components need more digits than positions to tell rotations apart.
std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << Tuple({q.x, q.y, q.z, q.w}, 5);
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << Tuple({c.r, c.g, c.b, c.a}, 3, "RGBA");
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "Center: " << Tuple({b.center.x, b.center.y, b.center.z}, 2)
              << ", Extents: " << Tuple({b.extents.x, b.extents.y, b.extents.z}, 2);
}

std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Origin: " << Tuple({r.origin.x, r.origin.y, r.origin.z}, 2)
              << ", Dir: " << Tuple({r.direction.x, r.direction.y, r.direction.z}, 2);
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    // Row by row, as the matrix is written on paper.
    std::string out = "(";
    for (int row = 0; row < 4; ++row) {
        if (row) out += ", ";
        out += Tuple({m.m[0][row], m.m[1][row], m.m[2][row], m.m[3][row]}, 5);
    }
    out += ')';
    return os << out;
}

} // namespace eng
