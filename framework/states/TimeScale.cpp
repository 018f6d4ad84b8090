/*
 * Combines the active requests into one engine time scale. Beginning or ending a request edits the
 * list and then recomputes the whole product, so requests can end in any order without rounding
 * errors building up. The debug component is an ordinary requester, and the indicator reads the
 * result back from the engine.
 */
#include "framework/states/TimeScale.h"

#include "platform/di/Container.h"
#include "platform/io/Fields.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <fmt/format.h>

namespace Groundwork {

void TimeScaleManager::Awake() { eng::Time::SetTimeScale(1); }

void TimeScaleManager::BeginTimeScale(const TimeScaleHandlePtr& handle, float scale) {
    if (!handle) return;
    static_cast<ITimeScaleHandleInternal&>(*handle).Init(scale);
    // A handle begun again while active keeps its one entry, now with the new scale; a second entry
    // would outlive the first end with a scale of 0 and freeze the game.
    if (std::find(handles.begin(), handles.end(), handle) == handles.end()) handles.push_back(handle);
    UpdateTimeScale();
}

void TimeScaleManager::EndTimeScale(const TimeScaleHandlePtr& handle) {
    if (!handle) return;
    if (auto it = std::find(handles.begin(), handles.end(), handle); it != handles.end()) handles.erase(it);
    // The handle is off the list before its scale drops to 0, so it cannot zero the product.
    static_cast<ITimeScaleHandleInternal&>(*handle).Reset();
    UpdateTimeScale();
}

// Requests of 0.5 and 0.5 give 0.25, one of 0 stops time whatever the others ask, and an empty
// list gives 1.
void TimeScaleManager::UpdateTimeScale() {
    float product = 1;
    for (const auto& handle : handles) product *= handle->Scale();
    eng::Time::SetTimeScale(product);
}

void TimeScaleDebug::Fields(eng::FieldVisitor& f) { f("scale", scale); }

void TimeScaleDebug::Inject(eng::Injector& in) { in(timeScaleManager); }

void TimeScaleDebug::Awake() { SetEnabled(false); }

void TimeScaleDebug::OnEnable() {
    if (!timeScaleHandle) timeScaleHandle = std::make_shared<TimeScaleHandle>();
    timeScaleManager->BeginTimeScale(timeScaleHandle, scale);
}

// Before the first enable the handle is still null, which the manager ignores.
void TimeScaleDebug::OnDisable() { timeScaleManager->EndTimeScale(timeScaleHandle); }

void TimeScaleDebugIndicator::Awake() { text = GetComponent<eng::TextLabel>(); }

void TimeScaleDebugIndicator::Update() {
    text->SetText(fmt::format("TimeScale: {0}", eng::Time::timeScale()));
}

} // namespace Groundwork
