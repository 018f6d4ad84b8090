#pragma once
// Fades and gates a whole UI subtree: its alpha multiplies the subtree's, and its flags apply to
// every control below it.
#include "platform/io/Fields.h"
#include "platform/scene/GameObject.h"

namespace eng {

class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float value) { alpha_ = value < 0 ? 0 : (value > 1 ? 1 : value); }
    // Controls below accept clicks only while every group above them is interactable.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // False lets pointer hits pass through the subtree to what lies behind it.
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }

    void Fields(FieldVisitor& f) override {
        f("alpha", alpha_);
        f("interactable", interactable_);
        f("blocksRaycasts", blocksRaycasts_);
    }

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

// Whether every canvas group on go and above it lets its controls be used.
inline bool GroupsAllowInteraction(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->parentObject())
        for (const auto& c : g->components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && !group->interactable()) return false;
    return true;
}

} // namespace eng
