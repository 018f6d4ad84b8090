#pragma once
// Handles to tweens and sequences. A handle is a small value (slot index, generation, manager id)
// that components keep in fields; the tween itself lives in its TweenManager. Once the tween has
// completed, been killed or its slot recycled, the handle is inactive and every operation on it is a
// no-op; a default handle is inactive. A handle also goes inactive when its manager is destroyed.
//
// Settings (SetDelay, SetLoops, SetEase, SetRelative, SetSpeedBased, From, SetUpdate) are read when
// the tween starts, so they belong right after creation. A tween starts at the first manager update
// after it was created, once its delay has run out; that is when its start value is read.
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <type_traits>

namespace eng {

class TweenManager;
class Tween;
class Sequence;

// Restart: each loop starts again from the start value. Yoyo: every second loop plays backwards.
// Incremental: each loop continues from where the previous one ended (the change is added again);
// for absolute rotations, shakes and sequences it behaves as Restart.
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(const T&)>;
using TweenCallback = std::function<void()>;

namespace detail {

struct TweenId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 never names a live tween
    uint32_t manager = 0;    // registry slot and generation of the owning manager
    friend bool operator==(const TweenId&, const TweenId&) = default;
};

// Value types a tween can animate, packed as four floats inside the manager.
template <class T>
inline constexpr bool kTweenable = std::is_same_v<T, float> || std::is_same_v<T, Vector2> ||
                                   std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
                                   std::is_same_v<T, Color> || std::is_same_v<T, Quaternion>;

struct Packed {
    float v[4] = {0, 0, 0, 0};
};
enum class PackedKind : uint8_t { Float, Vector2, Vector3, Vector4, Color, Quaternion };

template <class T>
Packed Pack(const T& value);
template <class T>
T Unpack(const Packed& p);
template <class T>
constexpr PackedKind KindOf();

// Operations shared by tweens and sequences; Self is the handle type returned for chaining.
template <class Self>
class TweenControls {
public:
    // True until the tween completes or is killed (nested tweens: while their sequence lives).
    bool IsActive() const;
    // Active and not paused (a nested tween follows its sequence).
    bool IsPlaying() const;
    // Removes the tween. With complete, it first jumps to its end values and fires OnComplete.
    // OnKill fires in both cases.
    void Kill(bool complete = false);
    // Same as Kill(true).
    void Complete();
    void Pause();
    void Play();

    // Seconds before the first loop starts (not repeated per loop). Negative counts as 0.
    Self& SetDelay(float seconds);
    // loops: 1 plays once, -1 (or any negative) repeats forever, 0 counts as 1.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // ignoreTimeScale: advance by the unscaled frame time (keeps running while the time scale is 0).
    Self& SetUpdate(bool ignoreTimeScale);
    // Identity used by TweenManager::Kill(target); never dereferenced.
    Self& SetTarget(const void* target);
    // A predicate checked before every step; once it reports false the tween is killed (OnKill
    // fires, OnComplete does not). Shortcuts on weak references install one.
    Self& SetLink(std::function<bool()> isAlive);
    Self& OnStart(TweenCallback callback);
    Self& OnUpdate(TweenCallback callback);
    Self& OnComplete(TweenCallback callback);
    Self& OnKill(TweenCallback callback);

    // Seconds of one loop (for speed-based tweens known only once started); 0 when inactive.
    float Duration() const;
    // Whole loops finished so far.
    int CompletedLoops() const;
    const void* Target() const;

    const TweenId& id() const { return id_; }
    friend bool operator==(const TweenControls& a, const TweenControls& b) { return a.id_ == b.id_; }

protected:
    TweenControls() = default;
    explicit TweenControls(const TweenId& id) : id_(id) {}
    Self& self() { return static_cast<Self&>(*this); }
    TweenId id_;
};

} // namespace detail

// A tween of one value, a delayed call, or (after conversion) a sequence.
class Tween : public detail::TweenControls<Tween> {
public:
    Tween() = default;
    explicit Tween(const detail::TweenId& id) : TweenControls(id) {}

    Tween& SetEase(Ease ease);
    // The end given at creation becomes an offset from the start value read when the tween starts.
    // Euler rotations add the offset to the start angles, so a relative 360 turns once around.
    Tween& SetRelative(bool relative = true);
    // The duration given at creation becomes a speed in units per second (degrees per second for
    // rotations); the duration is the distance divided by that speed, computed at start. A speed
    // of 0 or less finishes at once. Ignored for nested tweens, shakes and delayed calls.
    Tween& SetSpeedBased(bool speedBased = true);
    // Starts from value instead of the current one, and writes value at once so that a delayed
    // tween shows it while it waits. Euler rotation tweens take Euler angles (Vector3).
    template <class T>
    Tween& From(const T& value) {
        static_assert(detail::kTweenable<T> || std::is_arithmetic_v<T>, "not a tweenable value type");
        if constexpr (std::is_arithmetic_v<T>) {
            return FromPacked(detail::Pack(static_cast<float>(value)), detail::PackedKind::Float);
        } else {
            return FromPacked(detail::Pack(value), detail::KindOf<T>());
        }
    }

private:
    Tween& FromPacked(const detail::Packed& value, detail::PackedKind kind);
};

// A timeline of tweens and callbacks. Build it right after creation: once it has been updated
// it is locked and further Append/Insert calls are ignored (with a warning). Nested tweens belong
// to the sequence; the manager no longer updates them on their own, and killing one (by handle or
// by target) only removes it from the timeline.
class Sequence : public detail::TweenControls<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(const detail::TweenId& id) : TweenControls(id) {}
    operator Tween() const { return Tween(id_); }

    // Places tween at the end of the timeline.
    Sequence& Append(Tween tween);
    // Places tween at the start time of the last tween appended, joined or inserted.
    Sequence& Join(Tween tween);
    Sequence& Insert(float time, Tween tween);
    Sequence& AppendInterval(float seconds);
    // Moves everything already placed later by seconds.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float time, TweenCallback callback);
};

namespace detail {

template <class T>
Packed Pack(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        return {{value, 0, 0, 0}};
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return {{value.x, value.y, 0, 0}};
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return {{value.x, value.y, value.z, 0}};
    } else if constexpr (std::is_same_v<T, Vector4> || std::is_same_v<T, Quaternion>) {
        return {{value.x, value.y, value.z, value.w}};
    } else {
        static_assert(std::is_same_v<T, Color>);
        return {{value.r, value.g, value.b, value.a}};
    }
}

template <class T>
T Unpack(const Packed& p) {
    if constexpr (std::is_same_v<T, float>) {
        return p.v[0];
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return {p.v[0], p.v[1]};
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return {p.v[0], p.v[1], p.v[2]};
    } else {
        return {p.v[0], p.v[1], p.v[2], p.v[3]};
    }
}

template <class T>
constexpr PackedKind KindOf() {
    if constexpr (std::is_same_v<T, float>) return PackedKind::Float;
    else if constexpr (std::is_same_v<T, Vector2>) return PackedKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>) return PackedKind::Vector3;
    else if constexpr (std::is_same_v<T, Vector4>) return PackedKind::Vector4;
    else if constexpr (std::is_same_v<T, Color>) return PackedKind::Color;
    else return PackedKind::Quaternion;
}

extern template class TweenControls<Tween>;
extern template class TweenControls<Sequence>;

} // namespace detail
} // namespace eng
