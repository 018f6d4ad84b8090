#pragma once
// The engine's global time scale as the product of independent requests (slow motion, pause).
#include "framework/core/AbstractBehaviour.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextLabel.h"

#include <memory>
#include <vector>

namespace Groundwork {

class ITimeScaleHandleInternal {
public:
    virtual ~ITimeScaleHandleInternal() = default;
    virtual void Init(float scale) = 0;
    virtual void Reset() = 0;
};

// One request, owned by the requester. Only the manager changes it, through the internal interface.
class TimeScaleHandle final : public ITimeScaleHandleInternal {
public:
    bool IsValid() const { return isValid; }
    // The requested factor while valid, else 0.
    float Scale() const { return scale; }

private:
    void Init(float value) override {
        scale = value;
        isValid = true;
    }
    void Reset() override {
        scale = 0;
        isValid = false;
    }
    bool isValid = false;
    float scale = 0;
};

// Shared so that a request the manager still lists stays readable whatever its requester does.
using TimeScaleHandlePtr = std::shared_ptr<TimeScaleHandle>;

class ITimeScaleManager {
public:
    virtual ~ITimeScaleManager() = default;
    // Beginning an active handle again only changes its scale. A null handle is ignored.
    virtual void BeginTimeScale(const TimeScaleHandlePtr& handle, float scale) = 0;
    virtual void EndTimeScale(const TimeScaleHandlePtr& handle) = 0;
};

class TimeScaleManager : public AbstractService<ITimeScaleManager>, public ITimeScaleManager {
public:
    TimeScaleManager() { handles.reserve(10); }
    // Engine created hook: resets the engine's time scale to 1, so the last scene's does not carry over.
    void Awake() override;
    void BeginTimeScale(const TimeScaleHandlePtr& handle, float scale) override;
    void EndTimeScale(const TimeScaleHandlePtr& handle) override;

private:
    void UpdateTimeScale();
    std::vector<TimeScaleHandlePtr> handles;
};

// Slow motion for testing: inactive when created, applies `scale` while enabled.
class TimeScaleDebug : public eng::Component {
public:
    float scale = 0.5f;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    // Engine created hook: disables itself, so the component starts inactive.
    void Awake() override;
    // Engine enable hook: begins its request (making its handle the first time).
    void OnEnable() override;
    // Engine disable hook: ends its request.
    void OnDisable() override;

private:
    ITimeScaleManager* timeScaleManager = nullptr;
    TimeScaleHandlePtr timeScaleHandle;
};

// Shows the engine's current time scale on the label of its object.
class TimeScaleDebugIndicator : public eng::Component {
public:
    // Engine created hook: finds the label on its object.
    void Awake() override;
    // Engine frame hook: rewrites the label from the time scale; changes nothing else.
    void Update() override;

private:
    eng::Ref<eng::TextLabel> text;
};

} // namespace Groundwork
