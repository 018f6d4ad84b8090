#pragma once
// Tolerance comparisons and the clamped linear map.
#include "platform/math/Vector.h"

namespace Groundwork {

class Matt {
public:
    Matt() = delete;

    // Y at X2 on the line through (X1, Y1) and (X3, Y3), clamped to the end points. The X1 test comes
    // first, so X1 == X2 == X3 gives Y1.
    static float Get_Y2(float X1, float X2, float X3, float Y1, float Y3) {
        if (X2 <= X1) return Y1;
        if (X2 >= X3) return Y3;
        return Y1 + (X2 - X1) * (Y3 - Y1) / (X3 - X1);
    }

    // f2 - p < f1 < f2 + p, both bounds strict (so p = 0 is never identical).
    static bool Identical_float(float f1, float f2, float p) { return f2 - p < f1 && f1 < f2 + p; }

    static bool Identical_vektor(eng::Vector2 v1, eng::Vector2 v2, float p) {
        return Identical_float(v1.x, v2.x, p) && Identical_float(v1.y, v2.y, p);
    }
    static bool Identical_vektor(const eng::Vector3& v1, const eng::Vector3& v2, float p) {
        return Identical_float(v1.x, v2.x, p) && Identical_float(v1.y, v2.y, p) &&
               Identical_float(v1.z, v2.z, p);
    }
};

} // namespace Groundwork
