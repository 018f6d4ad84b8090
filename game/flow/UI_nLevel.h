#pragma once
// The level label: the saved level number followed by " Level".
#include "framework/core/AbstractBehaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextLabel.h"

#include <cstdint>
#include <string>

namespace Groundwork {
class IDataMainManager;
}

namespace Runner {

class UI_nLevel : public Groundwork::AbstractBehaviour {
public:
    Groundwork::IDataMainManager* dataMainManager = nullptr;
    // The text on the same object, taken when created.
    eng::Ref<eng::TextLabel> tmpText;

    // "3 Level" for level 3.
    static std::string LevelText(int32_t nLevel);

    void Inject(eng::Injector& in) override;
    void Awake() override;
    void Start() override;
};

} // namespace Runner
