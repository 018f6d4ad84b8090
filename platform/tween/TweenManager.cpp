/*
 * Keeps tweens in fixed blocks of reusable slots and moves them forward once per frame, writing
 * interpolated values through the setters bound at creation. Update walks the active list; a
 * top-level tween waits out its delay, has its start and end values settled by StartNode, and is
 * then evaluated until Finish fires its completion callback and marks it dead. Nested tweens are
 * skipped by that walk and placed by their sequence's playhead instead. Handles carry a slot
 * index, a generation and a manager id, so a stale one fails its lookup. User callbacks may kill
 * or create tweens midway, so generations are rechecked after them, and dead slots are released
 * only when the outermost BusyScope closes.
 */
#include "platform/tween/TweenManager.h"

#include "platform/services/Log.h"
#include "platform/tween/TweenNode.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace eng {

using detail::kNoNode;
using detail::kTimeEpsilon;
using detail::NodeKind;
using detail::NodeState;
using detail::Packed;
using detail::PackedKind;
using detail::SetterValue;
using detail::Step;
using detail::TweenId;
using detail::TweenNode;

namespace {

// Blocks are allocated separately and never move, so a TweenNode reference stays valid when a
// callback makes the storage grow. Index 130 is block 2, position 2.
constexpr size_t kBlockSize = 64;
// Must be a power of two, because TargetBucket masks with this value minus one.
constexpr size_t kTargetBuckets = 1024;
// Only a starting capacity; a sequence with more steps lets its vector grow.
constexpr size_t kSequenceSteps = 16;

// Managers are found through a registry so that a handle which outlives its manager reads as
// inactive instead of touching freed memory. An id packs (slot + 1) and a 16-bit generation.
struct RegistryEntry {
    // Null marks the entry as free for the next Register, while the generation stays so that old
    // ids can still be told apart.
    TweenManager* manager = nullptr;
    uint16_t generation = 0;
};

// Built on first use, so a manager with static storage can register whatever the initialisation
// order. It is complete before that manager's constructor ends, and so is destroyed after the
// manager at exit.
std::vector<RegistryEntry>& Registry() {
    static std::vector<RegistryEntry> entries;
    return entries;
}

// Takes the lowest free entry and bumps its generation, so ids from an earlier manager in that
// entry no longer resolve. The first manager gets slot 0 and generation 1, giving the id
// 0x00010001. Storing slot + 1 leaves id 0 free to mean no manager.
uint32_t Register(TweenManager* manager) {
    auto& entries = Registry();
    size_t slot = 0;
    while (slot < entries.size() && entries[slot].manager) ++slot;
    if (slot == entries.size()) {
        // Slot + 1 has to fit the id's upper 16 bits: slot 0xFFFE gives 0xFFFF, and one more would
        // be cut off by the conversion to 32 bits.
        if (slot >= 0xFFFF) throw std::length_error("too many live tween managers");
        entries.emplace_back();
    }
    RegistryEntry& e = entries[slot];
    e.manager = manager;
    // After 65535 the count wraps and skips 0, so a registered manager never has generation 0.
    if (++e.generation == 0) e.generation = 1;
    return static_cast<uint32_t>((slot + 1) << 16) | e.generation;
}

void Unregister(uint32_t id) {
    auto& entries = Registry();
    const size_t slot = (id >> 16) - 1;
    if (slot < entries.size()) entries[slot].manager = nullptr;
}

// Returns null for id 0, for a slot outside the registry, for a generation that has moved on, and
// for a manager that has unregistered, since its entry then holds null.
TweenManager* Resolve(uint32_t id) {
    if (id == 0) return nullptr;
    auto& entries = Registry();
    const size_t slot = (id >> 16) - 1;
    if (slot >= entries.size()) return nullptr;
    const RegistryEntry& e = entries[slot];
    return e.generation == (id & 0xFFFF) ? e.manager : nullptr;
}

// Not owned. The destructor clears it when the current manager goes away.
TweenManager* g_current = nullptr;

// The SplitMix64 mixing step. Inputs that differ in a few bits give unrelated results, which
// ShakeWaypoint needs because neighbouring waypoints share the same seed.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The tolerance absorbs rounding in summed frame times, so a tween that lands a hair short of its
// end finishes now and not one frame later.
bool Reached(float time, float mark) { return time >= mark - kTimeEpsilon; }

template <class T>
void Bind(TweenNode& n, TweenGetter<T> getter, TweenSetter<T> setter) {
    // The alternative is named by type, so getter and setter hold the same T. The node's kind and
    // valueKind must agree with that T, because Evaluate picks the setter's type from them and
    // std::get throws on a mismatch.
    n.getter.emplace<TweenGetter<T>>(std::move(getter));
    n.setter.emplace<TweenSetter<T>>(std::move(setter));
}

// NaN fails the comparison and becomes 0 too.
float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }

// EaseValue with the cheapest curves (the default among them) inline.
inline float EaseInline(Ease ease, float t) {
    if (ease == Ease::Linear) return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN to 0, as EaseValue
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // These shortcuts must agree with EaseValue, since one tween goes through both: here on its
    // plain frames, and through ApplyAt on the frame that ends a loop. A difference would show as
    // a jump. OutQuad at 0.5 gives 0.5 * 1.5 = 0.75.
    switch (ease) {
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    default: return EaseValue(ease, t);
    }
}

// The default covers Vector4 and Color. Quaternions would land there too, but StartNode measures
// them by angle and does not ask for a count.
int ComponentCount(PackedKind kind) {
    switch (kind) {
    case PackedKind::Float: return 1;
    case PackedKind::Vector2: return 2;
    case PackedKind::Vector3: return 3;
    default: return 4;
    }
}

// Straight-line length over the used components only, from which StartNode derives speed-based
// durations: (0, 0) to (3, 4) gives 5.
float Distance(const Packed& a, const Packed& b, int components) {
    float sum = 0;
    for (int i = 0; i < components; ++i) sum += (b.v[i] - a.v[i]) * (b.v[i] - a.v[i]);
    return std::sqrt(sum);
}

Quaternion ShortestTo(const Quaternion& from, const Quaternion& to) {
    // q and -q are the same rotation; picking the one on from's side makes slerp take the shorter way.
    return Quaternion::Dot(from, to) < 0.0f ? Quaternion(-to.x, -to.y, -to.z, -to.w) : to;
}

