// People from the shipped template: the look (character table, materials), the body built from
// primitives, the idle sequence and the gaits, the ragdoll, the Del result and its delay.
#include "LevelTestSupport.h"

#include "framework/core/Rand.h"
#include "framework/pools/EffectKinds.h"
#include "game/level/SubjectPeople.h"
#include "game/level/SubjectPeople_RagBoll.h"
#include "game/level/SubjectPeople_anim.h"
#include "game/level/SubjectPeople_model.h"
#include "game/level/SubjectPeople_view.h"
#include "platform/anim/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>
#include <set>

namespace leveltest {
namespace {

using Anim = SubjectPeople_anim;

// The order is shared with the tables of materials and objects below, which are read with the same
// index, so a new character has to go to the same place in each. The scene objects carry these
// names after the prefix CH_.
const char* const kCharacters[] = {"BusinessMan", "FireFighter", "Hobo",     "Pimp",      "Policeman",
                                   "Prostitute",  "Punk",        "RiotCop",  "Roadworker", "Robber",
                                   "Sheriff",     "StreetMan",   "Trucker",  "Woman"};

class PeopleTest : public LevelTest {
protected:
    // The level services and one person named "It" at pos; extra keys go into the instance.
    void LoadPerson(Vector3 pos = {0, 0, 10}, json extra = json::object()) {
        json person = {{"name", "It"}, {"template", "people/person"}, {"pos", {pos.x, pos.y, pos.z}}};
        // An extra key replaces the whole value, so a given pos or template takes the place of the
        // one above.
        for (auto& [k, v] : extra.items()) person[k] = v;
        Load(json::array({person}));
    }
    // Dereferences what it finds; once the person may be gone, ask Alive() first.
    SubjectPeople& It() const { return *Get<SubjectPeople>("It"); }
    Anim& ItAnim() const { return *Get<Anim>("It"); }
    eng::Animator& ItAnimator() const { return *Get<eng::Animator>("It"); }
    bool Alive() const { return Find("It") != nullptr; }

