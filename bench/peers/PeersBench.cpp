// Our engine layer against peer libraries on the same work, in one process, ending with the ratios:
// 500 float tweens advanced one frame (tweeny, a plain lerp loop), one fixed step of a level-like
// physics scene (a raw Bullet world holding the same bodies), dispatch to 1,000 observers (sigc++,
// Boost.Signals2, a plain loop). Peers that were not found at configure time are left out.
#include "bench/core/AllocationCounter.h"
#include "framework/core/ObserverHandleManager.h"
#include "framework/core/ObserverList.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#if GW_HAVE_TWEENY
#include <tweeny/tweeny.h>
#endif
#if GW_HAVE_SIGC
#include <sigc++/sigc++.h>
#endif
#if GW_HAVE_SIGNALS2
#include <boost/signals2.hpp>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTweens = 500;
constexpr float kFrame = 1.0f / 60.0f;
// Tweeny takes the same length in milliseconds as an int32_t: 1.0e6 s becomes 1.0e9, which still
// fits. A duration above about 2.1e6 s would overflow that conversion.
constexpr float kLongDuration = 1.0e6f; // seconds: nothing finishes during a run

// Tweens ------------------------------------------------------------------------------------------

void BM_Tweens_Ours(benchmark::State& state) {
    eng::TweenManager tweens;
    tweens.SetCapacity(kTweens, 0);
    std::vector<float> values(kTweens);
    // Each getter and setter keeps a pointer to its own element, so values must keep its size from
    // here on; a reallocation would leave the tweens writing to freed memory.
    for (float& f : values)
        tweens.To([p = &f] { return *p; }, [p = &f](float v) { *p = v; }, 1000.0f, kLongDuration)
            .SetEase(eng::Ease::Linear);
    // One update runs before the timed loop, so work that a tween needs once on its first update
    // does not count towards the cost of a frame.
    tweens.Update(kFrame, kFrame);
    for (auto _ : state) {
        tweens.Update(kFrame, kFrame);
        // DoNotOptimize lets the buffer's address escape and ClobberMemory makes the compiler
        // assume that memory is read. Without the pair it could drop the writes, since the values
        // are not used afterwards.
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tweens_Ours);

#if GW_HAVE_TWEENY
void BM_Tweens_Tweeny(benchmark::State& state) {
    std::vector<float> values(kTweens);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
        tweens.push_back(tweeny::from(0.0f).to(1000.0f).during(static_cast<int32_t>(kLongDuration * 1000)));
    for (auto _ : state) {
        // Tweeny takes an integer step as a time in milliseconds and a float as a fraction of the
        // whole progress, so the 1/60 s frame is passed as the integer 16.
        for (int i = 0; i < kTweens; ++i)
            values[static_cast<size_t>(i)] = tweens[static_cast<size_t>(i)].step(16);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tweens_Tweeny);
#endif

// What every tween library must at least do: advance a clock and write one lerp per value.
void BM_Tweens_PlainLoop(benchmark::State& state) {
    // The least state a linear tween needs. target points into the values vector of the benchmark,
    // which therefore must not be resized.
    struct Lerp {
        float* target;
        float from, to, elapsed, duration;
    };
    std::vector<float> values(kTweens);
    std::vector<Lerp> lerps;
    for (float& f : values) lerps.push_back({&f, 0.0f, 1000.0f, 0.0f, kLongDuration});
    for (auto _ : state) {
        for (Lerp& l : lerps) {
            l.elapsed += kFrame;
            // Once elapsed reaches the duration t stays at 1, so the value rests on its end; a
            // zero duration lands there too and is never divided by. After 60 frames t is about
            // 1/1.0e6, and the value written is about 0.001.
            const float t = l.elapsed < l.duration ? l.elapsed / l.duration : 1.0f;
            *l.target = l.from + (l.to - l.from) * t;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tweens_PlainLoop);

// Physics -----------------------------------------------------------------------------------------
// The scene of bench_physics: a 1,000-unit track with 500 static colliders (a tenth of them thin
// trigger gates), 50 loose bodies dropped on its first stretch, and a trigger box running down it.

constexpr float kStep = 0.02f;
constexpr float kTrackLength = 1000;
// At 0.02 s a step this moves the trigger 2 units per step, more than the 1.2 units of its own
// length. The whole track takes 500 steps, or 10 simulated seconds.
constexpr float kRunSpeed = 100;
// In steps: 300 of them are 6 simulated seconds between two drops.
constexpr int kDropEvery = 300;

enum class Kind { Box, Sphere, Capsule };
// One static collider described without reference to either engine, so that both levels are built
// from the same list. For a capsule size.y is the full height, caps included.
struct Piece {
    Kind kind;
    eng::Vector3 position;
    eng::Quaternion rotation;
    eng::Vector3 size; // box: full size; sphere and capsule: x is the radius
    bool trigger = false;
    int layer = 0;
};

// Builds the floor and 499 pieces along the track. The seed is fixed, so each call returns the
// same list and both levels get the same track. Draws come from one generator in sequence: adding,
// removing or reordering a Range call changes the pieces that follow.
std::vector<Piece> StaticPieces() {
    eng::Random rnd(42);
    std::vector<Piece> out;
    // The floor is 1 thick and centred at y = -0.5, so its top lies at y = 0, where the other
    // pieces stand. It reaches 20 units past either end of the track.
    out.push_back(
        {Kind::Box, {0, -0.5f, kTrackLength / 2}, eng::Quaternion::identity(), {20, 1, kTrackLength + 40}});
    for (int i = 0; i < 499; ++i) {
        // Spreads the pieces evenly, about 1.96 units apart, from z = 10 to about z = 988.
        const float z = 10 + (kTrackLength - 20) * static_cast<float>(i) / 499;
        // The pattern repeats every ten pieces: one trigger gate, five boxes, two spheres, two
        // capsules. Over 499 pieces that gives 50 gates, 250 boxes, 100 spheres and 99 capsules.
        const int kind = i % 10;
        Piece p{Kind::Box, {}, eng::Quaternion::identity(), {}, false, kind == 0 ? 0 : 6};
        if (kind == 0) {
            p.position = {0, 1.5f, z};
            p.size = {8, 3, 0.1f};
            p.trigger = true;
        } else if (kind < 6) {
            // Size is drawn before position because half the height sets the centre that puts the
            // box on the floor. Braced lists are evaluated from left to right, which keeps the
            // order of the draws fixed.
            p.size = {rnd.Range(0.3f, 2.0f), rnd.Range(0.3f, 3.0f), rnd.Range(0.3f, 2.0f)};
            p.position = {rnd.Range(-8.0f, 8.0f), p.size.y / 2, z};
            p.rotation = eng::Quaternion::Euler(0, rnd.Range(0.0f, 360.0f), 0);
        } else if (kind < 8) {
            p.kind = Kind::Sphere;
            const float r = rnd.Range(0.2f, 1.0f);
            p.position = {rnd.Range(-8.0f, 8.0f), r, z};
            p.size = {r, 0, 0};
        } else {
            p.kind = Kind::Capsule;
            p.position = {rnd.Range(-8.0f, 8.0f), 1, z};
            p.size = {0.3f, 2, 0};
        }
        out.push_back(p);
    }
    return out;
}

struct Drop {
    eng::Vector3 position;
    eng::Quaternion rotation;
};
// The starting poses of the 50 loose bodies, again from a fixed seed, so both levels drop them
// alike. They fall from 2 to 10 units up, on z = 5 to 120.
std::vector<Drop> Drops() {
    eng::Random rnd(7);
    std::vector<Drop> out;
    for (int i = 0; i < 50; ++i) {
        Drop d;
        d.position = {rnd.Range(-7.0f, 7.0f), rnd.Range(2.0f, 10.0f), rnd.Range(5.0f, 120.0f)};
        d.rotation = rnd.rotation();
        out.push_back(d);
    }
    return out;
}
// Both levels ask this for the shape of body i, so the same index is a box or a sphere in each: 25
// of either kind.
bool BodyIsBox(int i) { return i % 2 != 0; }

// Counts what the running trigger enters.
class EnterCounter final : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider&) override { ++enters; }
    long long enters = 0;
};

// The test level built from the engine's own objects and components. It offers the same Step,
// DropBodies, MeanHeight, Awake and TriggerEnters as RawLevel, which lets the step templates and
// the parity check treat the two alike.
class OurLevel {
public:
    OurLevel() : physics_(std::make_unique<eng::PhysicsWorld>()) {
        using namespace eng;
        Scene& scene = world_.activeScene();
        std::vector<GameObject*> roots;
        int n = 0;
        for (const Piece& p : StaticPieces()) {
            GameObject* go = scene.CreateGameObject(std::string("Piece").append(std::to_string(n++)));
            go->transform().SetPosition(p.position);
            go->transform().SetRotation(p.rotation);
            Collider* c = nullptr;
            if (p.kind == Kind::Box) {
                auto* box = go->AddComponent<BoxCollider>();
                box->size = p.size;
                c = box;
            } else if (p.kind == Kind::Sphere) {
                auto* sphere = go->AddComponent<SphereCollider>();
                sphere->radius = p.size.x;
                c = sphere;
            } else {
                auto* capsule = go->AddComponent<CapsuleCollider>();
                capsule->radius = p.size.x;
                capsule->height = p.size.y;
                c = capsule;
            }
            c->isTrigger = p.trigger;
            go->SetLayer(p.layer);
            roots.push_back(go);
        }
        for (int i = 0; i < 50; ++i) {
            GameObject* go = scene.CreateGameObject(std::string("Body").append(std::to_string(i)));
            // The box edge and the sphere's diameter are both 0.6. RawLevel repeats these sizes by
            // hand, so a change here has to be made there as well.
            if (BodyIsBox(i))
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
        // Step places the player itself by writing its transform, so the body is kinematic and is
        // not moved by gravity or contacts.
        player_->AddComponent<Rigidbody>()->isKinematic = true;
        counter_ = player_->AddComponent<EnterCounter>();
        roots.push_back(player_);
        // The bodies get their drop poses before the lifecycle starts; otherwise the 50 would
        // start piled up at the position they were created in.
        DropBodies();
        world_.StartLifecycle(roots);
    }
    void DropBodies() {
        static const std::vector<Drop> drops = Drops(); // made once: the drop itself allocates nothing
        // Body i takes drop i, so there must be at least as many drops as bodies; both counts are
        // 50.
        for (size_t i = 0; i < bodies_.size(); ++i) {
            eng::Rigidbody* rb = bodies_[i];
            rb->transform().SetPosition(drops[i].position);
            rb->transform().SetRotation(drops[i].rotation);
            // Clearing both velocities makes each drop start from the same state, whatever the
            // body was doing. The wake-up afterwards is for bodies that have settled and fallen
            // asleep.
            rb->SetVelocity({});
            rb->SetAngularVelocity({});
            rb->WakeUp();
        }
    }
    void Step() {
        runZ_ += kRunSpeed * kStep;
        // The run goes z = 2, 4, up to 1000 at step 500, then starts again at 0. RawLevel moves
        // its trigger by the same rule, so the two triggers stay level as long as both levels are
        // stepped equally often.
        if (runZ_ > kTrackLength) runZ_ = 0;
        player_->transform().SetPosition({0, 1, runZ_});
        physics_->Step(kStep);
    }
    double MeanHeight() const {
        double sum = 0;
        for (const eng::Rigidbody* rb : bodies_) sum += rb->transform().position().y;
        return sum / static_cast<double>(bodies_.size());
    }
    int Awake() const { return physics_->stats().awakeBodies; }
    long long TriggerEnters() const { return counter_->enters; }
    // A pool at work: every step, n bodies switch off and the n switched off a step ago come back.
    void CyclePool(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // With 50 bodies and n = 5, call 0 switches off bodies 0 to 4, call 1 switches off 5
            // to 9 and brings 0 to 4 back, and after ten calls the round starts over. Pass the
            // same n each time, since back is worked out from the current n.
            const size_t off = (cycle_ * n + i) % bodies_.size();
            // The body count is added before n is taken away because the arithmetic is unsigned:
            // in call 0 the sum is 45 + i, where 0 - 5 would wrap around. The guard below skips
            // that call, as nothing has been switched off yet.
            const size_t back = (cycle_ * n + bodies_.size() - n + i) % bodies_.size();
            if (cycle_ > 0) {
                // The body is lifted 2 units while still inactive, so it comes back above its old
                // place and has to fall and settle again.
                bodies_[back]->transform().SetPosition(bodies_[back]->transform().position() + eng::Vector3{0, 2, 0});
                bodies_[back]->gameObject().SetActive(true);
            }
            bodies_[off]->gameObject().SetActive(false);
        }
        ++cycle_;
    }

private:
    eng::World world_;
    std::unique_ptr<eng::PhysicsWorld> physics_;
    std::vector<eng::Rigidbody*> bodies_;
    eng::GameObject* player_ = nullptr;
    EnterCounter* counter_ = nullptr;
    float runZ_ = 0;
    size_t cycle_ = 0;
};

// The same bodies straight in Bullet, set up as a game would: default configuration, Dbvt
// broadphase, closed-form sphere-box contacts, static objects asleep, the trigger a kinematic body
// without contact response in a filter group that meets static objects, and the touching pairs
// read from the manifolds after each step. The trigger moves further than its own length in a
// step, so its path is swept too, and what it touches or passes is compared with the step before
// to count what it entered: the same work ours does for its callbacks.
class RawLevel {
public:
    RawLevel() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        // Bullet hands this function its pair as box then sphere, while the algorithm works on
        // sphere then box. The flag makes it exchange the two; without it the box would be treated
        // as the sphere.
        boxSphere_.m_swapped = true;
        dispatcher_.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox_);
        dispatcher_.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere_);
        // By default Bullet refreshes the bounds of every object in each step. With this off it
        // refreshes those of active objects, which is why the statics are put to sleep below and
        // the trigger is kept from sleeping.
        world_.setForceUpdateAllAabbs(false);
        world_.setGravity(btVector3(0, -9.81f, 0));
        for (const Piece& p : StaticPieces()) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(Shape(p.kind, p.size));
            // The pose must be set before the object is added: Bullet computes the bounds on
            // adding, and a sleeping static does not get them refreshed by later steps.
            obj->setWorldTransform(Pose(p.position, p.rotation));
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            obj->setCollisionFlags(flags);
            obj->setActivationState(ISLAND_SLEEPING);
            obj->setFriction(0.6f);
            // On a dynamics world the default filter puts the object in the static group and lets
            // it meet everything outside that group, the trigger's sensor group included.
            world_.addCollisionObject(obj.get());
            statics_.push_back(std::move(obj));
        }
        // Bullet multiplies the velocity by (1 - damping) to the power of the step length. Solving
        // for a factor of 1 - 0.05 * 0.02 = 0.999 per step gives 1 - 0.999^50, about 0.049.
        const float angularDamping = 1 - std::pow(1 - 0.05f * kStep, 1 / kStep);
        for (int i = 0; i < 50; ++i) {
            btCollisionShape* shape =
                BodyIsBox(i) ? Shape(Kind::Box, {0.6f, 0.6f, 0.6f}) : Shape(Kind::Sphere, {0.3f, 0, 0});
            btVector3 inertia;
            // Bullet does not derive inertia from the shape by itself; left at zero, the body
            // could not be turned by contacts. The mass is 1 here and in the construction info,
            // and the two must agree.
            shape->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, inertia);
            info.m_friction = 0.6f;
            info.m_linearSleepingThreshold = 0.1f;
            info.m_angularSleepingThreshold = 0.1f;
            info.m_angularDamping = angularDamping;
            auto body = std::make_unique<btRigidBody>(info);
            world_.addRigidBody(body.get());
            bodies_.push_back(std::move(body));
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, Shape(Kind::Box, {2, 2, 1.2f}));
        trigger_ = std::make_unique<btRigidBody>(info);
        // A mass of 0 makes Bullet flag the body as static. This call replaces the flags rather
        // than adding to them, so the body becomes kinematic and is no longer static.
        trigger_->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
        trigger_->setActivationState(DISABLE_DEACTIVATION);
        // Kinematic bodies default to the static group, which never meets static objects.
        world_.addRigidBody(trigger_.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        DropBodies();
    }
    void DropBodies() {
        static const std::vector<Drop> drops = Drops(); // made once: the drop itself allocates nothing
        for (size_t i = 0; i < bodies_.size(); ++i) {
            btRigidBody& b = *bodies_[i];
            b.setWorldTransform(Pose(drops[i].position, drops[i].rotation));
            // Bullet keeps a second pose for interpolation; it is moved along so that it does not
            // stay at the place the body was dropped from.
            b.setInterpolationWorldTransform(b.getWorldTransform());
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.activate(true);
        }
    }
    void Step() {
        runZ_ += kRunSpeed * kStep;
        if (runZ_ > kTrackLength) runZ_ = 0;
        // The old pose is read before the new one is written, since the sweep needs both ends of
        // the path.
        const btTransform from = trigger_->getWorldTransform();
        const btTransform to = Pose({0, 1, runZ_}, eng::Quaternion::identity());
        trigger_->setWorldTransform(to);
        // After the swap that ended the last step, met_ holds the objects from the step before
        // that one, so it has to be emptied first.
        met_.clear();
        // A jump back to the start is a teleport, not a path.
        if ((to.getOrigin() - from.getOrigin()).length() <= 1000 * kStep) {
            // The gate at about z = 49.28 shows why the path matters. The trigger covers 47.4 to
            // 48.6 in one step and 49.4 to 50.6 in the next, so it touches the gate in neither
            // position; the sweep from 48 to 50 finds it.
            PathCollector path(*this);
            world_.convexSweepTest(static_cast<const btConvexShape*>(trigger_->getCollisionShape()), from, to, path);
        }
        // With zero substeps Bullet advances by exactly the time given. With substeps it would
        // collect time and step when enough had built up, and rounding could make a call take no
        // step or two.
        world_.stepSimulation(kStep, 0, kStep);
        touching_ = 0;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            // A manifold exists as soon as the bounds of two objects overlap, so one without
            // contact points is a near miss and does not count as touching.
            if (m->getNumContacts() == 0) continue;
            ++touching_;
            if (m->getBody0() == trigger_.get()) met_.push_back(m->getBody1());
            if (m->getBody1() == trigger_.get()) met_.push_back(m->getBody0());
        }
        // The sweep and the manifolds can both report an object. Sorting and removing duplicates
        // makes it count once and gives the order that binary_search needs on the next step, when
        // this list has become before_.
        std::sort(met_.begin(), met_.end());
        met_.erase(std::unique(met_.begin(), met_.end()), met_.end());
        // An object counts as entered if it was not met in the step before. One met in steps 5, 6
        // and 7 adds one; met again in step 9 after a miss in step 8, it adds another.
        for (const btCollisionObject* o : met_)
            if (!std::binary_search(before_.begin(), before_.end(), o)) ++enters_;
        // Exchanging the two vectors keeps both buffers, so once they have grown large enough
        // these lists need no further heap allocations.
        met_.swap(before_);
        benchmark::DoNotOptimize(touching_);
    }
    long long TriggerEnters() const { return enters_; }
    double MeanHeight() const {
        double sum = 0;
        for (const auto& b : bodies_) sum += b->getWorldTransform().getOrigin().y();
        return sum / static_cast<double>(bodies_.size());
    }
    int Awake() const {
        int n = 0;
        for (const auto& b : bodies_) n += b->isActive() ? 1 : 0;
        return n;
    }

