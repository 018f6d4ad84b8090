#include "framework/states/StateButtons.h"

#include "platform/di/Container.h"
#include "platform/io/Fields.h"
#include "platform/ui/Button.h"

namespace Groundwork {
namespace {
// The listener outlives nothing: it holds the component weakly, so a click after the component is
// gone does nothing.
template <class C, class F>
void OnClick(C& self, F action) {
    auto* button = self.template GetComponent<eng::Button>();
    if (!button)
        throw eng::NullReferenceError("object '" + self.gameObject().name() + "' has no Button to listen to");
    button->onClick.AddListener([ref = eng::Ref<C>(&self), action] {
        if (C* c = ref.get()) action(*c);
    });
}
} // namespace

void PushStateButton::Fields(eng::FieldVisitor& f) { f("State", State); }

void PushStateButton::Inject(eng::Injector& in) { in(manager); }

void PushStateButton::Awake() {
    OnClick(*this, [](PushStateButton& b) { b.manager->Push(b.State.get()); });
}

void PopCurrentStateButton::Inject(eng::Injector& in) {
    in(manager);
    in(state);
}

void PopCurrentStateButton::Awake() {
    OnClick(*this, [](PopCurrentStateButton& b) { b.manager->Pop(b.state); });
}

} // namespace Groundwork
