#pragma once
// Points that a convex hull is built around: a mesh collider takes them from a runtime mesh. A
// version that bumps whenever the points change lets the hull be rebuilt only then.
#include "platform/math/Vector.h"

#include <cstdint>
#include <span>

namespace eng {

class IConvexMeshSource {
public:
    virtual ~IConvexMeshSource() = default;
    virtual std::span<const Vector3> colliderVertices() const = 0;
    virtual uint64_t colliderVersion() const = 0;
};

} // namespace eng