private:
    struct PathCollector final : btCollisionWorld::ConvexResultCallback {
        RawLevel& level;
        explicit PathCollector(RawLevel& l) : level(l) {}
        // The trigger is in the world it sweeps through, so without this test it would meet itself
        // and be counted as an entered object.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != level.trigger_.get() && ConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
            level.met_.push_back(r.m_hitCollisionObject);
            // m_closestHitFraction stays at its starting value of 1, so a hit does not shorten the
            // sweep for objects further on. Returning the fraction of the hit is how a nearest-hit
            // query would work.
            return m_closestHitFraction; // every object along the path
        }
    };
    static btTransform Pose(const eng::Vector3& p, const eng::Quaternion& q) {
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    }
    btCollisionShape* Shape(Kind kind, const eng::Vector3& size) {
        std::unique_ptr<btCollisionShape> shape;
        if (kind == Kind::Box) {
            auto box = std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2));
            // Caps the collision margin at 5% of the thinnest side: 0.005 for a gate 0.1 thick and
            // 0.03 for a 0.6 cube, while the floor gets the full 0.04.
            box->setMargin(std::min(0.04f, 0.05f * std::min(size.x, std::min(size.y, size.z))));
            shape = std::move(box);
        } else if (kind == Kind::Sphere) {
            shape = std::make_unique<btSphereShape>(size.x);
        } else {
            // Bullet wants the distance between the centres of the two caps, not the full height:
            // for height 2 and radius 0.3 that is 1.4.
            shape = std::make_unique<btCapsuleShape>(size.x, size.y - 2 * size.x);
        }
        // The vector holds owning pointers, so the address returned stays valid when it grows.
        // Each call makes a new shape; none are shared between bodies.
        shapes_.push_back(std::move(shape));
        return shapes_.back().get();
    }

    // Members are constructed in the order they are declared. The dispatcher reads the
    // configuration while it is being built, and world_ is given the four objects it works with,
    // so these have to come first.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox_, boxSphere_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::unique_ptr<btRigidBody> trigger_;
    float runZ_ = 0;
    int touching_ = 0;
    std::vector<const btCollisionObject*> met_, before_;
    long long enters_ = 0;
};

