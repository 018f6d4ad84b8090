#include "game/bot/AutoBot.h"

#include "game/flow/GameManager.h"
#include "game/level/ObjSubject.h"
#include "game/level/Subject.h"
#include "game/level/ZoneBasic.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_X.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Runner {
namespace {

// The steering mapping of the blob: a drag of a fraction f of the screen width adds 1.3 f to the
// pending offset, which the blob works off at one unit per second, moving size x 4 units sideways
// per unit.
constexpr float kDragGain = 1.3f;
constexpr float kOffsetPerSecond = 1.0f;
constexpr float kWidthPerOffset = 4.0f;
// Below this pending offset the blob follows it without its braking rule.
constexpr float kGentleOffset = 0.09f;
constexpr int kLanes = 13;
// Frames after a scene starts before the first tap (the start screen settles).
constexpr int kStartDelayMin = 20;

} // namespace

bool AutoBot::TypeMemo::Watches(const eng::Component& c) {
    const std::type_info* type = &typeid(c);
    size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1);
    for (size_t probe = 0; probe < kSlots; ++probe, i = (i + 1) & (kSlots - 1)) {
        Slot& slot = slots_[i];
        if (slot.type == type) return slot.watched;
        if (!slot.type) {
            slot.type = type;
            slot.watched = dynamic_cast<const Subject*>(&c) || dynamic_cast<const ZoneBasic*>(&c) ||
                           dynamic_cast<const ObjSubject*>(&c);
            return slot.watched;
        }
    }
    // More types than slots: answer without keeping it.
    return dynamic_cast<const Subject*>(&c) || dynamic_cast<const ZoneBasic*>(&c) || dynamic_cast<const ObjSubject*>(&c);
}

AutoBot::AutoBot(Options options) : options_(options), random_(options.seed * 0x9E3779B97F4A7C15ull + 1) {
    // Room up front: the looks at the level fill these as it comes into view, mid-run.
    things_.reserve(256);
    ahead_.reserve(256);
    colliders_.reserve(64);
    colliderLists_.reserve(4096);
}

float AutoBot::PixelsForOffset(float offset, int screenWidth) {
    return offset / kDragGain * static_cast<float>(screenWidth);
}

float AutoBot::ScoreLane(float laneX, float blobX, float blobZ, float blobHalf, float forwardSpeed,
                         float sideSpeed, const std::vector<Thing>& ahead, float lookAhead) {
    float score = 0;
    const float way = laneX - blobX;
    // Gates met at one place are all taken: a lane through a good and a bad one counts the worst.
    struct Row {
        float z, sum, worst;
    };
    // Kept between calls: the bot scores several lanes every few frames.
    static thread_local std::vector<Row> gates;
    gates.clear();
    if (gates.capacity() < ahead.capacity()) gates.reserve(ahead.capacity()); // a row per thing at most
    const float forward = std::max(forwardSpeed, 0.1f);
    for (const Thing& t : ahead) {
        // Where the thing is when the blob catches up with it, if it moves.
        const float closing = forward - t.vz;
        const float dz0 = t.z - blobZ;
        if (dz0 < -blobHalf || dz0 > lookAhead) continue;
        const float time = closing > 0.1f ? std::max(dz0, 0.0f) / closing : std::max(dz0, 0.0f) / forward;
        const float dz = std::max(dz0, 0.0f);
        const float tx = t.x + t.vx * time;
        // Where the blob is then, steering to the lane at full speed.
        const float reach = sideSpeed * time;
        const float x = blobX + std::clamp(way, -reach, reach);
        const float gap = std::abs(x - tx) - t.halfWidth - blobHalf;
        const float near = 1.0f / (1.0f + dz * 0.08f);
        switch (t.kind) {
        case Kind::Hazard:
            // A margin around hazards: the blob's outline wobbles as it hops.
            if (gap < 0.25f) score -= 60.0f * (gap < 0 ? 1.0f : 0.5f);
            break;
        case Kind::Edible:
            if (gap < 0) score += (1.0f + 5.0f * t.gain) * near;
            break;
        case Kind::Gate: {
            // A good gate must be passed through; a bad one kept clear of by the blob's own half
            // width, as the gate beside it may grow the blob into it.
            if (t.gain >= 0 ? gap >= -0.05f : gap >= blobHalf) break;
            const float value = 12.0f * t.gain * near;
            auto row = std::find_if(gates.begin(), gates.end(), [&](const Row& r) { return std::abs(r.z - t.z) < 1.0f; });
            if (row == gates.end())
                gates.push_back({t.z, value, value});
            else {
                row->sum += value;
                row->worst = std::min(row->worst, value);
            }
            break;
        }
        case Kind::Ignore: break;
        }
    }
    for (const Row& r : gates) score += r.worst < 0 ? std::min(r.worst, r.sum) : r.sum;
    return score;
}

