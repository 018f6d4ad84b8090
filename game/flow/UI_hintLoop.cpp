/*
 * Runs up to three independent endless tweens (position, scale, alpha) around a rest pose. Awake
 * records that pose once, OnEnable returns to it and starts the tweens the fields ask for, and
 * OnDisable kills them and returns to it again. The pose must be recorded before any tween has
 * moved the object.
 */
#include "game/flow/UI_hintLoop.h"

#include "platform/services/Log.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Runner {

namespace {
// Compares the name exactly, case included, with each easing's name. An unknown name costs a
// warning, not the motion.
eng::Ease EaseNamed(const std::string& name, const eng::Component& who) {
    for (int i = 0; i < eng::kEaseCount; ++i)
        if (eng::EaseName(static_cast<eng::Ease>(i)) == name) return static_cast<eng::Ease>(i);
    eng::Log::Warn("UI_hintLoop on '" + who.gameObject().name() + "': no easing named '" + name +
                   "', InOutSine used");
    return eng::Ease::InOutSine;
}
} // namespace

void UI_hintLoop::Fields(eng::FieldVisitor& f) {
    f("slide", slide);
    f("scaleFrom", scaleFrom);
    f("scaleTo", scaleTo);
    f("fadeTo", fadeTo);
    f("seconds", seconds);
    f("delay", delay);
    f("ease", ease);
    f("yoyo", yoyo);
}

void UI_hintLoop::Awake() {
    if (const auto* rt = GetComponent<eng::RectTransform>()) restPosition_ = rt->anchoredPosition();
    restScale_ = transform().localScale();
    if (const auto* g = GetComponent<eng::Graphic>()) restAlpha_ = g->color().a;
}

void UI_hintLoop::OnEnable() {
    AbstractBehaviour::OnEnable();
    // The slide and the fade are given no start value of their own, so the object has to stand at
    // rest before they begin.
    Restore();
    const eng::Ease e = EaseNamed(ease, *this);
    const eng::LoopType loop = yoyo ? eng::LoopType::Yoyo : eng::LoopType::Restart;
    auto* rt = GetComponent<eng::RectTransform>();
    // The target is absolute: a rest x of 10 with a slide of 200 ends at 210. A zero slide creates
    // no tween.
    if (rt && (slide.x != 0 || slide.y != 0))
        slideTween_ = eng::DOAnchorPos(eng::Ref<eng::RectTransform>(rt), restPosition_ + slide, seconds)
                          .SetEase(e)
                          .SetLoops(-1, loop)
                          .SetDelay(delay);
    // Both factors multiply the rest scale: at rest scale 2, scaleFrom 1 and scaleTo 0.8 pulse
    // between 2 and 1.6.
    if (scaleFrom != 1 || scaleTo != 1)
        scaleTween_ = eng::DOScale(eng::Ref<eng::Transform>(&transform()), restScale_ * scaleTo, seconds)
                          .From(restScale_ * scaleFrom)
                          .SetEase(e)
                          .SetLoops(-1, loop)
                          .SetDelay(delay);
    auto* g = GetComponent<eng::Graphic>();
    // Zero is a valid target, a full fade-out, so only negative values switch the fade off.
    if (g && fadeTo >= 0)
        fadeTween_ = eng::DOFade(eng::Ref<eng::Graphic>(g), fadeTo, seconds)
                         .SetEase(e)
                         .SetLoops(-1, loop)
                         .SetDelay(delay);
}

void UI_hintLoop::OnDisable() {
    AbstractBehaviour::OnDisable();
    // The loops have no end of their own, so they are killed here, and before Restore, so that
    // none writes over the rest pose.
    slideTween_.Kill();
    scaleTween_.Kill();
    fadeTween_.Kill();
    Restore();
}

void UI_hintLoop::Restore() {
    if (auto* rt = GetComponent<eng::RectTransform>()) rt->SetAnchoredPosition(restPosition_);
    transform().SetLocalScale(restScale_);
    if (auto* g = GetComponent<eng::Graphic>()) {
        eng::Color c = g->color();
        c.a = restAlpha_;
        g->SetColor(c);
    }
}

} // namespace Runner