    // The characters shown now.
    std::vector<std::string> ShownCharacters() const {
        // All that show are collected, not just the first, so a test notices when two characters
        // are visible at once.
        std::vector<std::string> shown;
        for (const char* c : kCharacters)
            if (eng::GameObject* go = Find(std::string("It/CH_") + c); go && go->activeSelf()) shown.push_back(c);
        return shown;
    }
    const std::vector<eng::MaterialRef>& Materials(SubjectPeople_view& v, const std::string& c) const {
        // Pointers to the view's own lists in the order of kCharacters; the returned reference is
        // good only while the view exists.
        const std::vector<eng::MaterialRef>* all[] = {&v.MT_BusinessMan, &v.MT_FireFighter, &v.MT_Hobo,
                                                      &v.MT_Pimp,        &v.MT_Policeman,   &v.MT_Prostitute,
                                                      &v.MT_Punk,        &v.MT_RiotCop,     &v.MT_Roadworker,
                                                      &v.MT_Robber,      &v.MT_Sheriff,     &v.MT_StreetMan,
                                                      &v.MT_Trucker,     &v.MT_Woman};
        for (size_t i = 0; i < std::size(kCharacters); ++i)
            if (c == kCharacters[i]) return *all[i];
        // An unknown name fails the test with a message, as there is no list to refer to.
        throw std::runtime_error("no character " + c);
    }
    // Active bursts (the level's only pooled effect of kind Effect_std).
    std::vector<Vector3> Bursts() const {
        std::vector<Vector3> out;
        for (auto* e : engine->world().FindObjectsOfType<Groundwork::Effect_std>())
            if (e->gameObject().activeInHierarchy()) out.push_back(e->transform().position());
        return out;
    }
    // Plain pointers in the order of the list, which a test can take before Del and compare or
    // step through afterwards; they are good while the person exists.
    std::vector<eng::Rigidbody*> Bodies(const std::vector<eng::Ref<eng::Rigidbody>>& list) const {
        std::vector<eng::Rigidbody*> out;
        for (const auto& r : list) out.push_back(r.get());
        return out;
    }
    float SecondsUntilGone(float maxSeconds) {
        // Looks before it runs a frame, so a person already gone gives 0. The answer counts real
        // frames, and -1 means that the person outlived the limit.
        for (int i = 0; i <= static_cast<int>(maxSeconds * 60); ++i) {
            if (!Alive()) return static_cast<float>(i) / 60.0f;
            Frames(1);
        }
        return -1;
    }
};

// The look ------------------------------------------------------------------------------------

// The view draws r = Rand.Int(17) first and the material index second; replaying the draws from
// the same seed says which character and material each person must get.
TEST_F(PeopleTest, CharacterTableAndMaterialForEveryDraw) {
    // Seventeen draws for fourteen characters: 13 to 16 all give the woman, who is thus four times
    // as likely as any other.
    const std::string expected[17] = {"BusinessMan", "FireFighter", "Hobo",      "Pimp",   "Policeman", "Prostitute",
                                      "Punk",        "RiotCop",     "Roadworker", "Robber", "Sheriff",   "StreetMan",
                                      "Trucker",     "Woman",       "Woman",      "Woman",  "Woman"};
    // Zero means that no seed was found yet, which is why the search below starts at seed 1.
    uint32_t seedFor[17] = {};
    int found = 0;
    // Keeps the first seed that gives each r. The limit ends the search if some value never comes
    // up, and the assertion after it then fails.
    for (uint32_t s = 1; found < 17 && s < 5000; ++s) {
        Groundwork::Rand::Seed(s);
        const int r = Groundwork::Rand::Int(17);
        if (seedFor[r] == 0) seedFor[r] = s, ++found;
    }
    ASSERT_EQ(found, 17);
    for (int r = 0; r < 17; ++r) {
        SCOPED_TRACE("r = " + std::to_string(r));
        engine->world().UnloadActiveScene();
        // Plays the draws through once: the first is the character and is thrown away, the second
        // is the material.
        Groundwork::Rand::Seed(seedFor[r]);
        (void)Groundwork::Rand::Int(17);
        // Every character has four materials in the shipped template.
        const int m = Groundwork::Rand::Int(4);
        // Seeds again, so that the view gets the same two numbers. This holds only as long as
        // nothing else draws from Rand before the view while the person loads.
        Groundwork::Rand::Seed(seedFor[r]);
        LoadPerson();
        EXPECT_EQ(ShownCharacters(), std::vector<std::string>{expected[r]});
        auto& view = *Get<SubjectPeople_view>("It");
        auto* skin = Find("It/CH_" + expected[r])->GetComponent<eng::SkinnedMeshRenderer>();
        ASSERT_NE(skin, nullptr);
        const auto& mats = Materials(view, expected[r]);
        ASSERT_EQ(mats.size(), 4u);
        // Compares addresses: the renderer must refer to the very material in the list and not to
        // an equal copy.
        EXPECT_EQ(skin->sharedMaterial(), mats[static_cast<size_t>(m)].ptr());
        // The subject's renderer is the one that shows.
        EXPECT_EQ(It()._renderer.get(), skin);
    }
}

TEST_F(PeopleTest, TemplateHasEveryCharacterAndMaterials) {
    LoadPerson();
    auto& view = *Get<SubjectPeople_view>("It");
    // A set of addresses, so a material used twice counts once. The 14 lists of 4 give 56 only if
    // no two entries anywhere are the same.
    std::set<const eng::Material*> all;
    const eng::Ref<eng::GameObject>* objects[] = {&view.CH_BusinessMan, &view.CH_FireFighter, &view.CH_Hobo,
                                                  &view.CH_Pimp,        &view.CH_Policeman,   &view.CH_Prostitute,
                                                  &view.CH_Punk,        &view.CH_RiotCop,     &view.CH_Roadworker,
                                                  &view.CH_Robber,      &view.CH_Sheriff,     &view.CH_StreetMan,
                                                  &view.CH_Trucker,     &view.CH_Woman};
    for (size_t i = 0; i < std::size(kCharacters); ++i) {
        const char* c = kCharacters[i];
        SCOPED_TRACE(c);
        // The object and its material list are fetched with the same index, so a swapped reference
        // in the template shows up as a wrong name.
        eng::GameObject* ch = objects[i]->get();
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->name(), std::string("CH_") + c);
        EXPECT_NE(ch->GetComponent<eng::SkinnedMeshRenderer>(), nullptr);
        const auto& mats = Materials(view, c);
        ASSERT_FALSE(mats.empty());
        for (const auto& m : mats) {
            ASSERT_TRUE(m);
            EXPECT_TRUE(m->mainTexture() != nullptr);
            all.insert(m.get());
        }
    }
    EXPECT_EQ(all.size(), 14u * 4u) << "every material picks its own palette row";
}

TEST_F(PeopleTest, NewViewShowsTheCharacterAndKeepsItsMaterialWithoutAny) {
    LoadPerson();
    auto& view = *Get<SubjectPeople_view>("It");
    // A character that is hidden now: the hobo, or the trucker if the hobo was picked.
    eng::GameObject* ch = view.CH_Hobo->activeSelf() ? view.CH_Trucker.get() : view.CH_Hobo.get();
    ASSERT_FALSE(ch->activeSelf());
    auto* skin = ch->GetComponent<eng::SkinnedMeshRenderer>();
    // Read before the call, because the check is that NewView does not replace it.
    const eng::MaterialPtr before = skin->sharedMaterial();
    view.NewView(ch, {});
    EXPECT_TRUE(ch->activeSelf());
    EXPECT_EQ(skin->sharedMaterial(), before) << "an empty array leaves the template's material";
    EXPECT_NE(skin->sharedMesh(), nullptr) << "shown for the first time, its body is built";
    view.NewView(ch, view.MT_Hobo);
    // Which of the materials is taken is a random draw, so being one of the list is all that can
    // be asked.
    EXPECT_TRUE(std::any_of(view.MT_Hobo.begin(), view.MT_Hobo.end(),
                            [&](const eng::MaterialRef& m) { return m.ptr() == skin->sharedMaterial(); }));
    // There is nothing to check afterwards; the call only has to return without touching the
    // missing character.
    view.NewView(nullptr, view.MT_Hobo); // nothing to show
}

// The body --------------------------------------------------------------------------------------

class ModelTest : public LevelTest {
protected:
    // A renderer object and two bones, A at (1, 0, 0) and B at (0, 2, 0); parts[i] goes on bone i.
    SubjectPeople_model& Build(std::vector<SubjectPeople_model::Part> parts) {
        Load(json::array({{{"name", "Rig"},
                           {"children", {{{"name", "A"}, {"pos", {1, 0, 0}}}, {{"name", "B"}, {"pos", {0, 2, 0}}}}}}}));
        // The bones exist only after the load, so the caller leaves them unset and they are filled
        // in here: the first part goes on A, all others on B.
        for (size_t i = 0; i < parts.size(); ++i) parts[i].bone = &Bone(i == 0 ? "A" : "B");
        eng::GameObject* go = engine->world().activeScene().CreateGameObject("Body", nullptr);
        // The renderer comes before the model, which puts the mesh it builds into it.
        go->AddComponent<eng::SkinnedMeshRenderer>();
        auto* model = go->AddComponent<SubjectPeople_model>();
        model->parts = std::move(parts);
        // An object made by hand is started by hand. The parts must be in place by then, as the
        // body is built from them at the start.
        engine->world().StartLifecycle({go});
        return *model;
    }
    eng::Transform& Bone(const char* name) const { return Find(std::string("Rig/") + name)->transform(); }
};

struct ShapeCase {
    const char* name;
    SubjectPeople_model::Shape shape;
    Vector3 size;
    // Lets a failing case print its name instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }
};

class ModelShapeTest : public ModelTest, public ::testing::WithParamInterface<ShapeCase> {};

// The same part goes on both bones, so each half can be measured alone and a mix-up between the
// bones shows. On bone A at (1, 0, 0) the offset of 0.5 upwards puts the part's centre at (1, 0.5,
// 0).
TEST_P(ModelShapeTest, PartSpansItsSizeOnItsBoneAndFollowsIt) {
    SubjectPeople_model::Part p;
    p.shape = GetParam().shape;
    p.size = GetParam().size;
    p.pos = {0, 0.5f, 0};
    p.cell = 3;
    SubjectPeople_model& model = Build({p, p});
    auto* skin = model.GetComponent<eng::SkinnedMeshRenderer>();
    const eng::Mesh* mesh = skin->sharedMesh().get();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(skin->bones.size(), 2u);
    const size_t n = mesh->vertices().size();
    ASSERT_EQ(mesh->boneWeights().size(), n);
    ASSERT_EQ(mesh->uv().size(), n);
    // Half the vertices on each bone; each half spans the part's size around bone + pos.
    for (int b = 0; b < 2; ++b) {
        // Starts with the limits turned inside out, so the first vertex sets both. A bone without
        // vertices would keep them so and fail the checks on centre and span.
        Vector3 mn{1e9f, 1e9f, 1e9f}, mx = -mn;
        for (size_t v = 0; v < n; ++v) {
            if (mesh->boneWeights()[v].boneIndex0 != b) continue;
            // Full weight on a single bone is what makes each part move rigidly.
            EXPECT_FLOAT_EQ(mesh->boneWeights()[v].weight0, 1);
            mn = Vector3::Min(mn, mesh->vertices()[v]);
            mx = Vector3::Max(mx, mesh->vertices()[v]);
            // Every vertex of the part has the same point of the texture: the middle of cell 3 in
            // a row of 8, 3.5 / 8 = 0.4375, in the first of 64 rows. The part is therefore of one
            // colour.
            EXPECT_NEAR(mesh->uv()[v].x, 3.5f / 8, 1e-6f);
            EXPECT_NEAR(mesh->uv()[v].y, 0.5f / 64, 1e-6f);
        }
        const Vector3 centre = skin->bones[static_cast<size_t>(b)]->position() + Vector3{0, 0.5f, 0};
        EXPECT_NEAR(Vector3::Distance((mn + mx) * 0.5f, centre), 0, 0.02f) << "bone " << b;
        const Vector3 span = mx - mn;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(span[i], GetParam().size[i], GetParam().size[i] * 0.08f) << "axis " << i << " bone " << b;
    }
    // Turning bone B turns only its half, rigidly.
    Bone("B").SetLocalRotation(eng::Quaternion::Euler(0, 0, 90));
    // No frame runs here, so the skin is brought up to date by hand.
    skin->UpdateSkin();
    const eng::Mesh* skinned = skin->skinnedMesh();
    ASSERT_NE(skinned, nullptr);
    for (size_t v = 0; v < n; ++v) {
        // The skinned mesh keeps the order of the vertices, so the same index compares one vertex
        // at rest and after the turn.
        const Vector3 rest = mesh->vertices()[v];
        const Vector3 now = skinned->vertices()[v];
        if (mesh->boneWeights()[v].boneIndex0 == 0) {
            EXPECT_NEAR(Vector3::Distance(rest, now), 0, 1e-5f);
        } else {
            // Takes the vertex relative to the bone's place, turns it and puts it back; turning it
            // about the origin would also carry the part away from its bone.
            const Vector3 expected = Vector3{0, 2, 0} + eng::Quaternion::Euler(0, 0, 90) * (rest - Vector3{0, 2, 0});
            EXPECT_NEAR(Vector3::Distance(expected, now), 0, 1e-4f);
        }
    }
}

// The flat capsule has different widths along x and z, which a capsule built from a single radius
// could not meet.
INSTANTIATE_TEST_SUITE_P(Shapes, ModelShapeTest,
                         ::testing::Values(ShapeCase{"Box", SubjectPeople_model::Shape::Box, {0.4f, 0.2f, 0.3f}},
                                           ShapeCase{"Sphere", SubjectPeople_model::Shape::Sphere, {0.3f, 0.4f, 0.3f}},
                                           ShapeCase{"Capsule", SubjectPeople_model::Shape::Capsule, {0.2f, 0.6f, 0.2f}},
                                           ShapeCase{"FlatCapsule", SubjectPeople_model::Shape::Capsule, {0.3f, 0.8f, 0.15f}},
                                           ShapeCase{"Cylinder", SubjectPeople_model::Shape::Cylinder, {0.2f, 0.5f, 0.2f}},
                                           ShapeCase{"Cone", SubjectPeople_model::Shape::Cone, {0.5f, 0.4f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The subject ---------------------------------------------------------------------------------

TEST_F(PeopleTest, WhenCreatedItIsAPersonSizedSubjectWithItsCompanions) {
    LoadPerson();
    SubjectPeople& p = It();
    EXPECT_FLOAT_EQ(p.scaleSize, 1.875f);
    EXPECT_FLOAT_EQ(p.koff_width_LightCanEat, 0.6f);
    EXPECT_EQ(p.subjectPeople_Anim.get(), Get<Anim>("It"));
    EXPECT_EQ(p.subjectPeople_RagBoll.get(), Get<SubjectPeople_RagBoll>("It"));
    // The person must have entered itself in the manager's list when it was created.
    auto& list = Manager().subjectS;
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.get() == &p; }));
    // Alive, it touches the world only through its main collider; the bones follow the animation.
    auto& rag = *Get<SubjectPeople_RagBoll>("It");
    ASSERT_TRUE(rag.collider_main);
    EXPECT_TRUE(rag.collider_main->enabled());
    // Twelve with the main one; the other eleven match in number the 6 upper and 5 lower bodies
    // below.
    EXPECT_EQ(rag.colliderS.size(), 12u);
    for (const auto& c : rag.colliderS) {
        if (c.get() != rag.collider_main.get()) {
            EXPECT_FALSE(c->enabled()) << c->gameObject().name();
        }
    }
    EXPECT_EQ(rag.rigidbodyS_top.size(), 6u);
    EXPECT_EQ(rag.rigidbodyS_bottom.size(), 5u);
    for (auto* list2 : {&rag.rigidbodyS_top, &rag.rigidbodyS_bottom})
        for (const auto& rb : *list2) {
            ASSERT_TRUE(rb);
            // Kinematic bodies are not moved by forces, so physics cannot pull at the limbs while
            // the animation poses them.
            EXPECT_TRUE(rb->isKinematic);
        }
    EXPECT_EQ(rag.animator.get(), Get<eng::Animator>("It"));
    // No joint is at work while the person lives; the same count is 10 once Del has let the bodies
    // loose.
    EXPECT_EQ(physics->stats().connectedJoints, 0);
}

// Too big for the blob at the start, the person is tinted on its own copy of the shown material; the
// palette material other people share keeps its colour.
TEST_F(PeopleTest, TooBigPersonIsTintedOnItsOwnMaterialOnly) {
    LoadPerson();
    SubjectPeople& p = It();
    EXPECT_FALSE(p.isMeCanEat);
    // The tag changes together with the flag, so both must show that the person cannot be eaten
    // yet.
    EXPECT_EQ(p.gameObject().tag(), "Subject_right");
    auto* skin = p._renderer.get();
    ASSERT_NE(skin, nullptr);
    // Still the palette material after the tint, since the tint lives in the copy that
    // MaterialForDraw returns.
    const eng::MaterialPtr shared = skin->sharedMaterial();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(skin->MaterialForDraw(0)->GetColor("_SpecColor") == p.colorOff);
    EXPECT_FALSE(shared->GetColor("_SpecColor") == p.colorOff) << "the shared palette material was tinted";
}

struct DelCase {
    const char* name;
    // Only its direction to the person matters: from (0, 0, 4) the fling goes along +z, from (-3,
    // 0, 10) along +x. With the blob on the very same spot there is no direction, and the fling
    // must be straight up.
    Vector3 player; // the person stands at (0, 0, 10)
    friend std::ostream& operator<<(std::ostream& os, const DelCase& c) { return os << c.name; }
};

class PeopleDelTest : public PeopleTest, public ::testing::WithParamInterface<DelCase> {};

TEST_P(PeopleDelTest, EatenPersonIsFlungBurstsAndGoesAfterFiveSeconds) {
    LoadPerson({0, 0, 10});
    // The player is moved before Del, which takes the direction of the fling from where the player
    // stands at that moment.
    Player().transform().SetPosition(GetParam().player);
    SubjectPeople& p = It();
    // Noted before Del, as the burst and the kicks are reckoned from this place.
    const Vector3 at = p.transform().position();
    const Vector3 d = (at - GetParam().player).normalized();
    auto& rag = *Get<SubjectPeople_RagBoll>("It");
    const auto top = Bodies(rag.rigidbodyS_top);
    const auto bottom = Bodies(rag.rigidbodyS_bottom);
    ASSERT_TRUE(Bursts().empty());

    EXPECT_TRUE(p.Del(true));
    EXPECT_TRUE(p.isDel);
    EXPECT_FALSE(p.isMeCanEat);
    EXPECT_FALSE(p.isLightCanEat);
    EXPECT_FALSE(ItAnim().mySequence.IsActive());
    // The burst: 3 above, 0.2 back towards the blob.
    const auto bursts = Bursts();
    ASSERT_EQ(bursts.size(), 1u);
    // With the player at (0, 0, 4), d is (0, 0, 1) and the burst belongs at (0, 3, 9.8).
    EXPECT_NEAR(Vector3::Distance(bursts[0], at - d * 0.2f + Vector3{0, 3, 0}), 0, 1e-4f) << bursts[0];
    // The ragdoll: every collider on the loose layer but the main one, which is off; no animation.
    for (const auto& c : rag.colliderS) {
        EXPECT_EQ(c->gameObject().layer(), 10) << c->gameObject().name();
        // One comparison for both cases: the main collider must be off, and each of the others on.
        EXPECT_EQ(c->enabled(), c.get() != rag.collider_main.get()) << c->gameObject().name();
    }
    EXPECT_FALSE(ItAnimator().enabled());
    // Every body has to be loose, or it would ignore its kick and hold back the bones joined to
    // it.
    for (auto* rb : top) EXPECT_FALSE(rb->isKinematic);
    for (auto* rb : bottom) EXPECT_FALSE(rb->isKinematic);

    // The kicks: joints only pass momentum between the bones, so after the first step the bones
    // carry 50 x d per upper bone and 60 up per lower bone, plus one step of gravity.
    physics->Step(0.02f);
    Vector3 momentum;
    float mass = 0;
    // Summed over all bodies, because the joints shift speed from bone to bone while the total
    // stays the same.
    for (auto* rb : top) momentum += rb->velocity() * rb->mass, mass += rb->mass;
    for (auto* rb : bottom) momentum += rb->velocity() * rb->mass, mass += rb->mass;
    // Six upper bones give 50 x 6 = 300 along d, and five lower ones 60 x 5 = 300 upwards; the
    // last term is the fall of the whole mass during the step.
    const Vector3 expected = d * (50.0f * static_cast<float>(top.size())) +
                             Vector3{0, 60.0f * static_cast<float>(bottom.size()), 0} + Vector3{0, -9.81f, 0} * (mass * 0.02f);
    EXPECT_NEAR(Vector3::Distance(momentum, expected), 0, 0.02f * expected.magnitude()) << momentum << " vs " << expected;
    // Ten joints are just enough to tie eleven bodies into one piece.
    EXPECT_EQ(physics->stats().connectedJoints, 10);

    // A second Del does nothing.
    EXPECT_FALSE(p.Del(true));
    // Still the first burst alone: the refused call must not start another.
    EXPECT_EQ(Bursts().size(), 1u);

    // It stays in one piece while it flies, and goes 5 s after it was eaten.
    std::vector<eng::Joint*> joints;
    for (eng::Joint* j : Find("It")->GetComponentsInChildren<eng::Joint>()) joints.push_back(j);
    ASSERT_EQ(joints.size(), 10u);
    float worst = 0;
    // 290 frames are 4.83 s, close to the end of the five seconds but still before it.
    for (int i = 0; i < 290; ++i) {
        Frames(1);
        for (eng::Joint* j : joints) {
            // Both anchors mark the same point of a joint, one seen from each of its bodies; in
            // world space their distance is how far the joint has been pulled open.
            const Vector3 own = j->transform().TransformPoint(j->anchor);
            const Vector3 there = j->connectedBody->transform().TransformPoint(j->connectedAnchor());
            worst = std::max(worst, Vector3::Distance(own, there));
        }
    }
    // Some stretch is allowed in flight; the worst joint over all the frames counts, not the state
    // at the end.
    EXPECT_LT(worst, 0.35f) << "a limb came off";
    EXPECT_TRUE(Alive());
    // What is left of the five seconds is about 0.17 s or 10 frames, with two frames of tolerance.
    EXPECT_NEAR(SecondsUntilGone(1), 5 - 290.0f / 60.0f, 2.0f / 60.0f);
}

INSTANTIATE_TEST_SUITE_P(Directions, PeopleDelTest,
                         ::testing::Values(DelCase{"StraightAhead", {0, 0, 4}}, DelCase{"FromTheLeft", {-3, 0, 10}},
                                           DelCase{"FromAboveBehind", {1, 2, 7}}, DelCase{"BlobOnTop", {0, 0, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the camera has left a flung person behind, its bones pause until it goes.
struct RestCase {
    const char* name;
    float cameraZ;     // the main camera looks along +z from (0, 2.2, cameraZ)
    float personX;     // the person stands at (personX, 0, 10)
    float playerZ;     // the blob eats from (personX, 0, playerZ): the person is flung away from it
    bool secondCamera; // another camera looks at the person from z = 0
    bool rests;
    friend std::ostream& operator<<(std::ostream& os, const RestCase& c) { return os << c.name; }
};

class PeopleRestTest : public PeopleTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(PeopleRestTest, FlungPersonBehindTheCameraRests) {
    const RestCase& c = GetParam();
    auto camera = [](const char* name, float z, const char* tag) {
        return json{{"name", name}, {"tag", tag}, {"pos", {0, 2.2f, z}}, {"rot", {20, 0, 0}},
                    {"components", {{{"type", "Camera"}, {"fieldOfView", 55}}}}};
    };
    json objects = json::array({{{"name", "It"}, {"template", "people/person"}, {"pos", {c.personX, 0, 10}}},
                                camera("Main", c.cameraZ, "MainCamera")});
    if (c.secondCamera) objects.push_back(camera("Other", 0, "Untagged"));
    Load(objects);
    Player().transform().SetPosition({c.personX, 0, c.playerZ});
    auto& rag = *Get<SubjectPeople_RagBoll>("It");
    std::vector<eng::Rigidbody*> bones = Bodies(rag.rigidbodyS_top);
    for (auto* b : Bodies(rag.rigidbodyS_bottom)) bones.push_back(b);
    ASSERT_TRUE(It().Del(true));
    Frames(6);
    for (auto* b : bones) EXPECT_EQ(b->IsSleeping(), c.rests) << b->gameObject().name();
    std::vector<Vector3> at;
    for (auto* b : bones) at.push_back(b->position());
    Seconds(1);
    for (size_t i = 0; i < bones.size(); ++i) {
        const float moved = Vector3::Distance(bones[i]->position(), at[i]);
        if (c.rests)
            EXPECT_LT(moved, 1e-4f) << bones[i]->gameObject().name();
        else
            EXPECT_GT(moved, 0.5f) << bones[i]->gameObject().name();
    }
    // Resting or not, it goes 5 s after it was eaten.
    EXPECT_TRUE(Alive());
    EXPECT_NEAR(SecondsUntilGone(4), 5 - (6 + 60) / 60.0f, 2.0f / 60.0f);
}

INSTANTIATE_TEST_SUITE_P(Views, PeopleRestTest,
                         ::testing::Values(RestCase{"BehindAndFlungAway", 20, 0, 16, false, true},
                                           RestCase{"InView", 0, 0, 16, false, false},
                                           RestCase{"OutOfViewButAhead", 0, 40, 16, false, false},
                                           RestCase{"BehindButFlungTowardsTheCamera", 20, 0, 4, false, false},
                                           RestCase{"BehindButSeenByAnotherCamera", 20, 0, 16, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A paused person that a view reaches after all (the camera pulled back past it) flies on with the
// motion it had, and the camera passing it again pauses it again.
TEST_F(PeopleTest, APausedPersonThatComesBackIntoViewFliesOnAsItWas) {
    Load(json::array({{{"name", "It"}, {"template", "people/person"}, {"pos", {0, 0, 10}}},
                      {{"name", "Main"}, {"tag", "MainCamera"}, {"pos", {0, 2.2f, 20}}, {"rot", {20, 0, 0}},
                       {"components", {{{"type", "Camera"}, {"fieldOfView", 55}}}}}}));
    Player().transform().SetPosition({0, 0, 16});
    auto& rag = *Get<SubjectPeople_RagBoll>("It");
    std::vector<eng::Rigidbody*> bones = Bodies(rag.rigidbodyS_top);
    for (auto* b : Bodies(rag.rigidbodyS_bottom)) bones.push_back(b);
    ASSERT_TRUE(It().Del(true));
    Frames(6);
    std::vector<Vector3> kept;
    for (auto* b : bones) {
        ASSERT_TRUE(b->IsSleeping()) << b->gameObject().name();
        kept.push_back(b->position());
    }
    // Back behind the person: in view again, so it moves on from where it paused, still flying away.
    Find("Main")->transform().SetPosition({0, 2.2f, -5});
    Frames(2);
    for (size_t i = 0; i < bones.size(); ++i) {
        EXPECT_FALSE(bones[i]->IsSleeping()) << bones[i]->gameObject().name();
        EXPECT_LT(bones[i]->position().z, kept[i].z - 0.05f) << bones[i]->gameObject().name();
    }
    // Ahead of it once more, and it pauses again.
    Find("Main")->transform().SetPosition({0, 2.2f, 30});
    Frames(3);
    for (auto* b : bones) EXPECT_TRUE(b->IsSleeping()) << b->gameObject().name();
}

// The animation --------------------------------------------------------------------------------

struct GaitCase {
    const char* whatDo;
    float speed;
    // Only those who stand run the idle sequence; for the others the test ends early.
    bool idles;
    friend std::ostream& operator<<(std::ostream& os, const GaitCase& c) { return os << c.whatDo; }
};

class PeopleGaitTest : public PeopleTest, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(PeopleGaitTest, ParametersAndIdleSequence) {
    // Changes the one field of the template's instance, so the gait is known before the person
    // starts.
    LoadPerson({0, 0, 10}, {{"set", {{"SubjectPeople_anim.whatDo", GetParam().whatDo}}}});
    eng::Animator& a = ItAnimator();
    EXPECT_TRUE(a.GetBool(Anim::Static_b));
    EXPECT_FLOAT_EQ(a.GetFloat(Anim::Speed_f), GetParam().speed);
    EXPECT_EQ(ItAnim().mySequence.IsActive(), GetParam().idles);
    if (!GetParam().idles) {
        EXPECT_EQ(a.GetInteger(Anim::Animation_int), 0);
        // Long enough for two picks of the 2 s cycle, so a sequence running by mistake would have
        // its chance to show.
        Seconds(5);
        EXPECT_EQ(a.GetInteger(Anim::Animation_int), 0) << "walkers and runners keep index 0";
        return;
    }
    // The first pick has been made by the time Load returns, without waiting for the first 2 s to
    // pass.
    const int first = a.GetInteger(Anim::Animation_int);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 9);
    EXPECT_EQ(ItAnim().mySequence.CompletedLoops(), 0);
    // A marker value survives until the next pick, 2 s of game time after the first.
    a.SetInteger(Anim::Animation_int, 42);
    Seconds(1.9f);
    EXPECT_EQ(a.GetInteger(Anim::Animation_int), 42);
    // Brings the total to 2.1 s, just past the pick.
    Seconds(0.2f);
    EXPECT_NE(a.GetInteger(Anim::Animation_int), 42);
    EXPECT_LE(a.GetInteger(Anim::Animation_int), 9);
    // Half speed: the next pick comes 4 s of real time later.
    SetTimeScale(0.5f);
    a.SetInteger(Anim::Animation_int, 42);
    Seconds(3.7f);
    EXPECT_EQ(a.GetInteger(Anim::Animation_int), 42);
    Seconds(0.4f);
    EXPECT_NE(a.GetInteger(Anim::Animation_int), 42);
    // Each pick after the first closes one loop of the sequence.
    EXPECT_EQ(ItAnim().mySequence.CompletedLoops(), 2);
}

INSTANTIATE_TEST_SUITE_P(WhatDo, PeopleGaitTest,
                         ::testing::Values(GaitCase{"stand", 0, true}, GaitCase{"walk", 0.5f, false},
                                           GaitCase{"run", 1, false}),
                         [](const auto& info) { return std::string(info.param.whatDo); });

TEST_F(PeopleTest, StandingPeopleFaceRandomWays) {
    std::set<int> yaws;
    json people = json::array();
    // Set 2 units apart, so that they do not stand in one another.
    for (int i = 0; i < 6; ++i)
        people.push_back({{"name", "P" + std::to_string(i)}, {"template", "people/person"}, {"pos", {i * 2, 0, 10}}});
    Load(people);
    for (int i = 0; i < 6; ++i) {
        const Vector3 e = Find("P" + std::to_string(i))->transform().localEulerAngles();
        // Only the turn about the vertical axis is random; the other two angles stay 0, so people
        // stand upright.
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(std::fmod(e.z + 360, 360), 0, 1e-3f);
        yaws.insert(static_cast<int>(e.y));
    }
    // Compared in whole degrees, with room for two of the six to share one by chance.
    EXPECT_GE(yaws.size(), 5u);
}

// The values index the table in EndName, so the order must be the same there.
enum class End { GameWon, GameLost, EndAnim };

class PeopleEndTest : public PeopleTest, public ::testing::WithParamInterface<End> {};

// After a win, a loss or an animation event, the current idle stays.
TEST_P(PeopleEndTest, IdleStopsAndKeepsItsIndex) {
    LoadPerson();
    switch (GetParam()) {
    // The stub never wins or loses by itself, so the test sends the event. The cast reaches the
    // list behind the interface that OnGameWin returns, as that is where Dispatch is.
    case End::GameWon: static_cast<Groundwork::ObserverList<IOnGameWin>&>(Flow().OnGameWin()).Dispatch(3); break;
    case End::GameLost: static_cast<Groundwork::ObserverList<IOnGameLost>&>(Flow().OnGameLost()).Dispatch(3); break;
    case End::EndAnim: ItAnim().EndAnim(); break;
    }
    EXPECT_FALSE(ItAnim().mySequence.IsActive());
    // Written after the sequence has stopped, so nothing should replace it any more; 4.5 s would
    // have held two more picks.
    ItAnimator().SetInteger(Anim::Animation_int, 7);
    Seconds(4.5f);
    EXPECT_EQ(ItAnimator().GetInteger(Anim::Animation_int), 7);
}

std::string EndName(const ::testing::TestParamInfo<End>& info) {
    static const char* const names[] = {"GameWon", "GameLost", "EndAnim"};
    // The names become part of the test names, for which GoogleTest allows only letters, digits
    // and underscores.
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ends, PeopleEndTest, ::testing::Values(End::GameWon, End::GameLost, End::EndAnim), EndName);

TEST_F(PeopleTest, APersonGoneWithoutBeingEatenTakesItsSequenceAlong) {
    LoadPerson();
    // A copy of the handle, which can still be asked once the person and its component are gone.
    const eng::Sequence seq = ItAnim().mySequence;
    ASSERT_TRUE(seq.IsActive());
    engine->world().Destroy(Find("It"));
    // Destroy takes effect within the frame, so the checks come after it.
    Frames(1);
    EXPECT_FALSE(Alive());
    EXPECT_FALSE(seq.IsActive());
    // Runs past the time of the next pick: a callback left behind would now reach for an animator
    // that no longer exists.
    Seconds(3);
}

TEST_F(PeopleTest, WalkersStartAtARandomPointOfTheirPath) {
    json paths = json::array();
    for (int i = 0; i < 4; ++i)
        paths.push_back({{"name", "W" + std::to_string(i)}, {"template", "people/walker"}, {"pos", {i * 3, 0, 10}}});
    Load(paths);
    std::set<int> starts;
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* path = Find("W" + std::to_string(i));
        ASSERT_NE(path, nullptr);
        // The template's root is the path itself, and the walker is its only child, so the
        // components are looked up on the child.
        ASSERT_EQ(path->transform().childCount(), 1);
        eng::GameObject& walker = path->transform().GetChild(0)->gameObject();
        auto* follower = walker.GetComponent<eng::SplineFollower>();
        ASSERT_NE(follower, nullptr);
        EXPECT_GE(follower->startPosition, 0);
        EXPECT_LE(follower->startPosition, 1);
        // Kept in thousandths of the path, fine enough to tell the four draws apart.
        starts.insert(static_cast<int>(follower->startPosition * 1000));
        EXPECT_EQ(walker.GetComponent<Anim>()->whatDo, Anim::WhatDo::walk);
        // The gait comes from the walker template here and not from an override, and gives the
        // same speed as the walk case above.
        EXPECT_FLOAT_EQ(walker.GetComponent<eng::Animator>()->GetFloat(Anim::Speed_f), 0.5f);
    }
    EXPECT_EQ(starts.size(), 4u);
}

TEST_F(PeopleTest, AFlungWalkerLeavesItsPath) {
    Load(json::array({{{"name", "W"}, {"template", "people/walker"}, {"pos", {0, 0, 10}}}}));
    eng::GameObject& walker = Find("W")->transform().GetChild(0)->gameObject();
    // Lets the walker get under way first, so that a follower still at work would show as movement
    // afterwards.
    Seconds(0.5f);
    const Vector3 before = walker.transform().position();
    ASSERT_TRUE(walker.GetComponent<SubjectPeople>()->Del(true));
    // Left on, the follower would go on moving the person along the path while its bones fly.
    EXPECT_FALSE(walker.GetComponent<eng::SplineFollower>()->enabled());
    Seconds(1);
    // Checks the walker's own transform and not the bones, which physics now moves. One second is
    // well within the five after which the person is removed.
    EXPECT_NEAR(Vector3::Distance(walker.transform().position(), before), 0, 1e-4f);
}

} // namespace
} // namespace leveltest
