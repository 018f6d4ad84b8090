/*
 * Orders the two ramp ends by z on waking, unless either is unset.
 */
#include "game/level/PosY.h"

#include <utility>

namespace Runner {

void PosY::Fields(eng::FieldVisitor& f) {
    f("pos1", pos1);
    f("pos2", pos2);
}

void PosY::Awake() {
    if (!pos1 || !pos2) return;
    if (pos1->position().z > pos2->position().z) std::swap(pos1, pos2);
}

} // namespace Runner