// Offset of a shake at eased progress p in [0, 1]. The shake visits segments + 1 waypoints: rest,
// then alternating directions, then rest again. Each waypoint's direction comes from a hash of the
// tween's seed and the waypoint number, so nothing is stored and a seed replays exactly.
Vector3 ShakeWaypoint(const TweenNode& n, int k) {
    const int segments = n.shakeSegments;
    // Both ends are at rest, so a shake begins and finishes exactly on the start value.
    if (k <= 0 || k >= segments) return Vector3::zero();
    const float sign = (k % 2 == 1) ? 1.0f : -1.0f;
    // Fading falls in a straight line over the waypoints: with 10 segments, waypoint 1 has
    // amplitude 0.9 and waypoint 9 has 0.1.
    const float amplitude = n.shakeFadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(segments) : 1.0f;
    // With no randomness this diagonal is used as it is, so all three axes swing together, each by
    // its full strength.
    Vector3 dir{1, 1, 1};
    if (n.shakeRandomness > 0.0f) {
        const uint64_t h = SplitMix(n.shakeSeed ^ (static_cast<uint64_t>(k) * 0xD1B54A32D192ED03ull));
        // The top 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly. The
        // next line uses bits 16 to 39, so the two numbers share no bits of the hash.
        const float a = static_cast<float>(h >> 40) / 16777216.0f;
        const float b = static_cast<float>((h >> 16) & 0xFFFFFF) / 16777216.0f;
        const float theta = a * std::min(n.shakeRandomness, 180.0f) * Mathf::Deg2Rad;
        const float phi = b * 2.0f * Mathf::PI;
        // Tilt the diagonal (1,1,1) by theta towards a direction phi around it.
        const Vector3 u = Vector3(1, 1, 1) / std::sqrt(3.0f);
        // p1 and p2 are unit vectors at right angles to u and to each other, which keeps d at unit
        // length for whatever theta and phi come out.
        const Vector3 p1 = Vector3(1, -1, 0) / std::sqrt(2.0f);
        const Vector3 p2 = Vector3(1, 1, -2) / std::sqrt(6.0f);
        const Vector3 d = u * std::cos(theta) + (p1 * std::cos(phi) + p2 * std::sin(phi)) * std::sin(theta);
        // Undoes the normalising, so that theta 0 gives (1, 1, 1) again. A tilted direction can
        // then have a component as large as 1.73, and the clamp below keeps each axis within its
        // strength.
        dir = d * std::sqrt(3.0f);
        for (int i = 0; i < 3; ++i) dir[i] = Mathf::Clamp(dir[i], -1.0f, 1.0f);
    }
    return Vector3::Scale(dir * (sign * amplitude), n.shakeStrength);
}

// Finds the segment that p falls in and blends between its two waypoints. With 10 segments, p =
// 0.25 gives x = 2.5, so k = 2 and f = 0.5: halfway from waypoint 2 to waypoint 3.
Vector3 ShakeOffset(const TweenNode& n, float p) {
    const int segments = n.shakeSegments;
    const float x = Mathf::Clamp01(p) * static_cast<float>(segments);
    // At p = 1, x equals segments; the cap stays in the last segment with f = 1, which lands on
    // the closing rest waypoint.
    const int k = std::min(static_cast<int>(x), segments - 1);
    float f = x - static_cast<float>(k);
    f = f * f * (3.0f - 2.0f * f); // ease between waypoints so the motion has no corners
    const Vector3 a = ShakeWaypoint(n, k);
    const Vector3 b = ShakeWaypoint(n, k + 1);
    return a + (b - a) * f;
}

} // namespace

// Keeps freed slots out of reuse until the outermost operation returns: a callback may be running
// from the slot being killed.
struct TweenManager::BusyScope {
    // Scopes nest: a Kill made from a callback inside Update raises the count to 2, and only the
    // end of Update's own scope brings it to 0 and flushes.
    explicit BusyScope(TweenManager& m) : manager(m) { ++manager.busy_; }
    ~BusyScope() {
        // Runs during exception unwinding as well, so slots killed before a throw are still
        // released.
        if (--manager.busy_ == 0) manager.Flush();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    TweenManager& manager;
};

// Runs one of a node's callbacks. The callback is moved out while it runs so that it survives
// being replaced or its node being killed from inside; it is put back afterwards if still wanted.
static void Fire(TweenNode& n, TweenCallback TweenNode::*member) {
    if (!(n.*member)) return;
    struct Restore {
        TweenNode& node;
        TweenCallback TweenNode::*member;
        TweenCallback callback;
        uint32_t generation;
        // A destructor, so the callback is put back even when it throws. If the node was killed
        // meanwhile its generation has changed, and if a new callback was assigned the member is
        // no longer empty; in both cases the old one is dropped.
        ~Restore() {
            if (node.generation == generation && !(node.*member)) node.*member = std::move(callback);
        }
    } restore{n, member, std::move(n.*member), n.generation};
    // A moved-from callable is not sure to be empty, and the restore check depends on it being so.
    // While it is empty, firing the same event again from inside the callback does nothing.
    n.*member = nullptr;
    restore.callback();
}

// ---- Construction and storage ----

TweenManager::TweenManager() : targetCounts_(kTargetBuckets, 0), registryId_(Register(this)) { Grow(kBlockSize); }

size_t TweenManager::TargetBucket(const void* target) {
    // Objects are at least 16-byte aligned; the bits above that spread them over the buckets.
    const auto v = reinterpret_cast<uintptr_t>(target);
    // Address 0x10000 gives 0x1000 ^ 0x4 = 0x1004, which the mask turns into bucket 4. Different
    // targets can share a bucket, so a count above zero only means that a match is possible.
    return static_cast<size_t>((v >> 4) ^ (v >> 14)) & (kTargetBuckets - 1);
}

// Keeps the number of live tweens per bucket, so that Kill and IsTweening can answer without a
// scan when it is zero. Each +1 from SetTarget needs its -1, given by a later SetTarget or by
// MarkDead; null targets are not counted.
void TweenManager::CountTarget(const void* target, int delta) {
    if (!target) return;
    uint32_t& c = targetCounts_[TargetBucket(target)];
    c = static_cast<uint32_t>(static_cast<int64_t>(c) + delta);
}

TweenManager::~TweenManager() {
    // Done before the members are destroyed, so a handle used by the destructor of some captured
    // object already reads as inactive. Tweens still live are dropped without their onKill.
    Unregister(registryId_);
    if (g_current == this) g_current = nullptr;
}

TweenManager& TweenManager::Current() {
    if (!g_current) throw std::logic_error("no current TweenManager");
    return *g_current;
}
TweenManager* TweenManager::CurrentOrNull() { return g_current; }
void TweenManager::SetCurrent(TweenManager* manager) { g_current = manager; }

// Adds whole blocks, so the request is rounded up: asking for 65 slots adds 128.
void TweenManager::Grow(size_t slots) {
    const size_t blocks = (slots + kBlockSize - 1) / kBlockSize;
    const size_t first = slots_;
    for (size_t b = 0; b < blocks; ++b) blocks_.push_back(std::make_unique<TweenNode[]>(kBlockSize));
    slots_ += blocks * kBlockSize;
    // Sized for all slots at once. A slot can be in the free list or the pending list only once,
    // so MarkDead and Release can push there without allocating.
    free_.reserve(slots_);
    pendingRelease_.reserve(slots_);
    active_.reserve(slots_);
    // Lowest index on top, so slots fill in order.
    for (size_t i = slots_; i-- > first;) free_.push_back(static_cast<uint32_t>(i));
}

// Only ever grows, and negative counts are taken as 0. With 64 slots, asking for 200 tweens and 50
// sequences needs 186 more, which becomes three blocks and 256 slots in all.
void TweenManager::SetCapacity(int tweens, int sequences) {
    const size_t wanted = static_cast<size_t>(std::max(0, tweens)) + static_cast<size_t>(std::max(0, sequences));
    if (wanted > slots_) Grow(wanted - slots_);
    // Step lists for that many sequences, made now: a slot's first use as a sequence takes one
    // instead of allocating during play.
    const size_t spares = static_cast<size_t>(std::max(0, sequences));
    spareSteps_.reserve(spares);
    while (spareSteps_.size() < spares) {
        spareSteps_.emplace_back();
        spareSteps_.back().reserve(kSequenceSteps);
    }
}

int TweenManager::Capacity() const { return static_cast<int>(slots_); }
int TweenManager::TotalActive() const { return live_; }
void TweenManager::SetSeed(uint64_t seed) { random_.Seed(seed); }

TweenNode& TweenManager::Node(uint32_t index) { return blocks_[index / kBlockSize][index % kBlockSize]; }
const TweenNode& TweenManager::Node(uint32_t index) const { return blocks_[index / kBlockSize][index % kBlockSize]; }

// The generation tells the caller's tween from a later one in the same slot, and the state rules
// out dead and free slots. The index is not range-checked, so it has to come from this manager's
// own lists.
bool TweenManager::Alive(uint32_t index, uint32_t generation) const {
    const TweenNode& n = Node(index);
    return n.state == NodeState::Live && n.generation == generation;
}

TweenId TweenManager::IdOf(uint32_t index) const { return TweenId{index, Node(index).generation, registryId_}; }

// Lookup for ids held by callers, so unlike Alive it also checks the manager and the range.
// Generation 0 belongs to an empty id and is never given to a tween, as MarkDead skips it.
TweenNode* TweenManager::Find(const TweenId& id) {
    if (id.manager != registryId_ || id.generation == 0 || id.index >= slots_) return nullptr;
    TweenNode& n = Node(id.index);
    return n.state == NodeState::Live && n.generation == id.generation ? &n : nullptr;
}
const TweenNode* TweenManager::Find(const TweenId& id) const {
    return const_cast<TweenManager*>(this)->Find(id);
}

// Takes a slot off the free stack and enters it in the active list, so the next Update finds it.
// Nothing is read from the target yet; that waits for StartNode.
uint32_t TweenManager::Allocate() {
    // The active list may be compacted only when nothing is walking it.
    const auto compact = [this] {
        // The walks in Update and KillAll go by index up to a fixed count, and erasing entries
        // would shift others past them.
        if (busy_ > 0) return;
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [this](const Entry& e) { return !Alive(e.index, e.generation); }),
                      active_.end());
    };
    // Tweens killed in the current operation are not on the free list yet, so a callback that
    // kills and then creates can cause growth. 64 slots grow by 64, 256 slots by 128.
    if (free_.empty()) {
        Grow(std::max(kBlockSize, slots_ / 2));
        Log::Warn("tween storage full; grown to " + std::to_string(slots_) + " slots");
    }
    const uint32_t index = free_.back();
    free_.pop_back();
    TweenNode& n = Node(index);
    // Carried over unchanged: MarkDead already moved it past the handles of the slot's last tween.
    const uint32_t generation = n.generation;
    // Release left no callbacks, setter, getter or steps behind; the rest is reset in place
    // rather than the whole node rebuilt, which would write every one of its cache lines.
    n.Renew(generation);
    ++live_;
    // Dead entries are dropped before the vector has to reallocate. If a walk is under way it
    // grows instead, which the walks tolerate because they copy each entry by index.
    if (active_.size() == active_.capacity()) compact();
    active_.push_back({&n, generation, index});
    return index;
}

