// Cost of one fixed physics step in a level-like scene: a long track with 500 static colliders
// (props and thin gates, some of them triggers), 50 dynamic bodies that fall and come to rest, and
// the player's trigger running down the track at 100 units per second. Target: under 200 µs per
// step on one core.
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace eng;

constexpr float kStep = 0.02f;
constexpr float kTrackLength = 1000;
constexpr float kRunSpeed = 100;

class Level {
public:
    Level() : physics_(std::make_unique<PhysicsWorld>()) {
        Random rnd(42);
        Scene& scene = world_.activeScene();
        std::vector<GameObject*> roots;
        GameObject* ground = scene.CreateGameObject("Ground");
        ground->transform().SetPosition({0, -0.5f, kTrackLength / 2});
        ground->AddComponent<BoxCollider>()->size = {20, 1, kTrackLength + 40};
        roots.push_back(ground);
        for (int i = 0; i < 499; ++i) {
            GameObject* go = scene.CreateGameObject(std::string("Prop").append(std::to_string(i)));
            const float z = 10 + (kTrackLength - 20) * static_cast<float>(i) / 499;
            const int kind = i % 10;
            if (kind == 0) { // a thin gate across the track
                go->transform().SetPosition({0, 1.5f, z});
                auto* c = go->AddComponent<BoxCollider>();
                c->size = {8, 3, 0.1f};
                c->isTrigger = true;
            } else if (kind < 6) {
                const Vector3 size{rnd.Range(0.3f, 2.0f), rnd.Range(0.3f, 3.0f), rnd.Range(0.3f, 2.0f)};
                go->transform().SetPosition({rnd.Range(-8.0f, 8.0f), size.y / 2, z});
                go->transform().SetRotation(Quaternion::Euler(0, rnd.Range(0.0f, 360.0f), 0));
                go->AddComponent<BoxCollider>()->size = size;
            } else if (kind < 8) {
                const float r = rnd.Range(0.2f, 1.0f);
                go->transform().SetPosition({rnd.Range(-8.0f, 8.0f), r, z});
                go->AddComponent<SphereCollider>()->radius = r;
            } else {
                go->transform().SetPosition({rnd.Range(-8.0f, 8.0f), 1, z});
                go->AddComponent<CapsuleCollider>()->radius = 0.3f;
            }
            go->SetLayer(kind == 0 ? 0 : 6);
            roots.push_back(go);
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* go = scene.CreateGameObject(std::string("Body").append(std::to_string(i)));
            if (i % 2)
                go->AddComponent<BoxCollider>()->size = {0.6f, 0.6f, 0.6f};
            else
                go->AddComponent<SphereCollider>()->radius = 0.3f;
            bodies_.push_back(go->AddComponent<Rigidbody>());
            go->SetLayer(Physics::kLooseBodiesLayer);
            roots.push_back(go);
        }
        player_ = scene.CreateGameObject("Player");
        auto* trigger = player_->AddComponent<BoxCollider>();
        trigger->size = {2, 2, 1.2f};
        trigger->isTrigger = true;
        player_->AddComponent<Rigidbody>()->isKinematic = true;
        roots.push_back(player_);
        Drop();
        world_.StartLifecycle(roots);
    }

    // The bodies fall again from where they started, scattered over the first stretch of track.
    void Drop() {
        Random rnd(7);
        for (Rigidbody* rb : bodies_) {
            rb->transform().SetPosition({rnd.Range(-7.0f, 7.0f), rnd.Range(2.0f, 10.0f), rnd.Range(5.0f, 120.0f)});
            rb->transform().SetRotation(rnd.rotation());
            rb->SetVelocity({});
            rb->SetAngularVelocity({});
            rb->WakeUp();
        }
    }

    void Step() {
        runZ_ += kRunSpeed * kStep;
        if (runZ_ > kTrackLength) runZ_ = 0;
        player_->transform().SetPosition({0, 1, runZ_});
        physics_->Step(kStep);
    }

    PhysicsWorld& physics() { return *physics_; }

private:
    World world_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<Rigidbody*> bodies_;
    GameObject* player_ = nullptr;
    float runZ_ = 0;
};

void Report(benchmark::State& state, Level& level) {
    const PhysicsWorld::Stats s = level.physics().stats();
    state.counters["colliders"] = s.colliders;
    state.counters["awake_bodies"] = s.awakeBodies;
    state.counters["contacts"] = s.touchingPairs;
}

// Bodies dropped again every 300 steps (6 s): the average over falling, settling and resting.
void BM_StepFallingAndResting(benchmark::State& state) {
    Level level;
    int n = 0;
    for (auto _ : state) {
        if (++n % 300 == 0) level.Drop();
        level.Step();
    }
    Report(state, level);
}
BENCHMARK(BM_StepFallingAndResting)->Unit(benchmark::kMicrosecond);

// Everything at rest but the running trigger.
void BM_StepResting(benchmark::State& state) {
    Level level;
    for (int i = 0; i < 400; ++i) level.Step();
    for (auto _ : state) level.Step();
    Report(state, level);
}
BENCHMARK(BM_StepResting)->Unit(benchmark::kMicrosecond);

// The first second after the drop, every body in the air or landing.
void BM_StepFalling(benchmark::State& state) {
    Level level;
    int n = 0;
    for (auto _ : state) {
        if (++n % 50 == 0) {
            state.PauseTiming();
            level.Drop();
            state.ResumeTiming();
        }
        level.Step();
    }
    Report(state, level);
}
BENCHMARK(BM_StepFalling)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
