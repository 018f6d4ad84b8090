#include "framework/pools/TextStd.h"

#include "platform/di/Container.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"
#include "platform/ui/TextLabel.h"

namespace Groundwork {

void TextStd::Inject(eng::Injector& in) { in(textManager); }

void TextStd::Awake() {
    label = GetComponentInChildren<eng::TextLabel>();
    if (label) templateFontSize = label->fontSize();
}

void TextStd::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void TextStd::OnDespawned() {
    eng::DOKill(transform());
    // A size given by one use must not carry over to a later use of the first form.
    if (label) label->SetFontSize(templateFontSize);
    ReleasePool();
}

void TextStd::Dispose() {
    if (eng::IMemoryPool* p = pool) p->Despawn(this);
}

void TextStd::GoToUp(const std::string& textToUp) { Rise(textToUp, textManager->textConfig().HightAnim); }

void TextStd::GoToUp(const std::string& textToUp, float sizeText, float HightAnim) {
    if (label) label->SetFontSize(sizeText);
    Rise(textToUp, HightAnim);
}

void TextStd::Rise(const std::string& textToUp, float height) {
    if (label) label->SetText(textToUp);
    eng::Transform& t = transform();
    // The label takes its parent's orientation; the rise is in the parent's space, so it follows.
    t.SetLocalRotation(eng::Quaternion::identity());
    const float y0 = t.localPosition().y;
    eng::DOLocalMoveY(t, y0 + height, textManager->textConfig().TimeAmin)
        .SetEase(eng::Ease::OutQuad)
        .OnComplete([this] { textManager->Del(this); });
}

} // namespace Groundwork