// ---- Creation ----

Tween TweenManager::CreateValue(detail::AnyAccessor accessor, const Packed& end, float duration) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Value;
    // Index 0 is the empty alternative, and those after it must follow the order of PackedKind:
    // index 1 becomes kind 0.
    n.valueKind = static_cast<PackedKind>(accessor.index() - 1);
    std::visit(
        [&n](auto& a) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) {
                using T = typename SetterValue<decltype(a.set)>::type;
                Bind<T>(n, std::move(a.get), std::move(a.set));
            }
        },
        accessor);
    // Stored as given. A relative end is added to the start value only when the tween starts, so
    // changes made to the target during the delay are taken into account.
    n.endInput = end;
    n.duration = duration;
    return Tween(IdOf(index));
}

Tween TweenManager::ToEuler(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter,
                            const Vector3& endDegrees, float duration) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Euler;
    // Describes the angles in endInput, not the accessors, which work on quaternions.
    n.valueKind = PackedKind::Vector3;
    Bind<Quaternion>(n, std::move(getter), std::move(setter));
    n.endInput = detail::Pack(endDegrees);
    n.duration = duration;
    return Tween(IdOf(index));
}

Tween TweenManager::Jump(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, const Vector3& end, float power,
                         int numJumps, float duration) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Jump;
    n.valueKind = PackedKind::Vector3;
    Bind<Vector3>(n, std::move(getter), std::move(setter));
    n.endInput = detail::Pack(end);
    n.duration = duration;
    n.jumpPower = power;
    // A count below 1 becomes 1, so the move has at least one arc.
    n.jumpCount = std::max(1, numJumps);
    return Tween(IdOf(index));
}

void TweenManager::SetUpShake(TweenNode& n, float duration, const Vector3& strength, int vibrato, float randomness,
                              bool fadeOut) {
    n.duration = duration;
    // Linear keeps the waypoints evenly spaced in time; ShakeOffset does its own smoothing between
    // them.
    n.ease = Ease::Linear;
    n.shakeStrength = strength;
    n.shakeVibrato = std::max(1, vibrato);
    n.shakeRandomness = Mathf::Clamp(randomness, 0.0f, 180.0f);
    n.shakeFadeOut = fadeOut;
    // Drawn at creation, so with the same seed and the same order of creation the shakes come out
    // the same.
    n.shakeSeed = random_.generator()();
}

Tween TweenManager::Shake(TweenGetter<Vector3> getter, TweenSetter<Vector3> setter, float duration,
                          const Vector3& strength, int vibrato, float randomness, bool fadeOut) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Shake;
    n.valueKind = PackedKind::Vector3;
    Bind<Vector3>(n, std::move(getter), std::move(setter));
    SetUpShake(n, duration, strength, vibrato, randomness, fadeOut);
    return Tween(IdOf(index));
}

Tween TweenManager::ShakeRotation(TweenGetter<Quaternion> getter, TweenSetter<Quaternion> setter, float duration,
                                  const Vector3& strengthDegrees, int vibrato, float randomness, bool fadeOut) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::ShakeRotation;
    n.valueKind = PackedKind::Quaternion;
    Bind<Quaternion>(n, std::move(getter), std::move(setter));
    SetUpShake(n, duration, strengthDegrees, vibrato, randomness, fadeOut);
    return Tween(IdOf(index));
}

Sequence TweenManager::CreateSequence() {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Sequence;
    // Room for a usual sequence at once; the node keeps it when reused, so later ones grow nothing.
    if (n.steps.capacity() < kSequenceSteps) {
        if (!spareSteps_.empty()) {
            // The swap leaves the node's smaller buffer in the spare list, and the pop then
            // discards it.
            n.steps.swap(spareSteps_.back());
            spareSteps_.pop_back();
        } else {
            n.steps.reserve(kSequenceSteps);
        }
    }
    return Sequence(IdOf(index));
}

// A tween with no value and no duration: the delay is the wait, and the callback is held as
// onComplete. Finish fires it at top level, SequencePass when it is nested. A negative delay
// counts as 0 and fires on the next update.
Tween TweenManager::DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale) {
    const uint32_t index = Allocate();
    TweenNode& n = Node(index);
    n.kind = NodeKind::Call;
    n.delay = NonNegative(delay);
    n.ignoreTimeScale = ignoreTimeScale;
    n.onComplete = std::move(callback);
    return Tween(IdOf(index));
}