template <class Level>
void StepMoving(benchmark::State& state) {
    Level level;
    level.Step(); // the first step builds the world
    int n = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        // Dropping the bodies again every 300 steps keeps them from coming to rest. The first drop
        // is the one made by the constructor, and the later ones fall inside the measured time.
        if (++n % kDropEvery == 0) level.DropBodies();
        level.Step();
    }
    state.counters["allocs_per_step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(n);
}
template <class Level>
void StepResting(benchmark::State& state) {
    Level level;
    // 400 steps are 8 simulated seconds for the bodies to settle in, outside the timing. The
    // trigger still runs down the track while the steps are measured, and the awake counter tells
    // whether the bodies were really at rest.
    for (int i = 0; i < 400; ++i) level.Step();
    int n = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        level.Step();
        ++n;
    }
    state.counters["allocs_per_step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(n);
    state.counters["awake"] = level.Awake();
}
// Pooled bodies switching off and on while the level runs: once every body has cycled, what it
// costs to bring them back.
void BM_PhysicsPoolCycling_Ours(benchmark::State& state) {
    OurLevel level;
    for (int i = 0; i < 400; ++i) level.Step();
    // 60 calls of 5 bodies go round the 50 bodies six times, so the timed loop starts with bodies
    // that have already been switched off and on.
    for (int i = 0; i < 60; ++i) {
        level.CyclePool(5);
        level.Step();
    }
    int n = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        level.CyclePool(5);
        level.Step();
        ++n;
    }
    state.counters["allocs_per_step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(n);
}
void BM_PhysicsMoving_Ours(benchmark::State& s) { StepMoving<OurLevel>(s); }
void BM_PhysicsMoving_RawBullet(benchmark::State& s) { StepMoving<RawLevel>(s); }
void BM_PhysicsResting_Ours(benchmark::State& s) { StepResting<OurLevel>(s); }
void BM_PhysicsResting_RawBullet(benchmark::State& s) { StepResting<RawLevel>(s); }
BENCHMARK(BM_PhysicsMoving_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsMoving_RawBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsResting_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsResting_RawBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsPoolCycling_Ours)->Unit(benchmark::kMicrosecond);

