#pragma once
// A clickable control. The event system calls Click when a press is released over it.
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

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Its own flag and every canvas group on its object and above it.
    bool IsInteractable() const;
    // A click: runs the listeners when the button is active, enabled and interactable.
    void Click();

    void Fields(FieldVisitor& f) override;

private:
    bool interactable_ = true;
};

} // namespace eng
