#pragma once
// A clickable control. The event system calls Press when a press lands on it and Click when the
// press is released over it.
#include "platform/scene/Component.h"

#include <functional>
#include <vector>

namespace eng {

class FieldVisitor;

class ButtonClickedEvent {
public:
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // Calls every listener in the order added. Listeners added or removed meanwhile count from the
    // next click.
    void Invoke();

private:
    std::vector<std::function<void()>> listeners_;
};

class Button : public Component {
public:
    ButtonClickedEvent onClick;
    // The press itself, before any release: for controls that must answer while the finger stays
    // down (a tap prompt that a press-and-drag dismisses).
    ButtonClickedEvent onPress;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Its own flag and every canvas group on its object and above it.
    bool IsInteractable() const;
    // A click: runs the listeners when the button is active, enabled and interactable.
    void Click();
    // A press landing on it: runs the press listeners under the same conditions as a click.
    void Press();

    void Fields(FieldVisitor& f) override;

private:
    bool interactable_ = true;
};

} // namespace eng