void AutoBot::Press(eng::Input& input, eng::Vector2 at) {
    pointer_ = at;
    held_ = true;
    ++presses_;
    input.MouseButton(0, true, at);
}

void AutoBot::Release(eng::Input& input) {
    if (!held_) return;
    held_ = false;
    input.MouseButton(0, false, pointer_);
}

void AutoBot::OnScene(eng::World& world) {
    scene_ = &world.activeScene();
    sceneFrames_ = 0;
    startDelay_ = kStartDelayMin + static_cast<int>(random_() % 20);
    gameManager_ = world.FindObjectOfType<GameManager>();
    things_.clear();
    knownValid_ = false;
    framesSinceCollect_ = 1 << 20;
    resultFrames_ = 0;
    tapCooldown_ = 0;
    releaseIn_ = -1;
    pendingOffset_ = 0;
    forwardSpeed_ = 2;
    decideIn_ = 0;
    // A seed leans a little more or less towards eating.
    noise_ = 0.2f + 0.4f * static_cast<float>(random_() % 1000) / 1000.0f;
    // Room for every object of the scene in the kept lists, made as the scene starts, so that the
    // looks in play allocate nothing; scoring nothing makes the gate rows' room.
    const size_t objects = scene_->objectCount();
    things_.reserve(objects);
    ahead_.reserve(objects);
    colliders_.reserve(objects);
    ScoreLane(0, 0, 0, 0, 0, 0, ahead_, 0);
}

bool AutoBot::Carries(const eng::GameObject& go) {
    for (const auto& c : go.components())
        if (watchedTypes_.Watches(*c)) return true;
    return go.CompareTag("Enemy");
}

bool AutoBot::Stamped(const std::vector<uint64_t>& marks, const eng::GameObject& go) const {
    const uint32_t i = go.id().index;
    return i < marks.size() && marks[i] == lookStamp_;
}

void AutoBot::Stamp(std::vector<uint64_t>& marks, const eng::GameObject& go) {
    const uint32_t i = go.id().index;
    if (i >= marks.size()) marks.resize(std::max<size_t>(i + 1, marks.size() * 2), 0);
    marks[i] = lookStamp_;
}

float AutoBot::HalfWidthOf(const eng::GameObject& go, float fallback) {
    // Which colliders lie in the subtree is kept per object while no object anywhere is switched
    // on or off, moved, or given or rid of a component; their bounds are read afresh each time.
    if (const uint64_t changes = eng::GameObject::hierarchyChanges(); changes != collidersAt_) {
        collidersAt_ = changes;
        colliderLists_.clear();
    }
    const eng::ObjectId id = go.id();
    if (id.index >= colliderSpans_.size())
        colliderSpans_.resize(std::max<size_t>(id.index + 1, colliderSpans_.size() * 2));
    ColliderSpan& span = colliderSpans_[id.index];
    if (span.generation != id.generation || span.at != collidersAt_) {
        go.GetComponentsInChildren(colliders_);
        span = {id.generation, collidersAt_, static_cast<uint32_t>(colliderLists_.size()),
                static_cast<uint32_t>(colliders_.size())};
        colliderLists_.insert(colliderLists_.end(), colliders_.begin(), colliders_.end());
    }
    const float x = go.transform().position().x;
    float half = 0;
    for (uint32_t i = span.first; i < span.first + span.count; ++i) {
        const eng::Collider* c = colliderLists_[i];
        if (!c->enabled()) continue;
        const eng::Bounds b = c->bounds();
        const float h = std::max(std::abs(b.center.x + b.extents.x - x), std::abs(b.center.x - b.extents.x - x));
        if (std::isfinite(h)) half = std::max(half, h);
    }
    return half > 0 ? half : fallback;
}