// ---- Frame update ----

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    // A nested update would advance tweens twice in a frame, and its clean-up could erase entries
    // while the outer walk still counts on them.
    if (updating_) {
        Log::Warn("TweenManager::Update called from inside a tween callback; ignored");
        return;
    }
    BusyScope busy(*this);
    updating_ = true;
    const size_t count = active_.size(); // tweens created by callbacks wait for the next update
    // Entries below count stay as they are during the walk (compaction waits for it), so the one
    // at i is the tween being advanced when a callback throws.
    size_t i = 0;
    const float deltas[2] = {scaledDelta, unscaledDelta}; // by ignoreTimeScale
    try {
        for (; i < count; ++i) {
            // Copied, because a callback that creates tweens may make the vector reallocate.
            const Entry e = active_[i];
            TweenNode& n = *e.node;
            if (n.generation != e.generation) continue; // gone: killing bumps the generation
            // Most frames of most tweens: a running value tween inside its loop.
            if (n.plain) [[likely]] {
                // This path does not look at link, pause, parent or delay, so plain must be false
                // whenever one of them matters; Place clears it when a tween is nested.
                const float position = n.position + deltas[n.ignoreTimeScale];
                // When the loop ends here the new position is not stored, so UpdateTop below can
                // add the same delta without counting it twice.
                if (!Reached(position, n.activeDuration)) [[likely]] {
                    n.position = position;
                    ApplyValue(n, position);
                    continue;
                }
            }
            if (n.parent != kNoNode || n.paused) continue;
            UpdateTop(e.index, n.ignoreTimeScale ? unscaledDelta : scaledDelta);
        }
    } catch (...) {
        // The tween whose callback threw is dropped without onKill, so it cannot throw again on
        // the next frame.
        if (i < count && Alive(active_[i].index, active_[i].generation)) MarkDead(active_[i].index, false);
        // Without this, later updates would be taken for nested calls and ignored.
        updating_ = false;
        throw;
    }
    updating_ = false;
    // Drop entries of finished and nested tweens, keeping creation order.
    if (!activeStale_) return;
    activeStale_ = false;
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [this](const Entry& e) {
                                     return !Alive(e.index, e.generation) || Node(e.index).parent != kNoNode;
                                 }),
                  active_.end());
}

void TweenManager::UpdateTop(uint32_t index, float dt) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    // A link that returns false ends the tween where it stands: onKill fires, onComplete does not.
    // The link is user code and may have killed the tween itself, hence the check.
    if (n.link && !n.link()) {
        if (Alive(index, generation)) KillNode(index, false);
        return;
    }
    // Set even while the delay is running, which closes a sequence to further steps and keeps the
    // tween from being nested.
    n.touched = true;
    if (!n.started) {
        n.delayElapsed += dt;
        if (!Reached(n.delayElapsed, n.delay)) return;
        // The part of the frame beyond the delay goes into the tween: with a delay of 0.5, an
        // elapsed time of 0.53 advances it by 0.03.
        dt = NonNegative(n.delayElapsed - n.delay);
        if (!StartNode(index)) return;
    }
    if (n.kind == NodeKind::Sequence) {
        AdvanceSequence(index, dt);
        return;
    }
    // Most frames of most tweens: still inside the current loop.
    if (const float d = n.activeDuration; d > kTimeEpsilon) {
        if (const float position = n.position + dt; !Reached(position, d)) {
            n.position = position;
            ApplyAt(index, n.completedLoops, position);
            return;
        }
    }
    AdvanceTween(index, dt);
}

// Reads start values, resolves relative ends and speed-based durations, fires OnStart. Returns
// whether the node is still alive.
bool TweenManager::StartNode(uint32_t index) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    // Set before getters and onStart run, so completing the tween from inside one of them does not
    // start it again.
    n.started = true;
    n.touched = true;
    float distance = 0;
    switch (n.kind) {
    case NodeKind::Value:
    case NodeKind::Jump: {
        // A node's from is left over from its last life unless hasFrom says it was given.
        Packed start = n.hasFrom ? n.from : Packed{};
        if (!n.hasFrom) {
            std::visit(
                [&start](auto& get) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(get)>, std::monostate>) {
                        // With no getter and no from value, the tween starts from a default
                        // Packed.
                        if (get) start = detail::Pack(get());
                    }
                },
                n.getter);
        }
        n.start = start;
        if (n.valueKind == PackedKind::Quaternion) {
            const Quaternion s = detail::Unpack<Quaternion>(start);
            Quaternion e = detail::Unpack<Quaternion>(n.endInput);
            // The order matters, as quaternion products do not commute: the given rotation is
            // applied on the right of the start rotation.
            if (n.relative) e = s * e;
            e = ShortestTo(s, e);
            n.end = detail::Pack(e);
            distance = Quaternion::Angle(s, e);
        } else {
            const int c = ComponentCount(n.valueKind);
            n.end = n.endInput;
            if (n.relative) {
                for (int i = 0; i < c; ++i) n.end.v[i] = n.start.v[i] + n.endInput.v[i];
            }
            distance = Distance(n.start, n.end, c);
        }
        break;
    }
    case NodeKind::Euler: {
        auto& get = std::get<TweenGetter<Quaternion>>(n.getter);
        const Quaternion current = n.hasFrom ? Quaternion::Euler(detail::Unpack<Vector3>(n.from))
                                             : (get ? get() : Quaternion::identity());
        if (n.relative) {
            // Angles add up, so offsets beyond 180 degrees (whole turns) are kept.
            const Vector3 startAngles = n.hasFrom ? detail::Unpack<Vector3>(n.from) : current.eulerAngles();
            n.start = detail::Pack(startAngles);
            // In relative mode start holds angles and end holds the offset; otherwise both hold
            // quaternions. Evaluate branches on the same flag, so it must not change after the
            // start.
            n.end = n.endInput;
            distance = detail::Unpack<Vector3>(n.endInput).magnitude();
        } else {
            const Quaternion e = ShortestTo(current, Quaternion::Euler(detail::Unpack<Vector3>(n.endInput)));
            n.start = detail::Pack(current);
            n.end = detail::Pack(e);
            distance = Quaternion::Angle(current, e);
        }
        break;
    }
    case NodeKind::Shake: {
        auto& get = std::get<TweenGetter<Vector3>>(n.getter);
        n.start = detail::Pack(get ? get() : Vector3::zero());
        break;
    }
    case NodeKind::ShakeRotation: {
        auto& get = std::get<TweenGetter<Quaternion>>(n.getter);
        n.start = detail::Pack(get ? get() : Quaternion::identity());
        break;
    }
    case NodeKind::Call:
        break;
    case NodeKind::Sequence: {
        // Stable insertion sort by time: ties keep the order they were added in, and nothing
        // is allocated.
        auto& steps = n.steps;
        for (size_t i = 1; i < steps.size(); ++i) {
            for (size_t j = i; j > 0 && steps[j].time < steps[j - 1].time; --j) std::swap(steps[j], steps[j - 1]);
        }
        // Phase 0 means the playhead has not entered the step, 1 that it is partway, and 2 that it
        // is finished. Forward passes skip 2 and backward passes skip 0.
        for (Step& s : steps) s.phase = 0;
        n.iterationFresh = true;
        break;
    }
    }
    if (!Alive(index, generation)) return false; // a getter may kill
    if (n.kind == NodeKind::Sequence) {
        n.activeDuration = n.timelineEnd;
    } else if (n.kind == NodeKind::Call) {
        n.activeDuration = 0;
    } else if (n.speedBased && n.kind != NodeKind::Shake && n.kind != NodeKind::ShakeRotation) {
        // Duration is read as units per second here: a distance of 10 at speed 4 takes 2.5
        // seconds. A speed of 0 or less gives length 0, so the tween jumps to its end.
        n.activeDuration = n.duration > 0.0f ? distance / n.duration : 0.0f;
    } else {
        n.activeDuration = NonNegative(n.duration);
    }
    if (n.kind == NodeKind::Shake || n.kind == NodeKind::ShakeRotation) {
        // Vibrato counts segments per second: 10 over half a second gives 5. Fewer than 2 would
        // leave no waypoint between the two rests, and so no motion.
        n.shakeSegments =
            std::max(2, static_cast<int>(std::lround(static_cast<float>(n.shakeVibrato) * n.activeDuration)));
    }
    n.position = 0;
    n.completedLoops = 0;
    n.startX = n.start.v[0];
    n.endX = n.end.v[0];
    // From here Update may take its short path, which reads start, end, startX, endX and
    // activeDuration, so these must be settled first.
    n.plain = detail::IsPlain(n);
    Fire(n, &TweenNode::onStart);
    return Alive(index, generation);
}

