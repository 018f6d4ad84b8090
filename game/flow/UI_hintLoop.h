#pragma once
// The endless motion of a hint's picture while it is on screen: a back-and-forth slide (the move
// hint's swiping hand), a pulse of its scale (a tapping hand) and a fade (a tap's ripple). Each
// runs from the rest pose, forth and back (yoyo) or over and over from the start. Stopped and reset
// when disabled.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

#include <string>

namespace Runner {

class UI_hintLoop : public Groundwork::AbstractBehaviour {
public:
    // Anchored-position offset reached at the far end of the slide; zero: no slide.
    eng::Vector2 slide{0, 0};
    // Scale reached at the far end (and where it starts from); 1 and 1: no pulse.
    float scaleFrom = 1;
    float scaleTo = 1;
    // Alpha of the Graphic on this object at the far end; negative: no fade.
    float fadeTo = -1;
    float seconds = 1;
    float delay = 0;
    // An easing by name ("InOutSine", "OutQuad" ...).
    std::string ease = "InOutSine";
    // Forth and back; otherwise each loop starts again from the rest pose.
    bool yoyo = true;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Restore();
    eng::Vector2 restPosition_;
    eng::Vector3 restScale_;
    float restAlpha_ = 1;
    eng::Tween slideTween_, scaleTween_, fadeTween_;
};

} // namespace Runner
