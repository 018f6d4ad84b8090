#pragma once
// The tween engine. The engine owns one TweenManager, makes it current and calls Update once per
// frame (after the frame hooks); shortcut functions use the current manager.
//
// Storage is a set of node slots allocated in fixed blocks and recycled: SetCapacity preallocates,
// running tweens allocate nothing per frame, and creating more than the capacity grows the storage
// (logged once per growth). Slots never move, so callbacks may create and kill tweens, including
// their own, while the manager updates; a slot freed during an update is reused only after it.
//
// Timing: a tween created during an update (from a callback) is first advanced by the next update.
// Tweens with SetUpdate(true) advance by the unscaled frame time. Reaching an end is judged with a
// tolerance of 1e-5 s, so 60 steps of 1/60 s complete a one-second tween on the 60th step.
// Durations and delays below 0 count as 0; a tween of duration 0 ends when it starts.
//
// Callback order for a tween: OnStart (once, when it starts), OnUpdate (after every write),
// OnComplete (once, when the last loop ends or on Kill(true)), OnKill (whenever it goes away,
// completion included).
//
// Exceptions: a callback, getter or setter that throws during Update stops that update. The
// throwing tween (or the sequence it belongs to) is removed without further callbacks, tweens not
// reached yet continue in the next update, freed slots are reclaimed, and the exception propagates
// to the caller of Update. Exceptions from callbacks run by Kill/KillAll/Complete propagate from
// those calls; the tween concerned is already removed.
//
// Single-threaded, like the rest of the engine.
#include "platform/math/Random.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace eng {

namespace detail {
struct TweenNode;
struct TweenAccess;

template <class T>
struct Accessor {
    TweenGetter<T> get;
    TweenSetter<T> set;
};
using AnyAccessor = std::variant<std::monostate, Accessor<float>, Accessor<Vector2>, Accessor<Vector3>,
                                 Accessor<Vector4>, Accessor<Color>, Accessor<Quaternion>>;

// Arithmetic end values (1, 2.5) tween floats.
template <class E>
struct TweenValueOf {
    using type = std::conditional_t<std::is_arithmetic_v<E>, float, E>;
};
template <class E>
using TweenValueOfT = typename TweenValueOf<E>::type;

enum class NodeKind : uint8_t { Value, Euler, Jump, Shake, ShakeRotation, Call, Sequence };
struct Step;
} // namespace detail

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager shortcut functions use. Current() throws std::logic_error when none is set.
    static TweenManager& Current();
    static TweenManager* CurrentOrNull();
    static void SetCurrent(TweenManager* manager);

    // Advances every running tween and sequence once. A call from inside a tween callback is
    // ignored with a warning.
    void Update(float scaledDelta, float unscaledDelta);

    // Preallocates room for this many tweens and sequences (they share one pool of slots).
    // Never shrinks.
    void SetCapacity(int tweens, int sequences);
    int Capacity() const;
    // Live tweens and sequences, nested tweens included.
    int TotalActive() const;

    // Seeds the generator that shakes draw their directions from.
    void SetSeed(uint64_t seed);

    // Tween of a float, Vector2, Vector3, Vector4, Color or Quaternion (slerp) from the getter's
    // value at start to end.
    template <class E>
    Tween To(TweenGetter<detail::TweenValueOfT<E>> getter, TweenSetter<detail::TweenValueOfT<E>> setter,
             const E& end, float duration) {
        using T = detail::TweenValueOfT<E>;
        static_assert(detail::kTweenable<T>, "not a tweenable value type");
        return CreateValue(detail::Accessor<T>{std::move(getter), std::move(setter)},
                           detail::Pack(static_cast<T>(end)), duration);
    }
    // Rotation to Euler angles in degrees by the shorter way (relative: adds the angles).
    Tween ToEuler(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter, const Vector3& endDegrees,
                  float duration);
    // numJumps arcs of height power (along +y) while moving to end; lands exactly on end.
    Tween Jump(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, const Vector3& end, float power,
               int numJumps, float duration);
    // Shakes around the start value and returns to it. strength: largest offset per axis; vibrato:
    // direction changes per second; randomness: degrees (0 to 180) by which each new direction may
    // stray from the reverse of the previous one; fadeOut: the amplitude shrinks to 0 by the end.
    Tween Shake(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, float duration, const Vector3& strength,
                int vibrato = 10, float randomness = 90, bool fadeOut = true);
    // The same with strength in Euler degrees, applied on top of the start rotation.
    Tween ShakeRotation(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter, float duration,
                        const Vector3& strengthDegrees, int vibrato = 10, float randomness = 90,
                        bool fadeOut = true);
    Sequence CreateSequence();
    // Calls callback once after delay seconds (of real time with ignoreTimeScale).
    Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = false);

    // Kills every tween and sequence whose target is target (nested ones leave their sequence);
    // returns how many. With complete, each first jumps to its end and fires OnComplete.
    int Kill(const void* target, bool complete = false);
    // Kills every top-level tween and sequence; returns how many.
    int KillAll(bool complete = false);
    // True while a live tween has this target.
    bool IsTweening(const void* target) const;

private:
    friend struct detail::TweenAccess;

    Tween CreateValue(detail::AnyAccessor accessor, const detail::Packed& end, float duration);
    uint32_t Allocate();
    detail::TweenNode& Node(uint32_t index);
    const detail::TweenNode& Node(uint32_t index) const;
    detail::TweenNode* Find(const detail::TweenId& id);
    const detail::TweenNode* Find(const detail::TweenId& id) const;
    detail::TweenId IdOf(uint32_t index) const;
    void Grow(size_t slots);

    // Time.
    void UpdateTop(uint32_t index, float dt);
    bool StartNode(uint32_t index);
    void AdvanceTween(uint32_t index, float dt);
    void AdvanceSequence(uint32_t index, float dt);
    bool SequencePass(uint32_t index, float from, float to, bool forward, bool entering);
    void RewindSequence(uint32_t index);
    void GotoChild(uint32_t index, float localTime);
    void ApplyAt(uint32_t index, int loop, float position);
    void Evaluate(detail::TweenNode& n, int loop, float eased);
    void ApplyValue(detail::TweenNode& n, float position);

    // Ending.
    void Finish(uint32_t index);
    void CompleteNode(uint32_t index);
    // Settings shared by position and rotation shakes; waypoints come from a per-tween seed.
    void SetUpShake(detail::TweenNode& n, float duration, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut);
    void KillNode(uint32_t index, bool complete);
    void MarkDead(uint32_t index, bool withCallbacks);
    void Release(uint32_t index);
    void Flush();
    bool Alive(uint32_t index, uint32_t generation) const;
    // Live nodes per hash of their target: every destroyed object asks to kill its tweens, and
    // nearly all have none, so a zero count answers without walking the slots.
    static size_t TargetBucket(const void* target);
    void CountTarget(const void* target, int delta);

    std::vector<std::unique_ptr<detail::TweenNode[]>> blocks_;
    size_t slots_ = 0;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> pendingRelease_;
    // A top-level tween in creation order; node is its slot (slots never move).
    struct Entry {
        detail::TweenNode* node;
        uint32_t generation;
        uint32_t index;
    };
    std::vector<Entry> active_;
    std::vector<uint32_t> targetCounts_;
    std::vector<std::vector<detail::Step>> spareSteps_;
    int live_ = 0;
    int busy_ = 0;
    bool updating_ = false;
    bool activeStale_ = false; // an entry of active_ died or was nested since the last compaction
    uint32_t registryId_ = 0;
    Random random_;

    struct BusyScope;
};

} // namespace eng