void TweenManager::AdvanceTween(uint32_t index, float dt) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    const float d = n.activeDuration;
    // Handled apart because the loop arithmetic below divides by d. The tween goes straight to the
    // end of its last loop; an endless one finishes as well, after one loop.
    if (d <= kTimeEpsilon) {
        ApplyAt(index, n.loops > 0 ? n.loops - 1 : n.completedLoops, d);
        if (!Alive(index, generation)) return;
        n.completedLoops = n.loops > 0 ? n.loops : n.completedLoops + 1;
        Finish(index);
        return;
    }
    n.position += dt;
    if (!Reached(n.position, d)) {
        ApplyAt(index, n.completedLoops, n.position);
        return;
    }
    const float over = NonNegative(n.position - d);
    // With d = 1, a position of 3.25 gives over = 2.25 and extra = 2. Three loops are then
    // complete and the next one stands at 0.25.
    const float extra = std::floor(over / d); // whole loops skipped by a long step
    // Compared as floats, so a huge step cannot overflow the loop counter.
    if (n.loops > 0 && static_cast<float>(n.completedLoops) + 1.0f + extra >= static_cast<float>(n.loops)) {
        // Placed at exactly d and not at the overshot position, so the final value is the end
        // value of the last loop.
        ApplyAt(index, n.loops - 1, d);
        if (!Alive(index, generation)) return;
        n.completedLoops = n.loops;
        Finish(index);
        return;
    }
    // The cap keeps the conversion to int within range.
    n.completedLoops += 1 + static_cast<int>(std::min(extra, 1.0e6f));
    n.position = Mathf::Clamp(std::fmod(over, d), 0.0f, d);
    ApplyAt(index, n.completedLoops, n.position);
}

void TweenManager::ApplyAt(uint32_t index, int loop, float position) {
    TweenNode& n = Node(index);
    if (n.kind == NodeKind::Call || n.kind == NodeKind::Sequence) return;
    const float d = n.activeDuration;
    float t = d > 0.0f ? Mathf::Clamp01(position / d) : 1.0f;
    // Mirrored before easing, so the way back retraces the same curve: a quarter into an odd loop
    // uses t = 0.75.
    if (n.loopType == LoopType::Yoyo && loop % 2 == 1) t = 1.0f - t;
    Evaluate(n, loop, EaseValue(n.ease, t));
    // The setter may have killed the tween. The state alone is enough to tell, because the slot
    // cannot be reused while an operation is running.
    if (n.onUpdate && n.state == NodeState::Live) Fire(n, &TweenNode::onUpdate);
}

// ApplyAt for a plain node (see TweenNode::plain) with position below its duration.
inline void TweenManager::ApplyValue(TweenNode& n, float position) {
    // EaseInline clamps t to [0, 1] as ApplyAt does.
    float t = position / n.activeDuration;
    float f;
    if (n.loopType == LoopType::Restart) {
        f = EaseInline(n.ease, t);
    } else {
        if (n.loopType == LoopType::Yoyo && n.completedLoops % 2 == 1) t = 1.0f - Mathf::Clamp01(t);
        f = EaseInline(n.ease, t);
        // Each finished loop adds one whole span: from 0 to 10, halfway through the second loop, f
        // is 1.5 and the value 15.
        if (n.loopType == LoopType::Incremental) f += static_cast<float>(n.completedLoops);
    }
    const auto lerp = [&n, f](int i) { return n.start.v[i] + (n.end.v[i] - n.start.v[i]) * f; };
    if (auto* set = std::get_if<TweenSetter<float>>(&n.setter)) {
        (*set)(n.startX + (n.endX - n.startX) * f);
        if (n.mayHaveOnUpdate && n.onUpdate && n.state == NodeState::Live) Fire(n, &TweenNode::onUpdate);
        return;
    }
    // CreateValue set valueKind and the setter together, so each get_if matches and needs no null
    // test. Quaternions need a slerp, which is left to Evaluate.
    switch (n.valueKind) {
    case PackedKind::Float: break;
    case PackedKind::Vector2: (*std::get_if<TweenSetter<Vector2>>(&n.setter))(Vector2(lerp(0), lerp(1))); break;
    case PackedKind::Vector3:
        (*std::get_if<TweenSetter<Vector3>>(&n.setter))(Vector3(lerp(0), lerp(1), lerp(2)));
        break;
    case PackedKind::Vector4:
        (*std::get_if<TweenSetter<Vector4>>(&n.setter))(Vector4(lerp(0), lerp(1), lerp(2), lerp(3)));
        break;
    case PackedKind::Color: (*std::get_if<TweenSetter<Color>>(&n.setter))(Color(lerp(0), lerp(1), lerp(2), lerp(3))); break;
    case PackedKind::Quaternion: return;
    }
    if (n.mayHaveOnUpdate && n.onUpdate && n.state == NodeState::Live) Fire(n, &TweenNode::onUpdate);
}

