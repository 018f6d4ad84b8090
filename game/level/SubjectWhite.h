#pragma once
// Scenery tint: greys the specular colour of every active renderer of a non-subject object, so
// that scenery reads like subjects that are too big.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

namespace Runner {

class GameManager;

class SubjectWhite : public eng::Component {
public:
    GameManager* gameManager = nullptr;
    eng::Color colorOff{0.3f, 0.3f, 0.3f, 1};

    void Inject(eng::Injector& in) override;
    void Awake() override;
};

} // namespace Runner