void AutoBot::UpdateKnown(eng::Scene& scene) {
    auto add = [&](eng::GameObject& go) {
        const eng::ObjectId id = go.id();
        if (id.index >= knownGeneration_.size())
            knownGeneration_.resize(std::max<size_t>(id.index + 1, knownGeneration_.size() * 2), 0);
        if (knownGeneration_[id.index] == id.generation) return;
        knownGeneration_[id.index] = id.generation;
        known_.push_back(&go);
    };
    const bool caughtUp = knownValid_ && scene.ForEachCarriedChangeSince(journalAt_, [&](eng::ObjectId id) {
        auto* go = dynamic_cast<eng::GameObject*>(eng::Object::Resolve(id));
        if (go && &go->scene() == &scene && Carries(*go)) add(*go);
    });
    if (!caughtUp) {
        known_.clear();
        std::fill(knownGeneration_.begin(), knownGeneration_.end(), 0);
        // Room for the level to grow into, so that the looks that follow allocate nothing.
        const size_t slots = 2 * eng::Object::IdSlots();
        for (auto* marks : {&watched_, &onPath_}) marks->resize(std::max(marks->size(), slots), 0);
        knownGeneration_.resize(std::max(knownGeneration_.size(), slots), 0);
        colliderSpans_.resize(std::max(colliderSpans_.size(), slots));
        scene.ForEachObject([&](eng::GameObject& go) {
            if (Carries(go)) add(go);
        });
        known_.reserve(2 * known_.size() + 64);
        knownValid_ = true;
    }
    journalAt_ = scene.carriedChanges();
    known_.erase(std::remove_if(known_.begin(), known_.end(), [](const eng::Ref<eng::GameObject>& r) { return !r.get(); }),
                 known_.end());
}

void AutoBot::Collect(eng::World& world) {
    eng::Scene& scene = world.activeScene();
    UpdateKnown(scene);
    // What the look keeps, and every object on the way down to it from its root.
    ++lookStamp_;
    for (const auto& ref : known_) {
        eng::GameObject* go = ref.get();
        if (!go || &go->scene() != &scene || !go->activeInHierarchy()) continue;
        if (!go->GetComponent<Subject>() && !go->GetComponent<ZoneBasic>() && !go->GetComponent<ObjSubject>() &&
            !go->CompareTag("Enemy"))
            continue;
        Stamp(watched_, *go);
        for (eng::GameObject* up = go; up && !Stamped(onPath_, *up); up = up->parentObject()) Stamp(onPath_, *up);
    }
    // The kept objects in hierarchy order (pre-order, roots in order), as a walk of the whole scene
    // would meet them: lane scoring adds up what it meets in this order.
    things_.clear();
    auto visit = [&](auto& self, eng::Transform& t) -> void {
        eng::GameObject& go = t.gameObject();
        if (!Stamped(onPath_, go)) return;
        if (Stamped(watched_, go)) things_.push_back({&go, go.transform().position(), -1, 0, 0});
        for (eng::Transform* child : t.children()) self(self, *child);
    };
    for (eng::Transform* root : scene.rootTransforms()) visit(visit, *root);
    framesSinceCollect_ = 0;
}

