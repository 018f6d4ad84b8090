#pragma once
// A soft round shadow: keeps its disc (this object, a flat mesh one unit across) under `target` at
// its own height, as wide as the target's footprint, and smaller while the target is in the air.
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace Runner {

class GroundShadow : public eng::Component {
public:
    // What casts the shadow; without one the disc keeps its own place and scale.
    eng::Ref<eng::Transform> target;
    // The disc's radius per unit of the target's world scale (x).
    float radius = 0.5f;
    // Height above the disc at which the shadow has shrunk to minFactor of its size.
    float fadeHeight = 1.0f;
    float minFactor = 0.55f;

    void Fields(eng::FieldVisitor& f) override;
    void LateUpdate() override;

    // The disc's diameter for a target of world scale `scale` at `height` above the disc.
    float Diameter(float scale, float height) const;

private:
    float cash_scale = -1;
    float cash_height = -1;
};

} // namespace Runner
