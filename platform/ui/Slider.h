#pragma once
// A horizontal value control: its fill (and handle) rectangles follow the value, and a press or drag
// on it sets the value from the pointer.
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/RectTransform.h"

#include <functional>
#include <vector>

namespace eng {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float value() const { return value_; }
    // Clamped to [minValue, maxValue] (and rounded with wholeNumbers); listeners hear changes.
    void SetValue(float v);
    // Sets the value without telling the listeners.
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool IsInteractable() const;

    void AddListener(std::function<void(float)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }

    // Pointer at a screen point (pixels): sets the value from where it is along the slider.
    void OnPointer(Vector2 screenPoint);

    void Fields(FieldVisitor& f) override;
    void Start() override { UpdateVisuals(); }

private:
    float Clamp(float v) const;
    void UpdateVisuals();
    float value_ = 0;
    bool interactable_ = true;
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace eng