// The two worlds must simulate the same thing for the timing to mean anything: after the bodies
// have settled, about the same mean height, the same bodies awake, and the running trigger has
// entered about as many objects in both.
bool PhysicsParity() {
    OurLevel ours;
    RawLevel raw;
    for (int i = 0; i < 400; ++i) {
        ours.Step();
        raw.Step();
    }
    const double a = ours.MeanHeight(), b = raw.MeanHeight();
    const long long ea = ours.TriggerEnters(), eb = raw.TriggerEnters();
    // Requiring raw enters above zero keeps two levels whose triggers met nothing from passing as
    // equal. The enter counts may differ by 5% of the raw one: 100 raw enters accept 95 to 105 of
    // ours.
    const bool agree = std::abs(a - b) < 0.1 && ours.Awake() == raw.Awake() && eb > 0 &&
                       std::abs(static_cast<double>(ea - eb)) <= 0.05 * static_cast<double>(eb);
    std::printf("physics parity after 8 s: mean body height %.3f ours, %.3f raw Bullet; awake %d ours, %d raw; "
                "trigger enters %lld ours, %lld raw: %s\n",
                a, b, ours.Awake(), raw.Awake(), ea, eb, agree ? "agree" : "DIFFER");
    return agree;
}

// Dispatch ----------------------------------------------------------------------------------------

