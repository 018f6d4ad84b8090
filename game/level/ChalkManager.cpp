/*
 * Places the landing mark and draws a two-part guide line. Step_New puts down the target mark,
 * draws the first line and collapses the second to a point, then stores the lifted target and the
 * scale. Step_Update works from those stored values to stretch the second line, and returns early
 * while isWork is unset. A reference that is unset skips just its own part.
 */
#include "game/level/ChalkManager.h"

#include "platform/math/Mathf.h"
#include "platform/render/Effects.h"

namespace Runner {

namespace {
eng::Vector3 Lifted(eng::Vector3 p) { return p + eng::Vector3::up() * ChalkManager::kLift; }
} // namespace

void ChalkManager::Fields(eng::FieldVisitor& f) {
    f("sledShini", sledShini);
    f("target_3", target_3);
    f("lineRenderer3_begin", lineRenderer3_begin);
    f("lineRenderer3_end", lineRenderer3_end);
    f("timeAnim_need", timeAnim_need);
}

void ChalkManager::Set_sledShini(eng::Vector3 posMir, float scale, float scaleX, eng::Quaternion rotation) {
    eng::Transform* mark = sledShini.get();
    if (!mark) return;
    mark->SetRotation(rotation);
    mark->SetLocalScale({scale * scaleX * 1.6f, scale, scale});
    mark->SetPosition(posMir);
}

void ChalkManager::Step_New(eng::Vector3 posMirNow, eng::Vector3 posMirTarget1, float scale) {
    if (eng::Transform* t = target_3.get()) {
        t->SetLocalScale({scale, scale, scale});
        t->SetPosition(posMirTarget1);
    }
    const eng::Vector3 target = Lifted(posMirTarget1);
    if (eng::LineRenderer* begin = lineRenderer3_begin.get()) {
        begin->startWidth = scale * 0.2f;
        const eng::Vector3 n = (posMirTarget1 - posMirNow).normalized();
        begin->SetPositionCount(2);
        begin->SetPosition(0, Lifted(posMirNow));
        // Stops half a scale short of the target, leaving room for the mark: with scale 2 the line
        // ends 1 unit before it.
        begin->SetPosition(1, target - n * scale * 0.5f);
    }
    if (eng::LineRenderer* end = lineRenderer3_end.get()) {
        end->startWidth = scale * 0.2f;
        end->SetPositionCount(2);
        end->SetPosition(0, target);
        end->SetPosition(1, target);
    }
    buf_scale = scale;
    isWork = true;
    timeAnim_now = 0;
    isAnim = true;
    buf_posMirTarget1 = target;
}

void ChalkManager::Step_Update(eng::Vector3, eng::Vector3 posMirTarget2, float, float timeDelta) {
    if (!isWork) return;
    const eng::Vector3 B = buf_posMirTarget1;
    eng::Vector3 E = posMirTarget2;
    if (isAnim) {
        timeAnim_now += timeDelta;
        // Tested before the division, so a timeAnim_need of 0 ends the growth at once. With 0.2
        // needed and 0.05 elapsed, the end is a quarter of the way along.
        if (timeAnim_now >= timeAnim_need)
            isAnim = false;
        else
            E = B + (E - B) * eng::Mathf::Clamp(timeAnim_now / timeAnim_need, 0.0f, 1.0f);
    }
    E = Lifted(E);
    const eng::Vector3 m = (B - E).normalized();
    if (eng::LineRenderer* end = lineRenderer3_end.get()) {
        end->SetPositionCount(2);
        end->SetPosition(0, B - m * buf_scale * 0.5f);
        end->SetPosition(1, E);
    }
}

} // namespace Runner
