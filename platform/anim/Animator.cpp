/*
 * Plays the states of a controller on the transforms below its object. Loading is put off until
 * something needs the controller; Bind then gives every animated transform channel one track, and
 * the rest pose and all working poses are lists indexed by track. Each Update advances the clocks,
 * lets at most one transition fire, samples the current state and any state being faded in, blends
 * them and writes the result. Parameters only take effect through the transition check, and the
 * rest pose is written back before tracks are rebuilt or the controller is replaced.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimAssets.h"
#include "platform/io/SceneFile.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/services/Log.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Name getters return a reference, so the empty answer needs a string that outlives the call.
const std::string kEmpty;

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "float";
    case AnimatorParameterType::Int:
        return "int";
    case AnimatorParameterType::Bool:
        return "bool";
    case AnimatorParameterType::Trigger:
        return "trigger";
    }
    return "?";
}

// Rotations are laid out as x, y, z, w, just as EvaluateChannel returns them, so rest values and
// sampled values can share one pose list.
Vector4 Read(const Transform& t, AnimChannel c) {
    switch (c) {
    case AnimChannel::Position:
        return Vector4(t.localPosition(), 0);
    case AnimChannel::Rotation: {
        const Quaternion q = t.localRotation();
        return {q.x, q.y, q.z, q.w};
    }
    case AnimChannel::Scale:
        return Vector4(t.localScale(), 0);
    }
    return {};
}

// Compares exactly, without a tolerance, so the tiny steps of a slow movement still count as
// changes.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

std::string Animator::Who() const { return "Animator on '" + ObjectPath(gameObject()) + "'"; }

// Parameter ids and state name hashes share this one list of keys already warned about.
bool Animator::FirstWarning(int key) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return false;
    warned_.push_back(key);
    return true;
}

const AnimatorController* Animator::runtimeController() { return Load() ? controller_.get() : nullptr; }

void Animator::SetController(std::string path) {
    // The old controller's pose goes, so the new one starts from the authored values.
    if (controller_ && posed_) Apply(rest_);
    controller = std::move(path);
    controller_.reset();
    // Allows one attempt for the new path. It is made by the next call that needs the controller,
    // and parameters then start from the new defaults.
    loadTried_ = false;
    current_ = next_ = -1;
    tracks_.clear();
    posed_ = false;
}

// Tries each path once. A failure or an empty path is remembered, so calls made every frame do not
// repeat the request until SetController clears the flag.
bool Animator::Load() {
    if (controller_) return true;
    if (loadTried_) return false;
    loadTried_ = true;
    if (controller.empty()) return false;
    controller_ = AnimAssets::LoadController(controller, Who());
    if (!controller_) return false;
    values_.assign(controller_->parameters.size(), {});
    for (size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = controller_->parameters[i];
        values_[i].f = p.defaultFloat;
        values_[i].i = p.defaultInt;
        values_[i].b = p.defaultBool;
    }
    Bind();
    // Playback begins at the start of the default state, without a fade.
    Enter(controller_->defaultState, 0);
    return true;
}

// Finds the targets again after the hierarchy has changed. Parameters, the current state and its
// time are kept.
void Animator::Rebind() {
    if (!Load()) return;
    // Write the rest pose back first, so the new rest values are the authored ones, not a frame's.
    if (posed_) Apply(rest_);
    Bind();
}

// Builds one track for each distinct pair of transform and channel over all states, so two states
// that both rotate "Hips" share a track. curveTracks_ holds, per state and curve, the track index
// or -1. The transforms must be in their rest pose at this point, because rest_ is read from them.
void Animator::Bind() {
    tracks_.clear();
    rest_.clear();
    curveTracks_.assign(controller_->states.size(), {});
    for (size_t s = 0; s < controller_->states.size(); ++s) {
        const AnimationClip& clip = *controller_->states[s].clip;
        auto& map = curveTracks_[s];
        map.reserve(clip.curves.size());
        for (const ClipCurve& curve : clip.curves) {
            Transform* t = curve.path.empty() ? &transform() : transform().Find(curve.path);
            if (!t) {
                // The -1 keeps the map in step with clip.curves, which Sample walks by the same
                // index.
                map.push_back(-1);
                // The key leaves out the object, so many copies of one template give a single
                // message.
                const std::string key = controller_->file + "|" + clip.file + "|" + curve.path;
                if (AnimAssets::FirstReport(key))
                    Log::Warn(Who() + ": " + clip.file + " animates '" + curve.path +
                              "', which is not below '" + gameObject().name() + "'; that curve is skipped");
                continue;
            }
            int index = -1;
            for (size_t k = 0; k < tracks_.size(); ++k)
                if (tracks_[k].target.get() == t && tracks_[k].channel == curve.channel)
                    index = static_cast<int>(k);
            if (index < 0) {
                index = static_cast<int>(tracks_.size());
                tracks_.push_back({Ref<Transform>(t), curve.channel});
                rest_.push_back(Read(*t, curve.channel));
            }
            map.push_back(index);
        }
    }
    // Marks states that have a transition waiting on time, which can come true without any
    // parameter being written. One timed any-state transition marks all states, since it can leave
    // from each of them.
    timedExits_.assign(controller_->states.size(), 0);
    bool anyTimed = false;
    for (const AnimatorTransition& t : controller_->anyStateTransitions) anyTimed = anyTimed || t.hasExitTime;
    for (size_t st = 0; st < controller_->states.size(); ++st) {
        bool timed = anyTimed;
        for (const AnimatorTransition& t : controller_->stateTransitions[st]) timed = timed || t.hasExitTime;
        timedExits_[st] = timed ? 1 : 0;
    }
    paramsTouched_ = true;
    // Gives the working poses their size once; Sample and Evaluate copy into them without
    // resizing.
    a_ = rest_;
    b_ = rest_;
    out_ = rest_;
    frozen_ = rest_;
    // A frozen pose is indexed by the old tracks, so a fade under way goes on from the sampled
    // current state instead.
    frozenSource_ = false;
    posed_ = false;
}

float Animator::StateLength(int state) const {
    return controller_->states[static_cast<size_t>(state)].clip->length;
}

// Cuts straight to a state and drops any fade. A normalized start of 0.5 in a clip of 2 seconds
// sets the clock to 1 second.
void Animator::Enter(int state, float normalized) {
    current_ = state;
    currentTime_ = normalized * StateLength(state);
    next_ = -1;
    frozenSource_ = false;
}

void Animator::StartFade(int state, float duration) {
    if (duration <= 0) {
        Enter(state, 0);
        return;
    }
    if (next_ >= 0) {
        // Interrupted: fade on from the pose already shown, with the old target as the current state.
        frozen_ = out_;
        frozenSource_ = true;
        // If a fade from A to B is interrupted by C at 40 percent, that mix is frozen, B becomes
        // current and C is next. The clock of B keeps running, but its pose is not sampled while
        // the frozen one stands in.
        current_ = next_;
        currentTime_ = nextTime_;
    }
    next_ = state;
    nextTime_ = 0;
    fade_ = 0;
    fadeDuration_ = duration;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    if (!Load()) return;
    const int s = controller_->FindState(state);
    // An unknown name leaves the present state playing.
    if (s < 0) {
        if (FirstWarning(StringToHash(state)))
            Log::Warn(Who() + ": Play: no state '" + std::string(state) + "' in " + controller_->file);
        return;
    }
    Enter(s, normalizedTime);
}

void Animator::CrossFade(std::string_view state, float duration) {
    if (!Load()) return;
    const int s = controller_->FindState(state);
    if (s < 0) {
        if (FirstWarning(StringToHash(state)))
            Log::Warn(Who() + ": CrossFade: no state '" + std::string(state) + "' in " + controller_->file);
        return;
    }
    StartFade(s, duration);
}

// During a fade this is still the state being left; nextStateName gives the one being entered.
const std::string& Animator::currentStateName() {
    if (!Load()) return kEmpty;
    return controller_->states[static_cast<size_t>(current_)].name;
}

int Animator::currentStateHash() {
    if (!Load()) return 0;
    return controller_->states[static_cast<size_t>(current_)].nameHash;
}

bool Animator::IsInState(std::string_view name) {
    if (!Load()) return false;
    return controller_->states[static_cast<size_t>(current_)].name == name;
}

// The clock is not wrapped, so a looping state goes past 1: 2.5 is halfway through its third pass.
float Animator::normalizedTime() {
    if (!Load()) return 0;
    return currentTime_ / StateLength(current_);
}

const std::string& Animator::nextStateName() const {
    if (!controller_ || next_ < 0) return kEmpty;
    return controller_->states[static_cast<size_t>(next_)].name;
}

// Parameters.

bool Animator::HasParameter(int id) { return Load() && controller_->FindParameter(id) >= 0; }

// Shared by the setters and getters: finds the value for an id, or returns null when there is no
// controller, no such parameter or a different type. Setters then do nothing and getters return
// zero or false.
Animator::Value* Animator::Param(int id, AnimatorParameterType type, std::string_view name) {
    if (!Load()) return nullptr;
    const int index = controller_->FindParameter(id);
    if (index < 0) {
        if (FirstWarning(id)) {
            const std::string label =
                name.empty() ? "with id " + std::to_string(id) : "'" + std::string(name) + "'";
            Log::Warn(Who() + ": no parameter " + label + " in " + controller_->file);
        }
        return nullptr;
    }
    const AnimatorParameter& p = controller_->parameters[static_cast<size_t>(index)];
    if (p.type != type) {
        if (FirstWarning(id))
            Log::Warn(Who() + ": parameter '" + p.name + "' is of type " + TypeName(p.type) + ", not " +
                      TypeName(type));
        return nullptr;
    }
    return &values_[static_cast<size_t>(index)];
}

void Animator::SetFloat(int id, float value, std::string_view name) {
    if (Value* v = Param(id, AnimatorParameterType::Float, name)) {
        v->f = value;
        // Set even if the value is the same as before; the cost is one more transition check.
        paramsTouched_ = true;
    }
}
void Animator::SetInteger(int id, int value, std::string_view name) {
    if (Value* v = Param(id, AnimatorParameterType::Int, name)) {
        v->i = value;
        paramsTouched_ = true;
    }
}
void Animator::SetBool(int id, bool value, std::string_view name) {
    if (Value* v = Param(id, AnimatorParameterType::Bool, name)) {
        v->b = value;
        paramsTouched_ = true;
    }
}
// A raised trigger stays up until a transition that tests it fires, or until it is set to false
// here.
void Animator::SetTriggerValue(int id, bool value, std::string_view name) {
    if (Value* v = Param(id, AnimatorParameterType::Trigger, name)) {
        v->b = value;
        paramsTouched_ = true;
    }
}
float Animator::GetFloat(int id, std::string_view name) {
    const Value* v = Param(id, AnimatorParameterType::Float, name);
    return v ? v->f : 0.0f;
}
int Animator::GetInteger(int id, std::string_view name) {
    const Value* v = Param(id, AnimatorParameterType::Int, name);
    return v ? v->i : 0;
}
bool Animator::GetBool(int id, std::string_view name) {
    if (!Load()) return false;
    // Bools and triggers read alike.
    const int index = controller_->FindParameter(id);
    if (index >= 0 &&
        controller_->parameters[static_cast<size_t>(index)].type == AnimatorParameterType::Trigger)
        return values_[static_cast<size_t>(index)].b;
    const Value* v = Param(id, AnimatorParameterType::Bool, name);
    return v && v->b;
}

// The state machine.

bool Animator::Holds(const AnimatorTransition& t, float sourceNormalized) const {
    if (t.hasExitTime && sourceNormalized < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[static_cast<size_t>(c.parameter)];
        const bool isInt =
            controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Int;
        bool ok = false;
        switch (c.op) {
        case ConditionOp::True:
            ok = v.b;
            break;
        case ConditionOp::False:
            ok = !v.b;
            break;
        case ConditionOp::Greater:
            ok = isInt ? v.i > c.intThreshold : v.f > c.threshold;
            break;
        case ConditionOp::Less:
            ok = isInt ? v.i < c.intThreshold : v.f < c.threshold;
            break;
        case ConditionOp::Equals:
            ok = v.i == c.intThreshold;
            break;
        case ConditionOp::NotEqual:
            ok = v.i != c.intThreshold;
            break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Fire(const AnimatorTransition& t) {
    // What fired may have consumed triggers and changes the state: look again next time.
    paramsTouched_ = true;
    // Only triggers tested by the transition that fired are lowered; others stay raised for a
    // later check.
    for (const AnimatorCondition& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            values_[static_cast<size_t>(c.parameter)].b = false;
    StartFade(t.to, t.duration);
}

void Animator::CheckTransitions() {
    // While fading, the state being entered is the one transitions leave from.
    const int from = next_ >= 0 ? next_ : current_;
    // The answer can only change if a parameter was written, the source state is another one, or a
    // transition waits on time. Otherwise the search is skipped.
    if (!paramsTouched_ && from == checkedFrom_ && !timedExits_[static_cast<size_t>(from)]) return;
    paramsTouched_ = false;
    checkedFrom_ = from;
    const float normalized = (next_ >= 0 ? nextTime_ : currentTime_) / StateLength(from);
    // Any-state transitions come first, and within each list the first that holds wins.
    for (const AnimatorTransition& t : controller_->anyStateTransitions) {
        // Without this, a bool held true would restart its target state on every frame.
        if (t.to == from && !t.canTransitionToSelf) continue;
        if (Holds(t, normalized)) return Fire(t);
    }
    for (const AnimatorTransition& t : controller_->stateTransitions[static_cast<size_t>(from)])
        if (Holds(t, normalized)) return Fire(t);
}

void Animator::Sample(int state, float time, std::vector<Vector4>& pose) const {
    // Starting from the rest pose means that a track this state does not animate shows its
    // authored value, not what another state left there.
    std::copy(rest_.begin(), rest_.end(), pose.begin());
    const AnimationClip& clip = *controller_->states[static_cast<size_t>(state)].clip;
    const float t = clip.ClipTime(time);
    const auto& map = curveTracks_[static_cast<size_t>(state)];
    for (size_t k = 0; k < clip.curves.size(); ++k)
        if (map[k] >= 0) pose[static_cast<size_t>(map[k])] = clip.curves[k].EvaluateChannel(t);
}

void Animator::Apply(const std::vector<Vector4>& pose) {
    // Bones are written parents and children alike: each subtree is marked changed once.
    Transform::BeginChangeBatch();
    for (size_t k = 0; k < tracks_.size(); ++k) {
        Transform* t = tracks_[k].target.get();
        // The target may be gone since Bind; its track is skipped and the others keep their
        // indices.
        if (!t) continue;
        const Vector4& v = pose[k];
        switch (tracks_[k].channel) {
        case AnimChannel::Position:
            // Unchanged values are not written, so a held pose does not mark its transforms as
            // changed.
            if (!Same(t->localPosition(), Vector3(v))) t->SetLocalPosition(Vector3(v));
            break;
        case AnimChannel::Scale:
            if (!Same(t->localScale(), Vector3(v))) t->SetLocalScale(Vector3(v));
            break;
        case AnimChannel::Rotation: {
            const Quaternion q(v.x, v.y, v.z, v.w);
            const Quaternion cur = t->localRotation();
            if (cur.x != q.x || cur.y != q.y || cur.z != q.z || cur.w != q.w) t->SetLocalRotation(q);
            break;
        }
        }
    }
    Transform::EndChangeBatch();
}

// The order matters: clocks move first, a finished fade is settled, and then transitions are
// checked, so they see this frame's times. A fade that starts here has weight 0 and still shows
// the old pose this frame, while a transition of zero duration shows its target at once.
void Animator::Evaluate(float deltaTime) {
    if (!Load()) return;
    const auto& states = controller_->states;
    currentTime_ += deltaTime * states[static_cast<size_t>(current_)].speed;
    if (next_ >= 0) {
        nextTime_ += deltaTime * states[static_cast<size_t>(next_)].speed;
        // A fade always runs forwards, even when a negative speed plays the clips backwards, and
        // state speeds do not affect it.
        fade_ += std::fabs(deltaTime);
        if (fade_ >= fadeDuration_) {
            current_ = next_;
            // The clock of the entered state carries over, so its clip goes on without a jump.
            currentTime_ = nextTime_;
            next_ = -1;
            frozenSource_ = false;
        }
    }
    CheckTransitions();

    if (frozenSource_)
        std::copy(frozen_.begin(), frozen_.end(), a_.begin());
    else
        Sample(current_, currentTime_, a_);
    if (next_ >= 0) {
        Sample(next_, nextTime_, b_);
        // A fade of 0.4 seconds that is 0.1 seconds in gives the new state a weight of 0.25.
        const float w = fadeDuration_ > 0 ? Mathf::Clamp01(fade_ / fadeDuration_) : 1.0f;
        for (size_t k = 0; k < tracks_.size(); ++k) {
            // Rotations are blended along the arc; the other channels are blended component by
            // component.
            if (tracks_[k].channel == AnimChannel::Rotation) {
                const Vector4& p = a_[k];
                const Vector4& q = b_[k];
                const Quaternion s = Quaternion::Slerp({p.x, p.y, p.z, p.w}, {q.x, q.y, q.z, q.w}, w);
                out_[k] = {s.x, s.y, s.z, s.w};
            } else {
                out_[k] = Vector4::LerpUnclamped(a_[k], b_[k], w);
            }
        }
    } else {
        std::copy(a_.begin(), a_.end(), out_.begin());
    }
    Apply(out_);
    // From now on the transforms hold an animated pose, so SetController and Rebind must restore
    // rest_ first. out_ is kept as the start of an interrupting fade.
    posed_ = true;
}

// This speed multiplies each state's own: 2 here and 0.5 on the state play at normal rate. At 0
// the clocks and fades stand still, but a parameter can still fire a transition.
void Animator::Update() { Evaluate(Time::deltaTime() * speed); }

} // namespace eng
