#pragma once
// A bot that plays the runner as a player does: it looks at what lies ahead of the blob (subjects it
// can eat, gates and their numbers, enemies and subjects too big for it, the track edges) and answers
// with pointer events only: a tap to start, a press held and dragged sideways to steer, a release,
// and a tap on the result screen's button. Its caller feeds those events into the engine's input
// where a driver feeds real or scripted input, before each frame's tick; it never moves the blob
// nor changes game state.
#include "platform/input/Input.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <typeinfo>
#include <vector>

namespace eng {
class Collider;
class Component;
class GameObject;
class Scene;
class World;
} // namespace eng

namespace Runner {

class GameManager;
class PL_Main;

class AutoBot {
public:
    struct Options {
        // Varies the bot's choices a little, so that runs with other seeds play differently.
        uint64_t seed = 1;
        // After a result, taps the result screen's button (which loads the next level).
        bool continueAfterResult = true;
    };

    explicit AutoBot(Options options);

    // Before the tick of a frame lasting frameTime seconds: reads the running scene and feeds the
    // frame's pointer events into input.
    void Feed(eng::World& world, eng::Input& input, float frameTime);

    // The sideways position the bot steers to (world x), for logs and tests.
    float targetX() const { return targetX_; }
    int presses() const { return presses_; }

    // The drag, in screen pixels, that asks the blob to move `offset` units of its steering (a drag
    // across the whole screen width is 1 / 1.3 of a unit).
    static float PixelsForOffset(float offset, int screenWidth);

    // What can be seen ahead of the blob, classified against its size.
    enum class Kind { Edible, Hazard, Gate, Ignore };
    struct Thing {
        Kind kind = Kind::Ignore;
        float x = 0, z = 0;
        // Its sideways and forward speed (units per second): cars drive across and along.
        float vx = 0, vz = 0;
        float halfWidth = 0.3f;
        // Size change of a gate, or the size an edible subject adds.
        float gain = 0;
    };
    // The score of steering to laneX from blob x: what the blob would meet on the way there, given
    // its forward and sideways speeds (units per second) and its half width. Higher is better.
    static float ScoreLane(float laneX, float blobX, float blobZ, float blobHalf, float forwardSpeed,
                           float sideSpeed, const std::vector<Thing>& ahead, float lookAhead);

private:
    void OnScene(eng::World& world);
    void Collect(eng::World& world);
    // Whether the object carries what the look is after (a subject, a gate, an obstacle, an enemy).
    bool Carries(const eng::GameObject& go);
    void UpdateKnown(eng::Scene& scene);
    bool Stamped(const std::vector<uint64_t>& marks, const eng::GameObject& go) const;
    void Stamp(std::vector<uint64_t>& marks, const eng::GameObject& go);
    void Steer(eng::Input& input, const PL_Main& player, float dt);
    void TapResultButton(eng::World& world, eng::Input& input);
    void Press(eng::Input& input, eng::Vector2 at);
    void Release(eng::Input& input);

    Options options_;
    std::mt19937_64 random_;
    const eng::Scene* scene_ = nullptr;
    int64_t sceneFrames_ = 0;
    int startDelay_ = 0;
    eng::Ref<GameManager> gameManager_;
    struct Watched {
        eng::Ref<eng::GameObject> object;
        eng::Vector3 last;
        float seenAt = -1;
        float vx = 0, vz = 0;
    };
    std::vector<Watched> things_;
    float clock_ = 0;
    int64_t framesSinceCollect_ = 0;
    std::vector<Thing> ahead_;
    // Which component types make an object one the bot watches, by dynamic type: the look every
    // few frames asks it of every component of every active object.
    class TypeMemo {
    public:
        bool Watches(const eng::Component& c);

    private:
        static constexpr size_t kSlots = 128;
        struct Slot {
            const std::type_info* type = nullptr;
            bool watched = false;
        };
        std::array<Slot, kSlots> slots_{};
    };
    TypeMemo watchedTypes_;
    // Every object of the scene that carries what the look is after, active or not, in no order;
    // kept up to date from the scene's journal of carried changes, so the look need not walk the
    // whole scene. knownGeneration_ is, per object slot, the generation of the object known there.
    std::vector<eng::Ref<eng::GameObject>> known_;
    std::vector<uint32_t> knownGeneration_;
    bool knownValid_ = false;
    uint64_t journalAt_ = 0;
    // Per object slot, the look that last marked it as kept, or as on the way down to a kept one.
    std::vector<uint64_t> watched_, onPath_;
    uint64_t lookStamp_ = 0;
    // Half the sideways extent of an object's colliders (its own and its children's), about its x.
    float HalfWidthOf(const eng::GameObject& go, float fallback = 0.3f);
    std::vector<eng::Collider*> colliders_;
    // The colliders of each object's subtree as last found, back to back, and per object slot
    // where its run starts; all of it stands for the hierarchy as it was at collidersAt_.
    struct ColliderSpan {
        uint32_t generation = 0;
        uint64_t at = 0;
        uint32_t first = 0, count = 0;
    };
    std::vector<eng::Collider*> colliderLists_;
    std::vector<ColliderSpan> colliderSpans_;
    uint64_t collidersAt_ = ~uint64_t{0};

    // The pointer as the bot holds it.
    bool held_ = false;
    eng::Vector2 pointer_;
    int64_t releaseIn_ = -1;
    int64_t resultFrames_ = 0;
    int64_t tapCooldown_ = 0;
    int presses_ = 0;

    // Steering.
    float targetX_ = 0;
    float pendingOffset_ = 0;
    float lastZ_ = 0;
    float forwardSpeed_ = 2;
    int decideIn_ = 0;
    float noise_ = 0.3f;
};

} // namespace Runner
