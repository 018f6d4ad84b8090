// Switching physics components on in the middle of play allocates nothing once the level has
// loaded: global operator new is counted in this executable (Bullet's own aligned allocator is not).
#include "../CountingNew.h"
#include "PhysicsTestSupport.h"

#include "platform/scene/World.h"

using namespace eng;
using namespace physicstest;

namespace {

// A person as the game builds one: a chain of bones, each a kinematic body whose collider is
// switched off until the person is knocked over, tied to its parent bone by a joint, and a trigger
// on the hips that joins with the ragdoll.
struct Person {
    GameObject* root = nullptr;
    std::vector<Rigidbody*> bones;
    std::vector<Collider*> colliders;
};

class PhysicsAllocations : public PhysicsFixture {
protected:
    Person MakePerson(float x, bool pooled) {
        Person p;
        const struct {
            const char* name;
            Vector3 pos, size;
            int parent; // bone index, -1 for none
        } bones[] = {{"Hips", {x, 1, 0}, {0.5f, 0.3f, 0.3f}, -1},
                     {"Chest", {x, 1.45f, 0}, {0.5f, 0.5f, 0.3f}, 0},
                     {"Head", {x, 1.9f, 0}, {0.3f, 0.3f, 0.3f}, 1},
                     {"Thigh", {x + 0.15f, 0.6f, 0}, {0.18f, 0.5f, 0.18f}, 0},
                     {"Shin", {x + 0.15f, 0.1f, 0}, {0.16f, 0.5f, 0.16f}, 3}};
        for (const auto& b : bones) {
            GameObject* go = Make(b.name, b.pos, b.parent < 0 ? nullptr : &p.bones[static_cast<size_t>(b.parent)]->transform());
            auto* c = go->AddComponent<BoxCollider>();
            c->size = b.size;
            c->SetEnabled(false);
            auto* rb = go->AddComponent<Rigidbody>();
            rb->isKinematic = true;
            if (b.parent >= 0) {
                auto* j = go->AddComponent<ConeTwistJoint>();
                j->connectedBody = p.bones[static_cast<size_t>(b.parent)];
                j->anchor = {0, b.size.y * 0.5f, 0};
                j->axis = {0, 1, 0};
            }
            go->SetLayer(Physics::kLooseBodiesLayer);
            p.bones.push_back(rb);
            p.colliders.push_back(c);
        }
        p.root = &p.bones[0]->gameObject();
        GameObject* sensor = Make("Sensor", {x, 1, 0}, &p.root->transform());
        auto* trigger = sensor->AddComponent<SphereCollider>();
        trigger->radius = 0.4f;
        trigger->isTrigger = true;
        trigger->SetEnabled(false);
        p.colliders.push_back(trigger);
        if (pooled) p.root->SetActive(false); // waits in its pool, never awoken
        Go(p.root);
        return p;
    }
    static void Fling(Person& p) {
        for (Collider* c : p.colliders) c->SetEnabled(true);
        for (Rigidbody* rb : p.bones) {
            rb->isKinematic = false;
            rb->AddForce(Vector3{0, 40, 20}, ForceMode::Impulse);
        }
    }
    long long AllocationsOf(const std::function<void()>& f) {
        const long long before = HeapAllocations();
        f();
        return HeapAllocations() - before;
    }
};

TEST_F(PhysicsAllocations, RagdollsSwitchedOnInPlayAllocateNothing) {
    Ground();
    constexpr int kPeople = 6;
    std::vector<Person> standing, pooled;
    for (int i = 0; i < kPeople; ++i) standing.push_back(MakePerson(static_cast<float>(i) * 3, false));
    for (int i = 0; i < kPeople; ++i) pooled.push_back(MakePerson(static_cast<float>(i) * 3, true));
    Steps(2);
    EXPECT_EQ(physics->stats().connectedJoints, 0);
    // One of each kind first: what the scene's own lists need for a switch-on is made then.
    Fling(standing[0]);
    Steps(1);
    pooled[0].root->SetActive(true);
    Fling(pooled[0]);
    Steps(1);

    for (int i = 1; i < kPeople; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AllocationsOf([&] {
                      Fling(standing[i]);
                      Steps(1);
                  }),
                  0)
            << "a standing person knocked over";
        EXPECT_EQ(AllocationsOf([&] {
                      pooled[i].root->SetActive(true);
                      Fling(pooled[i]);
                      Steps(1);
                  }),
                  0)
            << "a pooled person shown for the first time and knocked over";
    }
    EXPECT_EQ(physics->stats().connectedJoints, 2 * kPeople * 4);
    EXPECT_EQ(physics->stats().colliders, 1 + 2 * kPeople * 6);

    // Back to the pool and out again, knocked over once more.
    for (Person& p : standing) {
        EXPECT_EQ(AllocationsOf([&] {
                      p.root->SetActive(false);
                      Steps(1);
                      p.root->SetActive(true);
                      Fling(p);
                      Steps(1);
                  }),
                  0)
            << "switched off and on again";
    }
    EXPECT_EQ(physics->stats().connectedJoints, 2 * kPeople * 4);
    EXPECT_GT(standing.back().bones[2]->transform().position().y, 1.9f) << "flung up";
}

} // namespace
