#pragma once
// Internal to the tween module: the slot a tween or sequence lives in, and the access point the
// handles go through. Not for use outside platform/tween.
#include "platform/tween/TweenManager.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <variant>

namespace eng::detail {

inline constexpr uint32_t kNoNode = std::numeric_limits<uint32_t>::max();
// Tolerance for "this time has been reached", so that sums of frame times that miss a boundary by
// rounding still land on it.
inline constexpr float kTimeEpsilon = 1e-5f;

enum class NodeState : uint8_t { Free, Live, Dead };

// One entry of a sequence's timeline: a nested tween or a callback.
struct Step {
    float time = 0;
    float length = 0; // the nested tween's delay plus all its loops
    uint32_t child = kNoNode;
    uint32_t childGeneration = 0;
    // Where the nested tween stands within the current pass: 0 at its start (or not reached),
    // 1 in between, 2 at its end.
    uint8_t phase = 0;
    TweenCallback callback;
};

// A node's setter and getter, of the type its valueKind names (alternative valueKind + 1).
using AnySetter = std::variant<std::monostate, TweenSetter<float>, TweenSetter<Vector2>, TweenSetter<Vector3>,
                               TweenSetter<Vector4>, TweenSetter<Color>, TweenSetter<Quaternion>>;
using AnyGetter = std::variant<std::monostate, TweenGetter<float>, TweenGetter<Vector2>, TweenGetter<Vector3>,
                               TweenGetter<Vector4>, TweenGetter<Color>, TweenGetter<Quaternion>>;

template <class S>
struct SetterValue;
template <class T>
struct SetterValue<std::function<void(const T&)>> {
    using type = T;
};

// Aligned so that the first cache line holds everything a running float tween reads and writes
// in a frame, its setter included (a frame touches one line per such tween); the rest is read at
// start, at the end, by other value types and by rarer kinds.
struct alignas(64) TweenNode {
    // Per frame. A node is live exactly while its generation matches the one its handles and
    // active entries hold (killing bumps it).
    uint32_t generation = 1;
    bool ignoreTimeScale = false;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    // Set once a link or an update callback was given (never cleared until reuse): without them a
    // frame need not look at either.
    bool mayHaveLink : 1 = false;
    bool mayHaveOnUpdate : 1 = false;
    // See IsPlain; kept up to date by whatever changes one of its terms after start.
    bool plain : 1 = false;
    float position = 0;       // time within the current loop
    float activeDuration = 0; // seconds of one loop, fixed at start
    float startX = 0;         // start.v[0] and end.v[0], for float tweens
    float endX = 0;
    AnySetter setter;

    // Line 1: what a frame of other value types reads, with the values resolved at start (Euler
    // tweens keep quaternions in start/end, or the start angles and the offset when relative).
    // Reuse rewrites lines 0 to 2 but start/end: they are written at start before anything reads
    // them. The members past line 2 are cleared on release (callbacks, steps) or always written
    // before they are read (values as given, the settings of rarer kinds).
    NodeState state = NodeState::Free;
    NodeKind kind = NodeKind::Value;
    PackedKind valueKind = PackedKind::Float;
    bool paused = false;
    bool started = false;
    uint32_t parent = kNoNode;
    int completedLoops = 0;
    Packed start;
    Packed end;

    // Settings.
    float delay = 0;
    float duration = 0; // seconds, or units per second when speed-based
    int loops = 1;      // -1: forever
    bool relative = false;
    bool speedBased = false;
    bool hasFrom = false;
    const void* target = nullptr;

    // Progress.
    bool touched = false; // updated at least once: settings and timeline are locked
    bool iterationFresh = false; // a sequence pass has not yet run in this loop
    float delayElapsed = 0;
    float nestedLength = 0; // within a sequence: delay plus all loops

    // Sequences.
    float timelineEnd = 0;
    float lastPlaced = 0;

    AnyGetter getter;
    TweenCallback onUpdate;
    std::function<bool()> link;

    // Values as given.
    Packed from;
    Packed endInput;
    float jumpPower = 0;
    int jumpCount = 1;
    Vector3 shakeStrength;
    float shakeRandomness = 0;
    int shakeVibrato = 10;
    int shakeSegments = 2;
    bool shakeFadeOut = true;
    uint64_t shakeSeed = 0;

    TweenCallback onStart;
    TweenCallback onComplete;
    TweenCallback onKill;

    // Sequences.
    std::vector<Step> steps;

    // Makes a released (or never used) node a fresh one of the given generation. Every member
    // above getter but start/end gets its default; see line 1 for why the rest is left alone.
    void Renew(uint32_t newGeneration) {
        generation = newGeneration;
        ignoreTimeScale = false;
        ease = kDefaultEase;
        loopType = LoopType::Restart;
        mayHaveLink = false;
        mayHaveOnUpdate = false;
        plain = false;
        position = 0;
        activeDuration = 0;
        startX = 0;
        endX = 0;
        state = NodeState::Live;
        kind = NodeKind::Value;
        valueKind = PackedKind::Float;
        paused = false;
        started = false;
        parent = kNoNode;
        completedLoops = 0;
        delay = 0;
        duration = 0;
        loops = 1;
        relative = false;
        speedBased = false;
        hasFrom = false;
        target = nullptr;
        touched = false;
        iterationFresh = false;
        delayElapsed = 0;
        nestedLength = 0;
        timelineEnd = 0;
        lastPlaced = 0;
    }
};

// A started top-level value tween (not a Quaternion) of a duration above 0, not paused and without
// a link: a frame inside its loop only moves its time and writes its value.
inline bool IsPlain(const TweenNode& n) {
    return n.started && !n.paused && n.kind == NodeKind::Value && n.valueKind != PackedKind::Quaternion &&
           n.parent == kNoNode && !n.mayHaveLink && n.activeDuration > kTimeEpsilon;
}

// The handles' way into their manager.
struct TweenAccess {
    static TweenManager* Manager(const TweenId& id);
    static TweenNode* Find(const TweenId& id);
    static TweenManager* ManagerOf(const TweenId& id, TweenNode** node);

    // For a nested tween: whether its sequence is playing.
    static bool ParentPlaying(const TweenId& id);
    static void Kill(const TweenId& id, bool complete);
    static void SetTarget(const TweenId& id, const void* target);
    static void SetFrom(const TweenId& id, const Packed& value, PackedKind kind);
    static void Place(const TweenId& sequence, const TweenId& tween, int mode, float time);
    static void PlaceCallback(const TweenId& sequence, float time, TweenCallback callback, bool atEnd);
    static void PrependInterval(const TweenId& sequence, float seconds);
    static void AppendInterval(const TweenId& sequence, float seconds);
};

} // namespace eng::detail
