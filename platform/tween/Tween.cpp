/*
 * Tween and sequence handles act as thin fronts over nodes that live in the manager. Settings and
 * queries look the node up again by id on every call, so a handle whose tween has gone does
 * nothing or reports an inactive value. Killing, targets, start values and timeline placement are
 * passed on to TweenAccess with the id alone. Timing settings depend on the node's state: a parent
 * or an earlier start can refuse them. Pausing and links also keep the node's `plain` flag in
 * step.
 */
#include "platform/tween/Tween.h"

#include "platform/services/Log.h"
#include "platform/tween/TweenNode.h"

#include <string>

namespace eng {
namespace detail {

namespace {

// Timing settings of a nested tween are fixed when it is placed on its sequence's timeline.
bool Adjustable(const TweenNode& n, const char* what) {
    if (n.parent == kNoNode) return true;
    Log::Warn(std::string("Tween::") + what + " on a tween inside a sequence; ignored");
    return false;
}

} // namespace

template <class Self>
bool TweenControls<Self>::IsActive() const {
    return TweenAccess::Find(id_) != nullptr;
}

template <class Self>
bool TweenControls<Self>::IsPlaying() const {
    const TweenNode* n = TweenAccess::Find(id_);
    if (!n) return false;
    // A nested tween's own paused flag is not consulted; its parent decides the answer.
    if (n->parent == kNoNode) return !n->paused;
    return TweenAccess::ParentPlaying(id_);
}

template <class Self>
void TweenControls<Self>::Kill(bool complete) {
    TweenAccess::Kill(id_, complete);
}

template <class Self>
void TweenControls<Self>::Complete() {
    TweenAccess::Kill(id_, true);
}

template <class Self>
void TweenControls<Self>::Pause() {
    if (TweenNode* n = TweenAccess::Find(id_); n && n->parent == kNoNode) {
        n->paused = true;
        // `plain` has to drop together with the pause. Play works it out again instead of setting
        // it to true, because a link clears it as well.
        n->plain = false;
    }
}

template <class Self>
void TweenControls<Self>::Play() {
    if (TweenNode* n = TweenAccess::Find(id_); n && n->parent == kNoNode) {
        n->paused = false;
        n->plain = IsPlain(*n);
    }
}

template <class Self>
Self& TweenControls<Self>::SetDelay(float seconds) {
    if (TweenNode* n = TweenAccess::Find(id_); n && Adjustable(*n, "SetDelay")) {
        if (n->started) {
            Log::Warn("Tween::SetDelay after the tween started; ignored");
        } else {
            // The comparison is false for NaN too, so both -2 and NaN store 0.
            n->delay = seconds > 0.0f ? seconds : 0.0f;
        }
    }
    return self();
}

template <class Self>
Self& TweenControls<Self>::SetLoops(int loops, LoopType type) {
    if (TweenNode* n = TweenAccess::Find(id_); n && Adjustable(*n, "SetLoops")) {
        // -5 becomes -1 (forever), 0 becomes 1, and 3 stays 3. Unlike SetDelay, this is stored
        // even after the start.
        n->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        n->loopType = type;
    }
    return self();
}

template <class Self>
Self& TweenControls<Self>::SetUpdate(bool ignoreTimeScale) {
    if (TweenNode* n = TweenAccess::Find(id_)) n->ignoreTimeScale = ignoreTimeScale;
    return self();
}

template <class Self>
Self& TweenControls<Self>::SetTarget(const void* target) {
    TweenAccess::SetTarget(id_, target);
    return self();
}

template <class Self>
Self& TweenControls<Self>::SetLink(std::function<bool()> isAlive) {
    if (TweenNode* n = TweenAccess::Find(id_)) {
        n->link = std::move(isAlive);
        // An empty predicate removes the link but leaves both flags as they were, so mayHaveLink
        // means only that a link may be present.
        if (n->link) {
            n->mayHaveLink = true;
            n->plain = false;
        }
    }
    return self();
}

template <class Self>
Self& TweenControls<Self>::OnStart(TweenCallback callback) {
    if (TweenNode* n = TweenAccess::Find(id_)) n->onStart = std::move(callback);
    return self();
}

template <class Self>
Self& TweenControls<Self>::OnUpdate(TweenCallback callback) {
    if (TweenNode* n = TweenAccess::Find(id_)) {
        n->onUpdate = std::move(callback);
        if (n->onUpdate) n->mayHaveOnUpdate = true;
    }
    return self();
}

template <class Self>
Self& TweenControls<Self>::OnComplete(TweenCallback callback) {
    if (TweenNode* n = TweenAccess::Find(id_)) n->onComplete = std::move(callback);
    return self();
}

template <class Self>
Self& TweenControls<Self>::OnKill(TweenCallback callback) {
    if (TweenNode* n = TweenAccess::Find(id_)) n->onKill = std::move(callback);
    return self();
}

template <class Self>
float TweenControls<Self>::Duration() const {
    const TweenNode* n = TweenAccess::Find(id_);
    if (!n) return 0;
    // The order matters: once started, the measured duration wins. Before that, a speed-based
    // tween reports 0 because its duration field holds a speed: 5 there means 5 units per second,
    // not 5 seconds.
    if (n->started) return n->activeDuration;
    if (n->kind == NodeKind::Sequence) return n->timelineEnd;
    if (n->kind == NodeKind::Call || n->speedBased) return 0;
    return n->duration > 0.0f ? n->duration : 0.0f;
}

template <class Self>
int TweenControls<Self>::CompletedLoops() const {
    const TweenNode* n = TweenAccess::Find(id_);
    return n ? n->completedLoops : 0;
}

template <class Self>
const void* TweenControls<Self>::Target() const {
    const TweenNode* n = TweenAccess::Find(id_);
    return n ? n->target : nullptr;
}

// The header declares these two instantiations extern, so the member bodies are compiled here;
// they must stay below every definition above.
template class TweenControls<Tween>;
template class TweenControls<Sequence>;

} // namespace detail

using detail::NodeKind;
using detail::TweenAccess;
using detail::TweenNode;

Tween& Tween::SetEase(Ease ease) {
    // A sequence converts to a Tween, so its id can arrive here; the kind check leaves such a node
    // untouched.
    if (TweenNode* n = TweenAccess::Find(id_); n && n->kind != NodeKind::Sequence) n->ease = ease;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenNode* n = TweenAccess::Find(id_);
    if (!n) return *this;
    if (n->kind != NodeKind::Value && n->kind != NodeKind::Euler && n->kind != NodeKind::Jump) return *this;
    if (n->started) {
        Log::Warn("Tween::SetRelative after the tween started; ignored");
    } else {
        n->relative = relative;
    }
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    TweenNode* n = TweenAccess::Find(id_);
    // The null test comes first because Adjustable dereferences the node.
    if (!n || !detail::Adjustable(*n, "SetSpeedBased")) return *this;
    if (n->started) {
        Log::Warn("Tween::SetSpeedBased after the tween started; ignored");
    } else {
        n->speedBased = speedBased;
    }
    return *this;
}

Tween& Tween::FromPacked(const detail::Packed& value, detail::PackedKind kind) {
    // The kind travels along because packing loses the type: Vector3 (1, 2, 3) and Vector4 (1, 2,
    // 3, 0) give the same four floats.
    TweenAccess::SetFrom(id_, value, kind);
    return *this;
}

Sequence& Sequence::Append(Tween tween) {
    // The third argument selects the placement: 0 at the end, 1 alongside the last tween placed, 2
    // at the given time. Only the last uses a caller's time; the others pass 0.
    TweenAccess::Place(id_, tween.id(), 0, 0);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    TweenAccess::Place(id_, tween.id(), 1, 0);
    return *this;
}

Sequence& Sequence::Insert(float time, Tween tween) {
    TweenAccess::Place(id_, tween.id(), 2, time);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    TweenAccess::AppendInterval(id_, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    TweenAccess::PrependInterval(id_, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    // True asks for the end of the timeline, so the 0 is only a filler; InsertCallback passes
    // false with a real time.
    TweenAccess::PlaceCallback(id_, 0, std::move(callback), true);
    return *this;
}

Sequence& Sequence::InsertCallback(float time, TweenCallback callback) {
    TweenAccess::PlaceCallback(id_, time, std::move(callback), false);
    return *this;
}

} // namespace eng
