#pragma once
// Internal to the tween module: the slot a tween or sequence lives in, and the access point the
// handles go through. Not for use outside platform/tween.
#include "platform/tween/TweenManager.h"

#include <cstdint>
#include <limits>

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

struct TweenNode {
    uint32_t generation = 1;
    NodeState state = NodeState::Free;
    NodeKind kind = NodeKind::Value;
    PackedKind valueKind = PackedKind::Float;
    uint32_t parent = kNoNode;

    // Settings.
    float delay = 0;
    float duration = 0; // seconds, or units per second when speed-based
    int loops = 1;      // -1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool relative = false;
    bool speedBased = false;
    bool hasFrom = false;
    bool ignoreTimeScale = false;
    bool paused = false;
    const void* target = nullptr;

    // Progress.
    bool touched = false; // updated at least once: settings and timeline are locked
    bool started = false;
    bool iterationFresh = false; // a sequence pass has not yet run in this loop
    float delayElapsed = 0;
    float position = 0; // time within the current loop
    int completedLoops = 0;
    float activeDuration = 0; // seconds of one loop, fixed at start
    float nestedLength = 0;   // within a sequence: delay plus all loops

    // Values resolved at start. Euler tweens keep quaternions in start/end, or the start angles and
    // the offset when relative. With what the frame update reads, they come first: the rest of the
    // node is read only at start, end and for rarer kinds.
    Packed start;
    Packed end;
    AnyAccessor accessor;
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
    float timelineEnd = 0;
    float lastPlaced = 0;
};

// The handles' way into their manager.
struct TweenAccess {
    static TweenManager* Manager(const TweenId& id);
    static TweenNode* Find(const TweenId& id);
    static TweenManager* ManagerOf(const TweenId& id, TweenNode** node);

    // For a nested tween: whether its sequence is playing.
    static bool ParentPlaying(const TweenId& id);
    static void Kill(const TweenId& id, bool complete);
    static void SetFrom(const TweenId& id, const Packed& value, PackedKind kind);
    static void Place(const TweenId& sequence, const TweenId& tween, int mode, float time);
    static void PlaceCallback(const TweenId& sequence, float time, TweenCallback callback, bool atEnd);
    static void PrependInterval(const TweenId& sequence, float seconds);
    static void AppendInterval(const TweenId& sequence, float seconds);
};

} // namespace eng::detail
