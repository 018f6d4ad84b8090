/*
 * Forwards queries to the owning game object and turns changes of the enabled flag into lifecycle
 * steps carried out by the World. The forwarding accessors need an attached object.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The flag is already stored, so it still counts later; only the hooks are skipped here.
    if (!gameObject_ || !gameObject_->live() || destroying_) return;
    World& world = gameObject_->scene().world();
    if (value && gameObject_->activeInHierarchy() && !live_) {
        if (!awoken_) {
            // Set before the call, so toggling the component inside Awake cannot run it twice.
            awoken_ = true;
            World::Guard(*this, "Awake", [&] { Awake(); });
            // Awake may have disabled the component or already brought it live through a nested
            // call; activating it again would be wrong.
            if (!enabled_ || live_) return;
        }
        world.ComponentActivated(*this);
    } else if (!value && live_) {
        world.ComponentDeactivated(*this);
    }
}

} // namespace eng
