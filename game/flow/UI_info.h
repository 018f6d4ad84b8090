#pragma once
// The in-run HUD: a two-stage progress bar driven by the blob's size (stage 1 from displayed size 5
// to 50, stage 2 from 50 to 200), and a floating "+n" above the blob whenever its displayed size
// grows. The displayed size is the size in tenths, halves rounded to the even neighbour.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/math/Color.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

#include <cstdint>
#include <string>

namespace Groundwork {
class ITextManager;
}

namespace Runner {

class GameManager;

class UI_info : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    GameManager* gameManager = nullptr;
    Groundwork::ITextManager* textManager = nullptr;

    // The size last shown, and its displayed value.
    float cash_sizePlayer = 0;
    int32_t infoR = 0;
    // Marker colours once a stage is full.
    const eng::Color colorGreen{0, 1, 0, 1};
    const eng::Color colorGreenAlf{0, 1, 0, 0.5f};

    // Scene-configured: the bar's frame, the two stage markers with their backgrounds and the two
    // stage sliders.
    eng::Ref<eng::RectTransform> rectTransform_ProgresBar;
    eng::Ref<eng::Image> R50;
    eng::Ref<eng::Image> R50_bg;
    bool isR50 = false;
    eng::Ref<eng::Image> R200;
    eng::Ref<eng::Image> R200_bg;
    // Set once the bar is complete; it never changes again.
    bool isR200 = false;
    eng::Ref<eng::Slider> slider1;
    bool isFullSlider1 = false;
    eng::Ref<eng::Slider> slider2;
    bool isFullSlider2 = false;

    // sizePlayer x 10, halves to the even neighbour (0.25 shows 2).
    static int32_t DisplayedSize(float sizePlayer);

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    // Frame update of the scene state: follows the blob's size while the run is under way.
    void Do(float timeDelta) override;

    // Shows infoR on the bar; a full stage stays full.
    void Set_ProgresBar();
    // A floating text rising above the blob.
    void Show_Text(const std::string& text);
};

} // namespace Runner
