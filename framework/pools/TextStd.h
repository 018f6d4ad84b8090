#pragma once
// The floating text kind: a rich-text label that rises above its parent and goes back to its pool
// when the rise ends.
#include "framework/pools/AbstractText.h"

namespace eng {
class TextLabel;
}

namespace Groundwork {

class TextStd : public AbstractText {
public:
    ITextManager* textManager = nullptr;
    // The first active rich-text label on the object or below it, found when the text is created.
    eng::TextLabel* label = nullptr;

    void Inject(eng::Injector& in) override;
    void Awake() override;
    // Kills the rise, restores the template's font size and waits under its installer again.
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Dispose() override;
    void GoToUp(const std::string& textToUp) override;
    void GoToUp(const std::string& textToUp, float sizeText, float HightAnim) override;

private:
    void Rise(const std::string& textToUp, float height);
    float templateFontSize = 0;
};

} // namespace Groundwork