void AutoBot::Feed(eng::World& world, eng::Input& input, float frameTime) {
    if (&world.activeScene() != scene_) {
        Release(input);
        OnScene(world);
    }
    ++sceneFrames_;
    if (releaseIn_ > 0 && --releaseIn_ == 0) {
        // Let go this frame; grip again from the next.
        releaseIn_ = -1;
        Release(input);
        return;
    }
    GameManager* gm = gameManager_.get();
    if (!gm || !gm->pl_Main) {
        // A scene without a run (the boot scene, a loading screen): nothing to play.
        if (!gm && sceneFrames_ % 30 == 0) gameManager_ = world.FindObjectOfType<GameManager>();
        return;
    }
    const int w = eng::Screen::width(), h = eng::Screen::height();
    const eng::Vector2 grip{static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.3f};
    switch (gm->statusGame) {
    case GameManager::StatusGame::beginScena:
        if (!held_ && sceneFrames_ >= startDelay_) Press(input, grip);
        return;
    case GameManager::StatusGame::Game:
        if (releaseIn_ > 0) return;
        if (!held_) {
            Press(input, grip);
            return;
        }
        if (++framesSinceCollect_ > 30) Collect(world);
        Steer(input, *gm->pl_Main, frameTime * world.time().timeScale);
        // The drag keeps to the middle of the screen: near an edge it lets go and grips again.
        if (pointer_.x < static_cast<float>(w) * 0.1f || pointer_.x > static_cast<float>(w) * 0.9f)
            releaseIn_ = 1;
        return;
    case GameManager::StatusGame::Win:
    case GameManager::StatusGame::Lost:
        if (releaseIn_ < 0) Release(input);
        ++resultFrames_;
        if (options_.continueAfterResult) TapResultButton(world, input);
        return;
    }
}

void AutoBot::Steer(eng::Input& input, const PL_Main& player, float dt) {
    const eng::Vector3 p = player.transform().position();
    const float size = std::max(player.sizePlayer, PL_Main::kMinSizePlayer);
    if (dt > 0) {
        const float v = (p.z - lastZ_) / dt;
        if (v > 0 && v < 100) forwardSpeed_ += (v - forwardSpeed_) * 0.2f;
    }
    lastZ_ = p.z;
    clock_ += dt;

    float left = -3, right = 3;
    if (const PL_X* edges = player.pl_X.get()) {
        const float l = edges->Get_X_left(), r = edges->Get_X_right();
        if (std::isfinite(l)) left = l;
        if (std::isfinite(r)) right = r;
        if (right < left) std::swap(left, right);
    }
    if (--decideIn_ <= 0) {
        decideIn_ = 3;
        // The blob's body and its enemy sphere: whichever reaches further aside.
        float blobHalf = 0.5f * size;
        if (const auto* collider = player.GetComponentInChildren<PL_Collider>())
            blobHalf = std::max(blobHalf * 0.5f, HalfWidthOf(collider->gameObject(), blobHalf));
        if (const auto* sphere = player.GetComponentInChildren<PL_Ememy>())
            blobHalf = std::max(blobHalf, HalfWidthOf(sphere->gameObject(), blobHalf));
        ahead_.clear();
        const float tenths = static_cast<float>(PL_Collider::SizeInTenths(size));
        const float sideSpeed = size * kWidthPerOffset * kOffsetPerSecond;
        const float lookAhead = std::clamp(forwardSpeed_ * 3.0f, 6.0f, 30.0f);
        for (auto& w : things_) {
            const eng::GameObject* go = w.object.get();
            if (!go || !go->activeInHierarchy()) continue;
            const eng::Vector3 at = go->transform().position();
            // Speeds from where it was at the last look.
            if (w.seenAt >= 0 && clock_ > w.seenAt) {
                const float span = clock_ - w.seenAt;
                w.vx = (at.x - w.last.x) / span;
                w.vz = (at.z - w.last.z) / span;
            }
            w.last = at;
            w.seenAt = clock_;
            if (at.z < p.z - 2 || at.z > p.z + 60) continue;
            // What lane scoring would pass over anyway is not looked at more closely.
            if (const float dz = at.z - p.z; dz < -blobHalf || dz > lookAhead) continue;
            Thing t;
            t.x = at.x;
            t.z = at.z;
            t.vx = std::clamp(w.vx, -50.0f, 50.0f);
            t.vz = std::clamp(w.vz, -50.0f, 50.0f);
            if (const auto* s = go->GetComponent<Subject>()) {
                if (s->isDel) continue;
                if (go->CompareTag(kTagSubject) && s->isMeCanEat) {
                    t.kind = Kind::Edible;
                    t.gain = s->plusSize;
                } else if (go->CompareTag(kTagSubjectRight)) {
                    t.kind = Kind::Hazard;
                } else {
                    continue;
                }
            } else if (const auto* zone = go->GetComponent<ZoneBasic>()) {
                t.kind = Kind::Gate;
                t.gain = static_cast<float>(ZoneBasic::Change(zone->znak, zone->value, static_cast<int>(tenths))) / 10.0f;
                // A gate that would take the blob to its smallest is worse than its number says.
                if (size + t.gain < PL_Main::kMinSizePlayer + 0.05f) t.gain -= 1.0f;
            } else if (const auto* obj = go->GetComponent<ObjSubject>()) {
                if (size >= obj->scaleSize) continue;
                t.kind = Kind::Hazard;
            } else if (go->CompareTag("Enemy")) {
                t.kind = Kind::Hazard;
            } else {
                continue;
            }
            // Only for what is kept: the look at colliders is what costs.
            t.halfWidth = HalfWidthOf(*go);
            ahead_.push_back(t);
        }
        std::uniform_real_distribution<float> jitter(0.0f, noise_);
        float best = -std::numeric_limits<float>::infinity();
        float bestX = targetX_;
        for (int i = 0; i < kLanes; ++i) {
            const float x = left + (right - left) * static_cast<float>(i) / static_cast<float>(kLanes - 1);
            float s = ScoreLane(x, p.x, p.z, blobHalf, forwardSpeed_, sideSpeed, ahead_, lookAhead);
            // Keep to the chosen line unless another is clearly better; moving costs a little.
            s -= 0.15f * std::abs(x - p.x);
            if (std::abs(x - targetX_) < 0.3f) s += 0.5f;
            s += jitter(random_);
            if (s > best) {
                best = s;
                bestX = x;
            }
        }
        targetX_ = bestX;
    }
    targetX_ = std::clamp(targetX_, left, right);

    // Work off what is still pending the way the blob does, then drag for the rest of the way, at
    // most what the blob takes in one frame, so it follows without overshooting.
    const float used = std::min(std::abs(pendingOffset_), kOffsetPerSecond * dt);
    pendingOffset_ -= pendingOffset_ > 0 ? used : -used;
    const float error = targetX_ - p.x;
    if (std::abs(error) < 0.02f) return;
    const float wanted = error / (size * kWidthPerOffset) - pendingOffset_;
    const float cap = std::min(kOffsetPerSecond * dt * 1.2f, kGentleOffset);
    float add = std::clamp(wanted, -cap, cap);
    // A reversal drops what is pending the other way.
    if ((add > 0 && pendingOffset_ < 0) || (add < 0 && pendingOffset_ > 0)) pendingOffset_ = 0;
    pendingOffset_ += add;
    const float px = PixelsForOffset(add, eng::Screen::width());
    if (std::abs(px) < 0.01f) return;
    pointer_.x += px;
    input.MouseMove(pointer_);
}

