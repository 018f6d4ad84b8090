#include "platform/ui/Button.h"

#include "platform/io/Fields.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace eng {

void ButtonClickedEvent::Invoke() {
    // A listener may add or clear listeners (a screen that rewires its buttons); walk a copy.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const auto& listener : listeners)
        if (listener) listener();
}

bool Button::IsInteractable() const {
    return interactable_ && GroupsAllowInteraction(gameObject());
}

void Button::Click() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::Press() {
    if (isActiveAndEnabled() && IsInteractable()) onPress.Invoke();
}

void Button::Fields(FieldVisitor& f) { f("interactable", interactable_); }

} // namespace eng
