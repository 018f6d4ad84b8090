#pragma once
// Starts a path-following car at a random point of its path.
#include "platform/scene/Component.h"

namespace Runner {

class MoverCar : public eng::Component {
public:
    void Start() override;
};

} // namespace Runner
