// Cost of one fixed physics step in a level-like scene: a long track with 500 static colliders
// (props and thin gates, some of them triggers), 50 dynamic bodies that fall and come to rest, and
// the player's trigger running down the track at 100 units per second. Target: under 200 µs per
// step on one core.
// Ragdoll/fling: how far flung ragdolls' joints open (the distance between a joint's two ends),
// for tuning the joints' solver passes and correction against what they cost.
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

// Ragdolls built as the people of the game are (eleven bones, cone-twist joints at hips,
// shoulders, neck and spine, hinges at knees and elbows), flung as the game flings them: the upper
// body along a direction, the lower body up, then flying and tumbling over a ground for 5 s.
class RagdollField {
public:
    static constexpr int kRagdolls = 8;
    static constexpr float kDt = 1.0f / 60;

    RagdollField() : physics_(std::make_unique<PhysicsWorld>()) {
        Scene& scene = world_.activeScene();
        std::vector<GameObject*> roots;
        GameObject* ground = scene.CreateGameObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
        roots.push_back(ground);
        for (int i = 0; i < kRagdolls; ++i) roots.push_back(AddPerson(scene, {3.0f * static_cast<float>(i), 0, 0}));
        world_.StartLifecycle(roots);
    }

    // Held kinematic for a few steps as while animated, then flung; each one in its own direction.
    void Fling() {
        for (int i = 0; i < 3; ++i) physics_->Step(kDt);
        for (size_t p = 0; p < people_.size(); ++p) {
            const float a = 0.8f * static_cast<float>(p);
            const Vector3 dir = Vector3{std::sin(a), 0.6f, std::cos(a)}.normalized();
            for (Rigidbody* rb : people_[p].top) {
                rb->isKinematic = false;
                rb->AddForce(dir * 50, ForceMode::Impulse);
            }
            for (Rigidbody* rb : people_[p].bottom) {
                rb->isKinematic = false;
                rb->AddForce(Vector3::up() * 60, ForceMode::Impulse);
            }
        }
    }

    // One step, then every connected joint's gap into gaps.
    void Step(std::vector<float>& gaps) {
        physics_->Step(kDt);
        for (const Joint* j : joints_) {
            if (!j->isConnected()) continue;
            const Vector3 own = j->transform().TransformPoint(j->anchor);
            const Rigidbody* other = j->connectedBody.get();
            const Vector3 there = other ? other->transform().TransformPoint(j->connectedAnchor()) : j->connectedAnchor();
            gaps.push_back(Vector3::Distance(own, there));
        }
    }

private:
    struct Doll {
        std::vector<Rigidbody*> top, bottom;
    };

    GameObject* Node(Scene& scene, const char* name, Transform* parent, const Vector3& local) {
        GameObject* go = scene.CreateGameObject(name, parent);
        go->transform().SetLocalPosition(local);
        return go;
    }
    Rigidbody* Bone(Scene& scene, const char* name, Transform* parent, const Vector3& local, float mass) {
        GameObject* go = Node(scene, name, parent, local);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->isKinematic = true;
        rb->angularDrag = 0.5f;
        rb->drag = 0.1f;
        go->SetLayer(Physics::kLooseBodiesLayer);
        return rb;
    }
    void Capsule(Rigidbody* rb, float centreY, float radius, float height) {
        auto* c = rb->gameObject().AddComponent<CapsuleCollider>();
        c->center = {0, centreY, 0};
        c->radius = radius;
        c->height = height;
    }
    void Cone(Rigidbody* rb, Rigidbody* to, const Vector3& anchor, const Vector3& axis, float s1, float s2, float twist) {
        auto* j = rb->gameObject().AddComponent<ConeTwistJoint>();
        j->connectedBody = to;
        j->anchor = anchor;
        j->axis = axis;
        j->swingSpan1 = s1;
        j->swingSpan2 = s2;
        j->twistSpan = twist;
        joints_.push_back(j);
    }
    void Hinge(Rigidbody* rb, Rigidbody* to, float lower, float upper) {
        auto* j = rb->gameObject().AddComponent<HingeJoint>();
        j->connectedBody = to;
        j->axis = {1, 0, 0};
        j->lowerAngle = lower;
        j->upperAngle = upper;
        joints_.push_back(j);
    }

