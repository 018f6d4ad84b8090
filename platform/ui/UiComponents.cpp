/*
 * Adds the UI component types to the caller's registry, each under a name spelled like its class.
 * No state is kept here: everything goes into the registry passed in, so a second registry needs
 * its own call.
 */
#include "platform/ui/UiComponents.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextLabel.h"

namespace eng {

void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<Button>("Button");
    registry.Register<TextLabel>("TextLabel");
    registry.Register<RectTransform>("RectTransform");
    registry.Register<Image>("Image");
    registry.Register<Slider>("Slider");
    registry.Register<EventSystem>("EventSystem");
}

} // namespace eng
