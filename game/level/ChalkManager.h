#pragma once
// Marks on the ground: the landing mark under the blob, and a two-segment guide line (current point
// to a target, and a segment growing from the target towards a follow-up point).
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace eng {
class LineRenderer;
}

namespace Runner {

class ChalkManager : public Groundwork::AbstractService<ChalkManager> {
public:
    // Points written into the lines lie this far above the given ones.
    static constexpr float kLift = 0.01f;

    eng::Ref<eng::Transform> sledShini;
    eng::Ref<eng::Transform> target_3;
    eng::Ref<eng::LineRenderer> lineRenderer3_begin;
    eng::Ref<eng::LineRenderer> lineRenderer3_end;
    float buf_scale = 0;
    bool isWork = false;
    float timeAnim_need = 0.2f;
    float timeAnim_now = 0;
    bool isAnim = false;
    eng::Vector3 buf_posMirTarget1;

    // The landing mark: at posMir, turned by rotation, stretched to the blob's width.
    void Set_sledShini(eng::Vector3 posMir, float scale, float scaleX, eng::Quaternion rotation);
    void Step_New(eng::Vector3 posMirNow, eng::Vector3 posMirTarget1, float scale);
    // Grows the end segment for timeAnim_need seconds, then tracks posMirTarget2.
    void Step_Update(eng::Vector3 posMirNow, eng::Vector3 posMirTarget2, float scale, float timeDelta);

    void Fields(eng::FieldVisitor& f) override;
};

} // namespace Runner