    GameObject* AddPerson(Scene& scene, const Vector3& at) {
        Doll p;
        GameObject* root = scene.CreateGameObject("Person");
        root->transform().SetPosition(at);
        Rigidbody* hip = Bone(scene, "Hip", &root->transform(), {0, 0.95f, 0}, 2.5f);
        hip->gameObject().AddComponent<BoxCollider>()->size = {0.38f, 0.22f, 0.24f};
        GameObject* spine1 = Node(scene, "Spine01", &hip->transform(), {0, 0.1f, 0});
        Rigidbody* spine = Bone(scene, "Spine02", &spine1->transform(), {0, 0.25f, 0}, 2);
        auto* chest = spine->gameObject().AddComponent<BoxCollider>();
        chest->center = {0, 0.12f, 0};
        chest->size = {0.42f, 0.5f, 0.26f};
        Cone(spine, hip, {0, -0.2f, 0}, {0, 1, 0}, 35, 35, 25);
        Rigidbody* head = Bone(scene, "Head", &spine->transform(), {0, 0.4f, 0}, 2);
        auto* skull = head->gameObject().AddComponent<SphereCollider>();
        skull->center = {0, 0.13f, 0};
        skull->radius = 0.14f;
        Cone(head, spine, {}, {0, 1, 0}, 40, 40, 40);
        p.top = {spine, head};
        for (float side : {-1.0f, 1.0f}) {
            GameObject* shoulder = Node(scene, "Shoulder", &spine->transform(), {0.27f * side, 0.3f, 0});
            Rigidbody* upper = Bone(scene, "UpperArm", &shoulder->transform(), {}, 2);
            Capsule(upper, -0.15f, 0.07f, 0.38f);
            Cone(upper, spine, {}, {0, -1, 0}, 80, 80, 40);
            Rigidbody* fore = Bone(scene, "ForeArm", &upper->transform(), {0, -0.3f, 0}, 2);
            Capsule(fore, -0.16f, 0.06f, 0.42f);
            Hinge(fore, upper, -140, 5);
            Rigidbody* thigh = Bone(scene, "Thigh", &hip->transform(), {0.12f * side, -0.05f, 0}, 2.5f);
            Capsule(thigh, -0.21f, 0.085f, 0.48f);
            Cone(thigh, hip, {}, {0, -1, 0}, 70, 45, 20);
            Rigidbody* calf = Bone(scene, "Calf", &thigh->transform(), {0, -0.43f, 0}, 2.5f);
            Capsule(calf, -0.2f, 0.075f, 0.46f);
            Hinge(calf, thigh, -5, 140);
            p.top.insert(p.top.end(), {upper, fore});
            p.bottom.insert(p.bottom.end(), {thigh, calf});
        }
        p.bottom.push_back(hip);
        people_.push_back(p);
        return root;
    }

    World world_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<Doll> people_;
    std::vector<Joint*> joints_;
};

// Each iteration flings eight ragdolls and follows them for 5 s (300 steps); the time is theirs.
// Counters: the joints' gaps over every step, in millimetres (mean, 99th percentile, largest).
void BM_RagdollFling(benchmark::State& state) {
    std::vector<float> gaps;
    for (auto _ : state) {
        state.PauseTiming();
        {
            RagdollField field;
            field.Fling();
            state.ResumeTiming();
            for (int i = 0; i < 300; ++i) field.Step(gaps);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (gaps.empty()) return;
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (float g : gaps) sum += g;
    state.counters["gap_mean_mm"] = 1000 * sum / static_cast<double>(gaps.size());
    state.counters["gap_p99_mm"] = 1000 * gaps[static_cast<size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
    state.counters["gap_max_mm"] = 1000 * gaps.back();
}
BENCHMARK(BM_RagdollFling)->Name("Ragdoll/fling")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