constexpr int kObservers = 1000;
// The time of such a loop depends on where the observers sit in memory relative to the buffer of
// pointers to them (loads and stores whose addresses share their low 12 bits stall), by up to half
// in either direction. Each dispatch benchmark runs at eight placements of the observers, 504 bytes
// apart, and the ratios compare the means over them.
constexpr int kPlacements = 8;
// The 504 bytes hold as long as a Mover takes 24 bytes, so a new field changes the spacing. Eight
// steps make 4,032 bytes, just under the 4,096 after which the low 12 bits of an address repeat.
constexpr int kPlacementStep = 21; // observers: 504 bytes

struct IOnUpdate : virtual Groundwork::IObserver {
    virtual void Do(float timeDelta) = 0;
};
struct Mover final : IOnUpdate {
    void Do(float timeDelta) override { position += speed * timeDelta; }
    float position = 0;
    float speed = 1;
};

// Observers shifted by the benchmark's placement.
struct Movers {
    // Allocates 1,168 observers and uses 1,000 of them, starting at the shift. The largest shift
    // is 7 * 21 = 147, so the last one used is number 1,146 and the range stays inside the
    // storage.
    explicit Movers(const benchmark::State& state)
        : storage(kObservers + kPlacements * kPlacementStep),
          first(static_cast<size_t>(state.range(0) * kPlacementStep)) {}
    Mover* begin() { return storage.data() + first; }
    Mover* end() { return begin() + kObservers; }
    std::vector<Mover> storage;
    size_t first;
};

