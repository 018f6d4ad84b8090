#pragma once
// A ramp marker: the blob is lifted from pos1's height to pos2's between the two along z.
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace Runner {

class PosY : public eng::Component {
public:
    eng::Ref<eng::Transform> pos1;
    eng::Ref<eng::Transform> pos2;

    void Fields(eng::FieldVisitor& f) override;
    // Swaps the ends so that pos1 is the nearer one along z.
    void Awake() override;
};

} // namespace Runner