void TweenManager::Evaluate(TweenNode& n, int loop, float e) {
    // Shifts the move by whole spans in incremental loops. Quaternion values, absolute Euler turns
    // and shakes use e alone, so they repeat the same motion in each loop.
    const float k = n.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
    switch (n.kind) {
    case NodeKind::Value: {
        if (n.valueKind == PackedKind::Quaternion) {
            // Unclamped, so a curve value outside 0 to 1 carries past the ends instead of stopping
            // there.
            const Quaternion q = Quaternion::SlerpUnclamped(detail::Unpack<Quaternion>(n.start),
                                                            detail::Unpack<Quaternion>(n.end), e);
            std::get<TweenSetter<Quaternion>>(n.setter)(q);
            return;
        }
        Packed v;
        for (int i = 0; i < 4; ++i) v.v[i] = n.start.v[i] + (n.end.v[i] - n.start.v[i]) * (k + e);
        switch (n.valueKind) {
        case PackedKind::Float: std::get<TweenSetter<float>>(n.setter)(v.v[0]); break;
        case PackedKind::Vector2:
            std::get<TweenSetter<Vector2>>(n.setter)(detail::Unpack<Vector2>(v));
            break;
        case PackedKind::Vector3:
            std::get<TweenSetter<Vector3>>(n.setter)(detail::Unpack<Vector3>(v));
            break;
        case PackedKind::Vector4:
            std::get<TweenSetter<Vector4>>(n.setter)(detail::Unpack<Vector4>(v));
            break;
        case PackedKind::Color: std::get<TweenSetter<Color>>(n.setter)(detail::Unpack<Color>(v)); break;
        case PackedKind::Quaternion: break;
        }
        return;
    }
    case NodeKind::Euler: {
        auto& set = std::get<TweenSetter<Quaternion>>(n.setter);
        if (n.relative) {
            // The end holds an offset here: a start of 10 degrees with an offset of 720 stands at
            // 370 when e is 0.5, so whole turns are really played.
            const Vector3 angles = detail::Unpack<Vector3>(n.start) + detail::Unpack<Vector3>(n.end) * (k + e);
            set(Quaternion::Euler(angles));
        } else {
            set(Quaternion::SlerpUnclamped(detail::Unpack<Quaternion>(n.start), detail::Unpack<Quaternion>(n.end),
                                             e));
        }
        return;
    }
    case NodeKind::Jump: {
        const Vector3 s = detail::Unpack<Vector3>(n.start);
        const Vector3 end = detail::Unpack<Vector3>(n.end);
        Vector3 p = s + (end - s) * (k + e);
        // One parabola per jump, peaking at jumpPower, landing where the move is at that moment.
        const float u = e * static_cast<float>(n.jumpCount);
        // With two jumps, e = 0.25 gives u = 0.5 and the full height, 4 * 0.5 * 0.5 = 1 times
        // jumpPower. At e = 0.5 and e = 1, f is 0 and the path is back on the straight line.
        const float f = u - std::floor(u);
        p.y += n.jumpPower * 4.0f * f * (1.0f - f);
        std::get<TweenSetter<Vector3>>(n.setter)(p);
        return;
    }
    case NodeKind::Shake:
        std::get<TweenSetter<Vector3>>(n.setter)(detail::Unpack<Vector3>(n.start) + ShakeOffset(n, e));
        return;
    case NodeKind::ShakeRotation:
        std::get<TweenSetter<Quaternion>>(n.setter)(detail::Unpack<Quaternion>(n.start) * Quaternion::Euler(ShakeOffset(n, e)));
        return;
    case NodeKind::Call:
    case NodeKind::Sequence: return;
    }
}

// ---- Sequences ----

void TweenManager::AdvanceSequence(uint32_t index, float dt) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    const float d = n.activeDuration;
    float remaining = dt;
    // Each turn plays to the end of the current loop at most and carries the rest over, so a long
    // frame skips no callback. With length 1, position 0.8 and a step of 0.5, it finishes the loop
    // and plays 0.3 of the next.
    for (;;) {
        const bool forward = !(n.loopType == LoopType::Yoyo && n.completedLoops % 2 == 1);
        const float target = n.position + remaining;
        const bool ends = Reached(target, d);
        const float to = ends ? d : target;
        // Position counts up in both directions and is mirrored for a backward loop: with d = 2,
        // moving from 0.5 to 0.8 takes the playhead from 1.5 to 1.2.
        const bool alive = forward ? SequencePass(index, n.position, to, true, n.iterationFresh)
                                   : SequencePass(index, d - n.position, d - to, false, n.iterationFresh);
        if (!alive) return;
        n.iterationFresh = false;
        if (!ends) {
            n.position = target;
            return;
        }
        remaining = NonNegative(target - d);
        if (n.loops > 0 && n.completedLoops + 1 >= n.loops) {
            n.position = d;
            n.completedLoops = n.loops;
            Finish(index);
            return;
        }
        ++n.completedLoops;
        n.position = 0;
        n.iterationFresh = true;
        if (n.loopType == LoopType::Yoyo) {
            // Everything already stands where the next pass begins.
            const uint8_t phase = n.completedLoops % 2 == 1 ? 2 : 0;
            for (Step& s : n.steps) s.phase = phase;
        } else {
            RewindSequence(index);
            if (!Alive(index, generation)) return;
        }
        // Turns of zero length use up no time, so an endless sequence would never leave this loop.
        if (d <= kTimeEpsilon) return; // an empty timeline runs one loop per update
    }
}

// Moves the playhead of one loop from `from` to `to` (to < from when playing backwards). Nested
// tweens are placed at their local time; callbacks fire when crossed going forwards, and at the
// loop's start when entering it. Returns whether the sequence is still alive.
bool TweenManager::SequencePass(uint32_t index, float from, float to, bool forward, bool entering) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    const size_t count = n.steps.size(); // locked once started
    if (forward) {
        for (size_t i = 0; i < count; ++i) {
            Step& s = n.steps[i];
            if (s.child == kNoNode) {
                // On entering, a callback exactly at the starting time counts; later passes leave
                // it out, so it cannot fire twice. One at 1.0 fires in the pass from 0.5 to 1.0
                // and not in the pass from 1.0 to 1.5.
                const bool crossed = s.time <= to + kTimeEpsilon && (entering ? s.time >= from - kTimeEpsilon
                                                                              : s.time > from + kTimeEpsilon);
                if (crossed && s.callback) {
                    s.callback();
                    if (!Alive(index, generation)) return false;
                }
                continue;
            }
            // A finished tween is not placed again, so it cannot overwrite a later step that
            // drives the same value.
            if (s.phase == 2 || !Alive(s.child, s.childGeneration)) continue;
            if (to < s.time - kTimeEpsilon) continue;
            // Beyond the step's end this stays at its length, so a step skipped over by a long
            // frame still reaches its end value.
            const float local = Mathf::Clamp(to - s.time, 0.0f, s.length);
            GotoChild(s.child, local);
            if (!Alive(index, generation)) return false;
            if (!Alive(s.child, s.childGeneration)) continue;
            if (Reached(local, s.length)) {
                s.phase = 2;
                // Nested tweens do not go through Finish: they stay alive for later loops, and
                // onComplete fires each time a forward pass reaches their end. This is also how a
                // nested delayed call runs its callback.
                Fire(Node(s.child), &TweenNode::onComplete);
                if (!Alive(index, generation)) return false;
            } else {
                s.phase = 1;
            }
        }
    } else {
        // Last step first, so where several tweens drive one value the earliest writes last. Plain
        // callbacks are passed over on the way back.
        for (size_t i = count; i-- > 0;) {
            Step& s = n.steps[i];
            if (s.child == kNoNode || s.phase == 0 || !Alive(s.child, s.childGeneration)) continue;
            // The playhead has not come back down to this step yet.
            if (to > s.time + s.length + kTimeEpsilon) continue;
            const float local = Mathf::Clamp(to - s.time, 0.0f, s.length);
            GotoChild(s.child, local);
            if (!Alive(index, generation)) return false;
            s.phase = local <= kTimeEpsilon ? 0 : 1;
        }
    }
    return true;
}

// Puts every nested tween that has started back at its start, last first, so that where several
// tween the same value the earliest one's start wins.
void TweenManager::RewindSequence(uint32_t index) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    for (size_t i = n.steps.size(); i-- > 0;) {
        Step& s = n.steps[i];
        s.phase = 0;
        // A tween that never started has read no start value, so there is nothing to return it to.
        if (s.child == kNoNode || !Alive(s.child, s.childGeneration) || !Node(s.child).started) continue;
        GotoChild(s.child, 0);
        if (!Alive(index, generation)) return;
    }
}