void BM_Dispatch_Ours(benchmark::State& state) {
    Groundwork::ObserverList<IOnUpdate> list;
    Movers movers(state);
    // Declared last and so destroyed first, while the list and the observers it has linked still
    // exist.
    Groundwork::ObserverHandleManager manager;
    for (Mover& m : movers) manager.Observe(list, &m);
    list.Dispatch(kFrame);
    for (auto _ : state) {
        list.Dispatch(kFrame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dispatch_Ours)->DenseRange(0, kPlacements - 1);

void BM_Dispatch_PlainLoop(benchmark::State& state) {
    Movers movers(state);
    // Holding interface pointers keeps the virtual call in the loop. With Mover pointers the
    // compiler could inline Do, as the class is final, and the loop would no longer be a fair
    // base.
    std::vector<IOnUpdate*> list;
    for (Mover& m : movers) list.push_back(&m);
    for (auto _ : state) {
        for (IOnUpdate* o : list) o->Do(kFrame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dispatch_PlainLoop)->DenseRange(0, kPlacements - 1);

#if GW_HAVE_SIGC
void BM_Dispatch_Sigc(benchmark::State& state) {
    Movers movers(state);
    sigc::signal<void(float)> signal;
    for (Mover& m : movers) signal.connect(sigc::mem_fun(m, &Mover::Do));
    for (auto _ : state) {
        signal.emit(kFrame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dispatch_Sigc)->DenseRange(0, kPlacements - 1);
#endif

#if GW_HAVE_SIGNALS2
void BM_Dispatch_Signals2(benchmark::State& state) {
    Movers movers(state);
    boost::signals2::signal<void(float)> signal;
    // Mover is final, so the call inside the lambda can be bound directly; the signal's own cost
    // per slot is what remains to be measured.
    for (Mover& m : movers) signal.connect([p = &m](float dt) { p->Do(dt); });
    for (auto _ : state) {
        signal(kFrame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dispatch_Signals2)->DenseRange(0, kPlacements - 1);
#endif

// Ratios ------------------------------------------------------------------------------------------

class Collector final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark. Runs of one benchmark
        // at several arguments (placements) count by their mean.
        bool hasMedian = false;
        for (const Run& r : runs) hasMedian |= r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (hasMedian ? r.run_type != Run::RT_Aggregate || r.aggregate_name != "median"
                          : r.run_type == Run::RT_Aggregate)
                continue;
            // The function name leaves out the arguments, so the eight placements of a dispatch
            // benchmark add to one entry.
            Mean& m = sums[r.run_name.function_name];
            // The adjusted time is per iteration and in the benchmark's own unit. Two benchmarks
            // compared by PrintRatio must therefore be registered with the same unit, as the
            // physics ones are with microseconds.
            m.sum += r.GetAdjustedCPUTime();
            ++m.count;
            // Written anew after each run, so times holds the mean so far: runs of 10 and 14 leave
            // 10, then 12.
            times[r.run_name.function_name] = m.sum / m.count;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

private:
    struct Mean {
        double sum = 0;
        int count = 0;
    };
    std::map<std::string, Mean> sums;
};

// Prints one line with our time divided by the peer's, so 1.20x means we take 20% longer and would
// miss a target of 1.15. If either benchmark did not run, because it was filtered out or its
// library is absent, the line is left out.
void PrintRatio(const Collector& c, const char* what, const std::string& ours, const std::string& peer,
                double target) {
    const auto a = c.times.find(ours), b = c.times.find(peer);
    if (a == c.times.end() || b == c.times.end()) return;
    const double ratio = a->second / b->second;
    std::printf("  %-44s %6.2fx  (target <= %.2fx: %s)\n", what, ratio, target,
                ratio <= target ? "met" : "not met");
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Runs before the benchmarks and whatever filter is given. A mismatch does not stop the
    // timings, but the program then ends with exit code 1; a missed ratio target leaves the exit
    // code alone.
    const bool parity = PhysicsParity();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    std::printf("\nours against the peers (CPU time ratio, lower is better):\n");
    PrintRatio(collector, "500 tweens, one frame / tweeny", "BM_Tweens_Ours", "BM_Tweens_Tweeny", 1.0);
    PrintRatio(collector, "500 tweens, one frame / plain lerp loop", "BM_Tweens_Ours", "BM_Tweens_PlainLoop",
               5.0);
    PrintRatio(collector, "physics step, moving / raw Bullet", "BM_PhysicsMoving_Ours",
               "BM_PhysicsMoving_RawBullet", 1.15);
    PrintRatio(collector, "physics step, at rest / raw Bullet", "BM_PhysicsResting_Ours",
               "BM_PhysicsResting_RawBullet", 1.3);
    PrintRatio(collector, "dispatch to 1,000 observers / plain loop", "BM_Dispatch_Ours",
               "BM_Dispatch_PlainLoop", 1.3);
    PrintRatio(collector, "dispatch to 1,000 observers / sigc++", "BM_Dispatch_Ours", "BM_Dispatch_Sigc",
               1.0);
    PrintRatio(collector, "dispatch to 1,000 observers / Boost.Signals2", "BM_Dispatch_Ours",
               "BM_Dispatch_Signals2", 1.0);
    return parity ? 0 : 1;
}