void AutoBot::TapResultButton(eng::World& world, eng::Input& input) {
    if (tapCooldown_ > 0) {
        --tapCooldown_;
        return;
    }
    // The button shows after its screen's animation; wait for it to settle.
    if (resultFrames_ < 40 || held_) return;
    for (eng::Button* button : world.FindObjectsOfType<eng::Button>()) {
        if (!button->enabled() || !button->IsInteractable()) continue;
        const auto* rect = button->GetComponent<eng::RectTransform>();
        if (!rect) continue;
        const auto corners = rect->GetWorldCorners();
        const eng::Vector2 center{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
        if (center.x < 0 || center.y < 0 || center.x > static_cast<float>(eng::Screen::width()) ||
            center.y > static_cast<float>(eng::Screen::height()))
            continue;
        // Only a button that a tap there would reach: the topmost graphic is on it.
        const auto hits = eng::EventSystem::RaycastAll(center);
        if (hits.empty() || !hits.front().graphic) continue;
        bool onIt = false;
        for (const eng::Transform* t = &hits.front().graphic->transform(); t; t = t->parent())
            if (&t->gameObject() == &button->gameObject()) onIt = true;
        if (!onIt) continue;
        Press(input, center);
        releaseIn_ = 2;
        tapCooldown_ = 90;
        return;
    }
}

} // namespace Runner