void TweenManager::GotoChild(uint32_t index, float localTime) {
    TweenNode& c = Node(index);
    if (c.kind == NodeKind::Call) return; // its callback is its OnComplete
    if (!c.started) {
        // During its own delay an unstarted tween leaves the target alone, so its start value is
        // read only when its motion begins.
        if (!Reached(localTime, c.delay)) return;
        if (!StartNode(index)) return;
    }
    const float t = NonNegative(localTime - c.delay);
    const float d = c.activeDuration;
    const int loops = std::max(1, c.loops);
    // Assume the end of the last loop, which holds for times past the end and for a zero duration.
    int loop = loops - 1;
    float position = d;
    if (d > kTimeEpsilon && !Reached(t, d * static_cast<float>(loops))) {
        // With a delay of 0.5, a duration of 1 and 3 loops, local time 2.25 gives t = 1.75: loop 1
        // at position 0.75. The result depends on the time alone, so the same code serves forward,
        // backward and rewound playback.
        loop = std::min(static_cast<int>(t / d), loops - 1);
        position = Mathf::Clamp(t - static_cast<float>(loop) * d, 0.0f, d);
    }
    c.completedLoops = loop;
    ApplyAt(index, loop, position);
}

// ---- Ending ----

void TweenManager::Finish(uint32_t index) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    // Fired while the tween is still alive, so its handle works inside the callback. If the
    // callback kills it, onKill has already run and must not run again.
    Fire(n, &TweenNode::onComplete);
    if (Alive(index, generation)) MarkDead(index, true);
}

// Moves a node to its end values without firing OnComplete. Sequences play out the current loop
// (callbacks on the way fire), then the last loop's direction if that differs.
void TweenManager::CompleteNode(uint32_t index) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    // A nested tween only goes to its own end; the sequence's playhead stays where it is.
    if (n.parent != kNoNode) {
        GotoChild(index, n.nestedLength);
        return;
    }
    // Starts the tween whatever is left of its delay, since the end values depend on the start.
    if (!n.started && !StartNode(index)) return;
    if (n.kind == NodeKind::Sequence) {
        const float d = n.activeDuration;
        const bool forward = !(n.loopType == LoopType::Yoyo && n.completedLoops % 2 == 1);
        const bool alive = forward ? SequencePass(index, n.position, d, true, n.iterationFresh)
                                   : SequencePass(index, d - n.position, 0, false, n.iterationFresh);
        if (!alive) return;
        n.iterationFresh = false;
        if (n.loops > 0 && n.loopType == LoopType::Yoyo) {
            const bool lastForward = (n.loops - 1) % 2 == 0;
            // With two yoyo loops completed during the first, the forward pass ends at d but the
            // last loop runs backwards, so a second pass returns everything to the start. With
            // three loops the directions agree and one pass is enough.
            if (lastForward != forward) {
                for (Step& s : n.steps) s.phase = lastForward ? 0 : 2;
                if (!(lastForward ? SequencePass(index, 0, d, true, true) : SequencePass(index, d, 0, false, false)))
                    return;
            }
        }
        n.position = d;
        // An endless sequence has no last loop, so the current one is counted as finished.
        n.completedLoops = n.loops > 0 ? n.loops : n.completedLoops + 1;
        return;
    }
    ApplyAt(index, n.loops > 0 ? n.loops - 1 : n.completedLoops, n.activeDuration);
    if (Alive(index, generation)) n.completedLoops = n.loops > 0 ? n.loops : n.completedLoops + 1;
}

// Completing comes first, then onComplete, then onKill from MarkDead. Callers hold a BusyScope,
// because the node is still used after callbacks that may have killed it. In that case its onKill
// has already been dealt with, and this returns early.
void TweenManager::KillNode(uint32_t index, bool complete) {
    TweenNode& n = Node(index);
    const uint32_t generation = n.generation;
    if (complete) {
        try {
            CompleteNode(index);
            if (!Alive(index, generation)) return;
            Fire(n, &TweenNode::onComplete);
            if (!Alive(index, generation)) return;
        } catch (...) {
            // It was being killed anyway; it goes without further callbacks.
            if (Alive(index, generation)) MarkDead(index, false);
            throw;
        }
    }
    MarkDead(index, true);
}

// Takes a node (and a sequence's nested tweens) out of play. Its handles go inactive at once;
// its slot is reused only after the outermost manager operation returns.
void TweenManager::MarkDead(uint32_t index, bool withCallbacks) {
    TweenNode& n = Node(index);
    // Lets a node die only once; otherwise live_ and the target count would drop twice and the
    // slot would be released twice.
    if (n.state != NodeState::Live) return;
    n.state = NodeState::Dead;
    CountTarget(n.target, -1);
    activeStale_ = true;
    // Bumped before onKill runs, so the tween's handles are inactive inside that callback. 0 is
    // skipped because Find takes it for an empty id.
    if (++n.generation == 0) n.generation = 1;
    --live_;
    pendingRelease_.push_back(index);
    if (n.kind == NodeKind::Sequence) {
        for (size_t i = 0; i < n.steps.size(); ++i) {
            const Step& s = n.steps[i];
            // Nested tweens die before the sequence's own onKill fires. The recursion goes one
            // level deep, since Place refuses a sequence inside a sequence.
            if (s.child != kNoNode && Alive(s.child, s.childGeneration)) MarkDead(s.child, withCallbacks);
        }
    }
    // Comes last, so the bookkeeping is already complete if the callback throws or creates tweens.
    if (withCallbacks) Fire(n, &TweenNode::onKill);
}

void TweenManager::Release(uint32_t index) {
    TweenNode& n = Node(index);
    n.state = NodeState::Free;
    n.setter = std::monostate{};
    n.getter = std::monostate{};
    n.onStart = nullptr;
    n.onUpdate = nullptr;
    n.onComplete = nullptr;
    n.onKill = nullptr;
    n.link = nullptr;
    // Destroys the step callbacks but keeps the capacity for the next sequence in this slot.
    n.steps.clear();
    free_.push_back(index);
}

void TweenManager::Flush() {
    // Releasing destroys captured state, whose destructors must not reach back in here.
    for (size_t i = 0; i < pendingRelease_.size(); ++i) Release(pendingRelease_[i]);
    pendingRelease_.clear();
}

int TweenManager::Kill(const void* target, bool complete) {
    // An empty bucket proves that no live tween has this target and saves the scan.
    if (!target || targetCounts_[TargetBucket(target)] == 0) return 0;
    BusyScope busy(*this);
    int count = 0;
    // Goes through the slots and not the active list, so nested tweens are found as well. A tween
    // that a callback creates for the same target in a slot not yet reached is killed too.
    for (uint32_t i = 0; i < slots_; ++i) {
        const TweenNode& n = Node(i);
        if (n.state != NodeState::Live || n.target != target) continue;
        ++count;
        KillNode(i, complete);
    }
    return count;
}

int TweenManager::KillAll(bool complete) {
    BusyScope busy(*this);
    int count = 0;
    // Fixed beforehand, so tweens created by the callbacks survive. Nested ones go with their
    // sequence and are not counted.
    const size_t size = active_.size();
    for (size_t i = 0; i < size; ++i) {
        const Entry e = active_[i];
        if (!Alive(e.index, e.generation) || Node(e.index).parent != kNoNode) continue;
        ++count;
        KillNode(e.index, complete);
    }
    return count;
}

// True for any live tween on the target, including one that is paused, waiting or nested.
bool TweenManager::IsTweening(const void* target) const {
    if (!target || targetCounts_[TargetBucket(target)] == 0) return false;
    for (uint32_t i = 0; i < slots_; ++i) {
        const TweenNode& n = Node(i);
        if (n.state == NodeState::Live && n.target == target) return true;
    }
    return false;
}

// ---- Handle access ----

