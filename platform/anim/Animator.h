#pragma once
// Plays an animator controller on its object: keeps the parameters, runs the state machine and
// writes the blended pose of the current (and, while cross-fading, the next) state into the
// transforms the clips name. It runs in the per-frame hook, after the default execution order, so
// the parameters set in this frame's hooks take effect in this frame; it advances by scaled time
// times `speed`.
//
// Parameters are addressed by name or by an id from StringToHash, computed once per name:
//   static constexpr int kSpeed = Animator::StringToHash("Speed_f");   animator->SetFloat(kSpeed, 1);
// Calls naming a parameter the controller lacks, or of the wrong type, are ignored with one warning
// per animator and parameter. Every transform a clip animates is looked up once, when the
// controller is bound; the frame itself does no lookup by name and allocates nothing.
#include "platform/anim/AnimatorController.h"
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Animator : public Component {
public:
    static constexpr int kExecutionOrder = 100;

    // The controller asset, a path inside assets/ ("anim/person.controller.json").
    std::string controller;
    // Playback rate; 0 holds the pose, negative plays the clips backwards.
    float speed = 1;

    void Fields(FieldVisitor& f) override {
        f("controller", controller);
        f("speed", speed);
    }

    static constexpr int StringToHash(std::string_view name) { return AnimatorNameHash(name); }

    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetFloat(int id, float value) { SetFloat(id, value, {}); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value, name); }
    void SetInteger(int id, int value) { SetInteger(id, value, {}); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
    void SetBool(int id, bool value) { SetBool(id, value, {}); }
    // A trigger stays set until a transition that tests it fires, or until it is reset.
    void SetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), true, name); }
    void SetTrigger(int id) { SetTriggerValue(id, true, {}); }
    void ResetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), false, name); }
    void ResetTrigger(int id) { SetTriggerValue(id, false, {}); }

    float GetFloat(std::string_view name) { return GetFloat(StringToHash(name), name); }
    float GetFloat(int id) { return GetFloat(id, {}); }
    int GetInteger(std::string_view name) { return GetInteger(StringToHash(name), name); }
    int GetInteger(int id) { return GetInteger(id, {}); }
    bool GetBool(std::string_view name) { return GetBool(StringToHash(name), name); }
    bool GetBool(int id) { return GetBool(id, {}); }
    // Whether the trigger is set and waiting for a transition.
    bool GetTrigger(std::string_view name) { return GetBool(StringToHash(name), name); }
    bool GetTrigger(int id) { return GetBool(id, {}); }
    bool HasParameter(int id);

    // The controller in use, loading it on first need; null when none is named or it failed.
    const AnimatorController* runtimeController();
    // Names another controller asset; the next use loads and binds it, starting in its default state.
    void SetController(std::string path);

    // The state playing; while cross-fading, the state being left. Empty without a controller.
    const std::string& currentStateName();
    int currentStateHash();
    bool IsInState(std::string_view name);
    // Time in the current state in clip lengths: 0.5 halfway through, 2.25 a quarter into the third loop.
    float normalizedTime();
    bool isInTransition() const { return next_ >= 0; }
    // The state being faded into, or empty.
    const std::string& nextStateName() const;

    // Switches to a state at once, at a normalised time. Unknown names are ignored with a warning.
    void Play(std::string_view state, float normalizedTime = 0);
    // Starts a cross-fade of `duration` seconds into a state.
    void CrossFade(std::string_view state, float duration);
    // Looks the animated transforms up again (after the hierarchy below changed) and takes their
    // current local values as the pose of whatever the clips leave alone.
    void Rebind();

    // Advances by deltaTime (already scaled) and writes the pose. Update calls it with the frame's
    // scaled time times `speed`.
    void Evaluate(float deltaTime);

    void Awake() override { runtimeController(); }
    void Update() override;

private:
    struct Track {
        Ref<Transform> target;
        AnimChannel channel = AnimChannel::Position;
    };
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };

    void SetFloat(int id, float value, std::string_view name);
    void SetInteger(int id, int value, std::string_view name);
    void SetBool(int id, bool value, std::string_view name);
    void SetTriggerValue(int id, bool value, std::string_view name);
    float GetFloat(int id, std::string_view name);
    int GetInteger(int id, std::string_view name);
    bool GetBool(int id, std::string_view name);
    // The parameter's slot, or null (with one warning) when it is missing or of another type.
    Value* Param(int id, AnimatorParameterType type, std::string_view name);
    // True once per key: warnings for calls made every frame are built only the first time.
    bool FirstWarning(int key);
    std::string Who() const;

    bool Load();
    void Bind();
    void Enter(int state, float normalized);
    void StartFade(int state, float duration);
    void CheckTransitions();
    bool Holds(const AnimatorTransition& t, float sourceNormalized) const;
    void Fire(const AnimatorTransition& t);
    void Sample(int state, float time, std::vector<Vector4>& pose) const;
    void Apply(const std::vector<Vector4>& pose);
    float StateLength(int state) const;

    ControllerPtr controller_;
    bool loadTried_ = false;
    std::vector<Value> values_;
    std::vector<Track> tracks_;
    std::vector<Vector4> rest_, a_, b_, out_, frozen_;
    // Per state: which track each curve of its clip writes (-1: not found).
    std::vector<std::vector<int>> curveTracks_;
    int current_ = -1;
    float currentTime_ = 0; // seconds of clip time
    int next_ = -1;
    float nextTime_ = 0;
    float fade_ = 0, fadeDuration_ = 0;
    bool frozenSource_ = false; // an interrupted fade blends from the pose it had reached
    bool posed_ = false;        // the pose has been written at least once
    // Transitions are looked at again only when a parameter was set, the state they leave from
    // changed, or one of them waits for an exit time; otherwise none can fire now that none did.
    bool paramsTouched_ = true;
    int checkedFrom_ = -1;
    // Per state: whether a transition leaving it (or from any state) waits for an exit time.
    std::vector<uint8_t> timedExits_;
    std::vector<int> warned_;
};

} // namespace eng