namespace detail {

TweenManager* TweenAccess::Manager(const TweenId& id) { return Resolve(id.manager); }

// The manager is returned only when the tween itself is live, so callers test one pointer and may
// then use the node.
TweenManager* TweenAccess::ManagerOf(const TweenId& id, TweenNode** node) {
    TweenManager* m = Resolve(id.manager);
    *node = m ? m->Find(id) : nullptr;
    return *node ? m : nullptr;
}

TweenNode* TweenAccess::Find(const TweenId& id) {
    TweenNode* n = nullptr;
    ManagerOf(id, &n);
    return n;
}

bool TweenAccess::ParentPlaying(const TweenId& id) {
    TweenNode* n = nullptr;
    TweenManager* m = ManagerOf(id, &n);
    if (!m || n->parent == kNoNode) return false;
    // The parent is held as a bare index with no generation. That is enough because MarkDead takes
    // the nested tweens along with their sequence, so a live child's parent slot has not been
    // reused.
    const TweenNode& parent = m->Node(n->parent);
    return parent.state == NodeState::Live && !parent.paused;
}

void TweenAccess::SetTarget(const TweenId& id, const void* target) {
    TweenNode* n = nullptr;
    TweenManager* m = ManagerOf(id, &n);
    if (!m) return;
    // The old target must give up its count first, or its bucket would never return to zero.
    m->CountTarget(n->target, -1);
    n->target = target;
    m->CountTarget(target, +1);
}

void TweenAccess::Kill(const TweenId& id, bool complete) {
    TweenNode* n = nullptr;
    TweenManager* m = ManagerOf(id, &n);
    if (!m) return;
    TweenManager::BusyScope busy(*m);
    m->KillNode(id.index, complete);
}

void TweenAccess::SetFrom(const TweenId& id, const Packed& value, PackedKind kind) {
    TweenNode* n = nullptr;
    TweenManager* m = ManagerOf(id, &n);
    if (!m) return;
    // Euler and jump tweens take a Vector3 whatever their accessors use. Shakes, delayed calls and
    // sequences match neither case and are refused.
    const bool fits = (n->kind == NodeKind::Value && n->valueKind == kind) ||
                      ((n->kind == NodeKind::Euler || n->kind == NodeKind::Jump) && kind == PackedKind::Vector3);
    if (!fits || n->started) {
        Log::Warn(fits ? "Tween::From after the tween started; ignored" : "Tween::From with a mismatched value type; ignored");
        return;
    }
    n->from = value;
    n->hasFrom = true;
    // The setter is user code and may kill this tween; the scope keeps the setter from being
    // destroyed while it runs.
    TweenManager::BusyScope busy(*m);
    // Shown at once, so a delayed tween waits at its start value.
    switch (n->kind) {
    case NodeKind::Euler: std::get<TweenSetter<Quaternion>>(n->setter)(Quaternion::Euler(Unpack<Vector3>(value))); break;
    case NodeKind::Jump: std::get<TweenSetter<Vector3>>(n->setter)(Unpack<Vector3>(value)); break;
    default:
        std::visit(
            [&value](auto& set) {
                using S = std::decay_t<decltype(set)>;
                if constexpr (!std::is_same_v<S, std::monostate>) {
                    if (set) set(Unpack<typename SetterValue<S>::type>(value));
                }
            },
            n->setter);
        break;
    }
}

// mode: 0 append, 1 join, 2 insert at time.
void TweenAccess::Place(const TweenId& sequence, const TweenId& tween, int mode, float time) {
    TweenNode* s = nullptr;
    TweenManager* m = ManagerOf(sequence, &s);
    if (!m || s->kind != NodeKind::Sequence) return;
    TweenNode* t = m->Find(tween);
    const char* problem = nullptr;
    // The order of these tests matters: t must be known to be non-null before the later ones read
    // it.
    if (s->touched) problem = "the sequence has already started";
    else if (!t) problem = "the tween is not active in this manager";
    else if (t == s) problem = "a sequence cannot contain itself";
    else if (t->kind == NodeKind::Sequence) problem = "sequences cannot be nested";
    else if (t->parent != kNoNode) problem = "the tween already belongs to a sequence";
    else if (t->touched) problem = "the tween has already started";
    if (problem) {
        Log::Warn(std::string("Sequence: tween not added: ") + problem);
        return;
    }
    // A speed-based length is known only once the start value is read, but the timeline needs it
    // now.
    if (t->speedBased) {
        Log::Warn("Sequence: nested tweens cannot be speed-based; its duration is taken as seconds");
        t->speedBased = false;
    }
    // An endless tween has no length, so the steps after it could not be placed.
    if (t->loops < 0) {
        Log::Warn("Sequence: nested tweens cannot loop forever; it plays once");
        t->loops = 1;
    }
    // After a tween placed at 0 that lasts 1 second, append gives 1. A join then takes lastPlaced,
    // also 1, so the two run side by side.
    const float at = mode == 0 ? s->timelineEnd : (mode == 1 ? s->lastPlaced : NonNegative(time));
    t->parent = sequence.index;
    t->plain = false;
    // Makes the next Update drop this tween's active entry, since the sequence drives it from now
    // on.
    m->activeStale_ = true;
    // The delay counts once and the duration once per loop: a delay of 0.5 with three loops of 2
    // seconds gives 6.5.
    t->nestedLength = NonNegative(t->delay) + NonNegative(t->duration) * static_cast<float>(t->loops);
    if (t->kind == NodeKind::Call) t->nestedLength = NonNegative(t->delay);
    Step step;
    step.time = at;
    step.length = t->nestedLength;
    step.child = tween.index;
    step.childGeneration = tween.generation;
    s->steps.push_back(std::move(step));
    s->lastPlaced = at;
    // A joined or inserted tween may end before the timeline does, and must not shorten it.
    s->timelineEnd = std::max(s->timelineEnd, at + t->nestedLength);
}

void TweenAccess::PlaceCallback(const TweenId& sequence, float time, TweenCallback callback, bool atEnd) {
    TweenNode* s = nullptr;
    TweenManager* m = ManagerOf(sequence, &s);
    if (!m || s->kind != NodeKind::Sequence) return;
    if (s->touched) {
        Log::Warn("Sequence: callback not added: the sequence has already started");
        return;
    }
    Step step;
    step.time = atEnd ? s->timelineEnd : NonNegative(time);
    step.callback = std::move(callback);
    // A callback set beyond the end lengthens the timeline, so the playhead reaches it. lastPlaced
    // is left alone, so a later join still lines up with the last tween.
    s->timelineEnd = std::max(s->timelineEnd, step.time);
    s->steps.push_back(std::move(step));
}

// Adds no step, only moves the end: the next append starts later, and a trailing interval becomes
// a pause before the sequence loops or finishes.
void TweenAccess::AppendInterval(const TweenId& sequence, float seconds) {
    TweenNode* s = Find(sequence);
    if (!s || s->kind != NodeKind::Sequence || s->touched) return;
    s->timelineEnd += NonNegative(seconds);
}

void TweenAccess::PrependInterval(const TweenId& sequence, float seconds) {
    TweenNode* s = Find(sequence);
    if (!s || s->kind != NodeKind::Sequence || s->touched) return;
    const float d = NonNegative(seconds);
    // Shifts all steps by the same amount to keep their spacing: steps at 0 and 1 with an end of 2
    // become 0.5, 1.5 and 2.5 after prepending half a second.
    for (Step& step : s->steps) step.time += d;
    s->timelineEnd += d;
    s->lastPlaced += d;
}

} // namespace detail
} // namespace eng
