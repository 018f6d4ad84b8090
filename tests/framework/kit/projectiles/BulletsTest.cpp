// Bullets: the answer table of every kind, steering, the grenade's blast, fades, the arrow, the
// referee's guards and the knocked-away target.
#include "ProjectilesTestSupport.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

#include <cmath>
#include <ostream>

namespace projtest {
namespace {

// What a hit must lead to. Explode and BoomThenDelete give one boom and return the bullet to its
// pool, Delete returns it without a boom, Fade and BoomStays leave it out in the scene, and
// Ignored lets it fly on without the target being told.
enum class Outcome { Explode, Delete, Fade, BoomStays, BoomThenDelete, Ignored };

struct Kind {
    const char* name;
    // Template path below templates/, without the .json ending.
    const char* prefab;
};
// The order matters: ColourFade picks its three kinds by index 1 to 3.
const Kind kKinds[] = {{"granatomet", "kit/granatomet"},
                       {"moreMat", "kit/more_mat"},
                       {"iskra", "kit/iskra"},
                       {"oneMat", "kit/one_mat"},
                       {"strela", "kit/strela"}};

struct Answer {
    const char* name;
    int value; // -1: the object has no target behaviour
    // Expected outcome by bullet family; moreMat, iskra and oneMat share the colour column.
    Outcome grenade, colour, arrow;
};
constexpr Outcome E = Outcome::Explode, D = Outcome::Delete, F = Outcome::Fade, S = Outcome::BoomStays,
                  T = Outcome::BoomThenDelete, I = Outcome::Ignored;
// Values are cast straight to WhereTargetBullet, so a row can hold one without a named answer: 45
// falls between 40 and 50 and must act like "not". BoomStays, BoomThenDelete and Ignored occur in
// the arrow column alone, and the checks for BoomStays and Ignored need an arrow.
const Answer kAnswers[] = {
    {"not", 0, E, F, F},
    {"needDel", 10, D, D, D},
    {"wall", 20, E, F, F},
    {"enemyStaticElive", 30, E, E, S},
    {"enemyStaticDie", 40, E, E, S},
    {"enemyDinamicElive", 50, E, E, S},
    {"enemyDinamicDie", 60, E, E, S},
    {"objectStaticElive", 70, E, E, S},
    {"objectStaticDie", 80, E, E, T},
    {"ignor", 100, E, F, I},
    {"unlisted", 45, E, F, F},
    {"no_target", -1, E, F, F},
};

// GoogleTest finds these overloads by argument-dependent lookup and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

// The iskra kind has no branch of its own and relies on one of these casts matching it; a grenade
// matches none and gives false.
bool IsFading(AbstractBullet* b) {
    if (auto* k = dynamic_cast<Bullet_moreMat*>(b)) return k->isProcesSetColor;
    if (auto* k = dynamic_cast<Bullet_oneMat*>(b)) return k->isProcesSetColor;
    if (auto* k = dynamic_cast<Bullet_strela*>(b)) return k->isProcesSetColor;
    return false;
}

// The first material's colour of the renderer that fades.
eng::Color FadingColour(AbstractBullet* b) {
    eng::Renderer* r = nullptr;
    // Iskra is tried before moreMat so that the list named in its template is read, whose first
    // entry is Body.
    if (auto* k = dynamic_cast<Bullet_moreMat_iskra*>(b))
        r = k->_rendererS.at(0).get();
    else if (auto* k = dynamic_cast<Bullet_moreMat*>(b))
        r = k->_rendererS.at(0).get();
    else if (auto* k = dynamic_cast<Bullet_oneMat*>(b))
        r = k->_renderer.get();
    else if (auto* k = dynamic_cast<Bullet_strela*>(b))
        r = k->_renderer.get();
    return r ? r->materials().at(0)->color() : eng::Color();
}

class AnswerTable : public ProjectilesTest, public ::testing::WithParamInterface<std::tuple<Kind, Answer>> {};

TEST_P(AnswerTable, EachKindReactsToEachAnswer) {
    const Kind kind = std::get<0>(GetParam());
    const Answer answer = std::get<1>(GetParam());
    KitOptions k;
    k.bullet = kind.prefab;
    // A null answer builds a plain box. The others load as "not" and then get the table's number
    // written into the field below.
    Load(k, {TargetObject("Target", {0, 1, 5}, {1, 2, 1}, answer.value < 0 ? json() : json("not"))});
    if (answer.value >= 0)
        Get<ProbeTarget>("Game/Target")->whereTargetBullet = static_cast<WhereTargetBullet>(answer.value);

    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 10});
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(Bullets().IsInFlight(b));
    const std::string kindName = kind.name;
    // For example, iskra against "wall" reads the colour column and expects Fade, while granatomet
    // against it expects Explode.
    const Outcome expected = kindName == "granatomet" ? answer.grenade
                             : kindName == "strela"   ? answer.arrow
                                                      : answer.colour;
    // Ten units at 20 a second take about 30 frames, so 120 is ample. Both conditions are needed:
    // a stuck, fading or arrived bullet stays out, while an exploded one goes back to the pool and
    // is caught by isOut.
    ASSERT_GT(FramesUntil([&] { return !b->isNeedVelosity || !b->isOut(); }, 120), 0) << "it hits or arrives";

    const bool told = answer.value >= 0 && expected != Outcome::Ignored;
    ASSERT_EQ(TellLog().size(), told ? 1u : 0u);
    if (told) {
        // Returning to the pool zeroes the position, so a target told after the reaction would see
        // z = 0. The box face is at 4.5 and a physics step covers 20 * 0.02 = 0.4, which puts the
        // bullet well past 3.5.
        EXPECT_GT(TellLog()[0].posBullet.z, 3.5f) << "where the bullet was before it reacted";
    }

    auto* arrow = dynamic_cast<Bullet_strela*>(b);
    switch (expected) {
    case Outcome::Explode:
        EXPECT_EQ(BoomsOut(), 1);
        EXPECT_FALSE(b->isOut());
        EXPECT_FALSE(Bullets().IsInFlight(b));
        break;
    case Outcome::Delete:
        EXPECT_EQ(BoomsOut(), 0);
        EXPECT_FALSE(b->isOut());
        EXPECT_FALSE(Bullets().IsInFlight(b));
        break;
    case Outcome::BoomThenDelete:
        EXPECT_EQ(BoomsOut(), 1);
        EXPECT_FALSE(b->isOut());
        break;
    case Outcome::BoomStays: {
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(BoomsOut(), 1);
        EXPECT_TRUE(b->isOut());
        EXPECT_TRUE(arrow->_rigidbody->isKinematic) << "stuck where it hit";
        // The mesh is pushed 0.2 along the arrow's own z, deeper into the target, while the body
        // stays put.
        EXPECT_EQ(arrow->GameObject_meshStrela->transform().localPosition(), Vector3(0, 0, 0.2f));
        const auto booms = engine->world().FindObjectsOfType<FireBoom>();
        ASSERT_EQ(booms.size(), 1u);
        EXPECT_EQ(booms[0]->transform().position(), arrow->pointFire->position()) << "at the arrow's tip";
        break;
    }
    case Outcome::Fade: {
        EXPECT_EQ(BoomsOut(), 0);
        EXPECT_TRUE(b->isOut());
        EXPECT_TRUE(Bullets().IsInFlight(b));
        EXPECT_TRUE(IsFading(b));
        if (arrow) {
            EXPECT_TRUE(arrow->_rigidbody->isKinematic) << "an arrow sticks before it fades";
        }
        Frames(100);
        EXPECT_FALSE(IsFading(b));
        EXPECT_EQ(FadingColour(b), eng::Color::white());
        EXPECT_FALSE(b->isActiv) << "inert once faded";
        EXPECT_TRUE(b->isOut()) << "a faded bullet stays in the scene";
        break;
    }
    case Outcome::Ignored:
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(BoomsOut(), 0);
        EXPECT_TRUE(b->isOut());
        // The target is 1 deep around z = 5, so its far face is at 5.5.
        EXPECT_GT(b->transform().position().z, 5.5f) << "it flew through";
        EXPECT_FALSE(arrow->_rigidbody->isKinematic);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnswerTable,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             // GoogleTest needs unique names of letters, digits and underscores,
                             // so the table names must keep to these, as in strela_no_target.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- Steering ----

TEST_F(ProjectilesTest, StraightFlightAtConstantSpeedEndsWithinHalfAUnit) {
    KitOptions k;
    k.speed = 10;
    Load(k);
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 6});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->_posFinish, Vector3(0, 1, 6));
    EXPECT_FALSE(b->_rigidbody->useGravity);
    int frames = 0;
    while (b->isNeedVelosity && frames < 120) {
        driver->Step();
        ++frames;
        const Vector3 p = b->transform().position();
        // Tested again after the step, since on arrival gravity comes on and neither the height
        // nor the speed need hold.
        if (b->isNeedVelosity) {
            EXPECT_NEAR(p.y, 1, 1e-4f) << "straight";
            EXPECT_NEAR(b->_rigidbody->velocity().z, 10, 1e-3f) << "constant speed";
        }
    }
    ASSERT_FALSE(b->isNeedVelosity);
    const Vector3 p = b->transform().position();
    // That allows 0.7: the margin of 0.5 plus one physics step of 0.02 s at 10 units a second.
    EXPECT_LT(std::fabs(p.z - 6), 0.5f + 10 * 0.02f) << "within half a unit, give or take the last step";
    EXPECT_TRUE(b->_rigidbody->useGravity) << "then it falls";
    EXPECT_TRUE(b->isActiv) << "still acts on hits";
    Frames(30);
    EXPECT_LT(b->transform().position().y, 0.9f);
}

TEST_F(ProjectilesTest, TheAimPointSinksOnEveryStepAndABulletThatNeverCatchesItStaysSteered) {
    KitOptions k;
    k.speed = 5;
    k.offsetUp = 2;
    k.speedDown = 0.5f;
    Load(k);
    const int before = StepCount();
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 30});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->_posFinish, Vector3(0, 2.5f, 30))
        << "raised by OFFSE_UP, sunk once by the launch's steering";
    Frames(60);
    const int steps = StepCount() - before;
    ASSERT_GT(steps, 40);
    // The expected height follows the counted steps, not the frames, because physics steps and
    // frames run at different rates: 50 steps would put it at 2.5 - 25 = -22.5.
    EXPECT_NEAR(b->_posFinish.y, 2.5f - 0.5f * static_cast<float>(steps), 1e-3f);
    EXPECT_EQ(b->_posFinish.z, 30);
    // 0.5 per step of 0.02 s is 25 units a second downwards against a flight speed of 5.
    EXPECT_TRUE(b->isNeedVelosity) << "the point sinks faster than the bullet flies";
    EXPECT_LT(b->_rigidbody->velocity().y, 0) << "the flight bends down";
}

TEST_F(ProjectilesTest, AParentCarriesTheBulletUntilItArrivesAndThePoolTakesItBackHome) {
    Load(KitOptions{}, {{{"name", "Carrier"}, {"pos", {0, 0, 0}}}});
    eng::Transform* carrier = &engine->world().Find("Game/Carrier")->transform();
    eng::Transform* home = &engine->world().Find("Game/Bullets")->transform();
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 3}, carrier);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->transform().parent(), carrier);
    EXPECT_EQ(b->transform().position(), Vector3(0, 1, 0));
    ASSERT_GT(FramesUntil([&] { return !b->isNeedVelosity; }, 120), 0);
    EXPECT_EQ(b->transform().parent(), nullptr) << "detached on arrival";
    Bullets().DelBullet(b);
    EXPECT_FALSE(b->isOut());
    // The return must undo what the shot and the arrival changed: parent, position, aim point,
    // gravity. A leftover would carry over into the next shot that draws this instance.
    EXPECT_EQ(b->transform().parent(), home);
    EXPECT_EQ(b->transform().position(), Vector3::zero());
    EXPECT_EQ(b->_posFinish, Vector3::zero());
    EXPECT_TRUE(b->isActiv);
    EXPECT_FALSE(b->_rigidbody->useGravity);
}

// ---- The grenade's blast ----

struct BlastCase {
    const char* name;
    std::vector<Vector3> neighbours; // small boxes near the front face of the target
    std::vector<std::string> told;
};

class GrenadeBlast : public ProjectilesTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(GrenadeBlast, TellsTheCollidedObjectThenEveryOtherTargetInTheBlastAndExplodesOnce) {
    // Hit's front face is at z = 4.5. Far stands 2 units to the side and must not be told,
    // although it too is a target.
    json objects = {TargetObject("Hit", {0, 1, 5}, {1, 2, 1}, "enemyStaticElive"),
                    TargetObject("Far", {2, 1, 4.3f}, {0.2f, 0.2f, 0.2f}, "wall")};
    for (size_t i = 0; i < GetParam().neighbours.size(); ++i)
        objects.push_back(
            TargetObject("N" + std::to_string(i), GetParam().neighbours[i], {0.2f, 0.2f, 0.2f}, "wall"));
    Load(KitOptions{}, objects);
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 10});
    ASSERT_GT(FramesUntil([&] { return !b->isOut(); }, 120), 0);
    Frames(10);
    std::vector<std::string> told;
    for (const Told& t : TellLog()) told.push_back(t.target);
    // The first entry must be the collided object and keeps its place; the rest come in whatever
    // order the blast finds them, so they are sorted. On an empty log the offset stays 0, as
    // begin() + 1 would run past the end.
    std::sort(told.begin() + (told.empty() ? 0 : 1), told.end());
    EXPECT_EQ(told, GetParam().told);
    EXPECT_EQ(BoomsOut(), 1) << "one explosion";
    // Counts requests since the start, so it also catches an extra boom that has already gone
    // back.
    EXPECT_EQ(SoftImpacts(), 1);
}

// The neighbours' inner faces are 0.25 from the flight line and the grenade's radius is 0.1, so it
// passes between them and first touches Hit.
INSTANTIATE_TEST_SUITE_P(Cases, GrenadeBlast,
                         ::testing::Values(BlastCase{"lone_object", {}, {"Hit"}},
                                           BlastCase{"three_more_in_the_blast",
                                                     {{0.35f, 1, 4.3f}, {-0.35f, 1, 4.3f}, {0, 1.35f, 4.3f}},
                                                     {"Hit", "N0", "N1", "N2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Fades ----

class ColourFade : public ProjectilesTest, public ::testing::WithParamInterface<Kind> {};

// Drives later hits by calling BulletHitTarget directly, so Enemy and Bin stand 9 units aside
// where the flight cannot touch them.
TEST_P(ColourFade, ASecondHitDuringTheFadeDoesNotRestartItAndAFadedBulletIsInert) {
    KitOptions k;
    k.bullet = GetParam().prefab;
    Load(k, {TargetObject("Wall", {0, 1, 5}, {1, 2, 1}, "wall"),
             TargetObject("Enemy", {9, 1, 0}, {1, 1, 1}, "enemyStaticDie"),
             TargetObject("Bin", {-9, 1, 0}, {1, 1, 1}, "needDel")});
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 10});
    const eng::Color start = FadingColour(b);
    ASSERT_NE(start, eng::Color::white());
    ASSERT_GT(FramesUntil([&] { return IsFading(b); }, 120), 0);
    eng::GameObject* wall = engine->world().Find("Game/Wall");
    eng::GameObject* enemy = engine->world().Find("Game/Enemy");

    Frames(45); // 0.75 s into the fade
    const eng::Color halfway = FadingColour(b);
    // Green is measured because it starts below 1 in all three kinds, while red is already full in
    // two of them: #FF8800 starts at about 0.53 and has room to rise.
    EXPECT_GT(halfway.g, start.g + 0.1f) << "on its way to white";
    EXPECT_LT(halfway.g, 0.99f);
    Bullets().BulletHitTarget(b, wall);
    Frames(1);
    EXPECT_GT(FadingColour(b).g, halfway.g - 1e-4f) << "the fade goes on from where it was";
    EXPECT_TRUE(b->isActiv);
    Frames(38); // 1.4 s
    EXPECT_TRUE(b->isActiv) << "still fading";
    Frames(12); // 1.6 s
    // The count since the fade began is 45 + 1 + 38 + 12 = 96 frames. A restart at the second hit
    // would have kept it going until about frame 135.
    EXPECT_FALSE(b->isActiv) << "done 1.5 s after the first hit, not after the second";
    EXPECT_EQ(FadingColour(b), eng::Color::white());

    const size_t toldBefore = TellLog().size();
    Bullets().BulletHitTarget(b, enemy);
    EXPECT_EQ(BoomsOut(), 0) << "inert: no explosion";
    EXPECT_EQ(TellLog().size(), toldBefore) << "and the target is not told";
    EXPECT_TRUE(b->isOut());
    if (auto* iskra = dynamic_cast<Bullet_moreMat_iskra*>(b)) {
        EXPECT_FALSE(iskra->_particleSystem.at(0)->isPlaying()) << "sparks stop when it fades";
    }
    Bullets().BulletHitTarget(b, engine->world().Find("Game/Bin"));
    EXPECT_FALSE(b->isOut()) << "only needDel still removes it";
    EXPECT_EQ(FadingColour(b), start) << "its colours come back for the next use";
    if (auto* iskra = dynamic_cast<Bullet_moreMat_iskra*>(b)) {
        EXPECT_TRUE(iskra->_particleSystem.at(0)->isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ColourFade, ::testing::Values(kKinds[1], kKinds[2], kKinds[3]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectilesTest, ColourBulletsFadeOnlyTheirOwnRenderers) {
    KitOptions k;
    k.bullet = "kit/iskra";
    Load(k, {TargetObject("Wall", {0, 1, 5}, {1, 2, 1}, "wall")});
    auto* b = dynamic_cast<Bullet_moreMat_iskra*>(Shoot({0, 1, 0}, {0, 1, 10}));
    ASSERT_NE(b, nullptr);
    // Only the shot bullet is active, so the first match is its own instance; pooled ones are left
    // out without the true argument.
    eng::Renderer* unlisted = engine->world()
                                  .FindObjectsOfType<Bullet_moreMat_iskra>()[0]
                                  ->transform()
                                  .Find("Unlisted")
                                  ->gameObject()
                                  .GetComponent<eng::Renderer>();
    ASSERT_GT(FramesUntil([&] { return !b->isActiv; }, 240), 0);
    EXPECT_NE(unlisted->materials()[0]->color(), eng::Color::white()) << "only the configured renderers fade";

    // The plain colour bullet finds all of its renderers and every material of each.
    Load(KitOptions{.bullet = "kit/more_mat"}, {TargetObject("Wall", {0, 1, 5}, {1, 2, 1}, "wall")});
    auto* m = dynamic_cast<Bullet_moreMat*>(Shoot({0, 1, 0}, {0, 1, 10}));
    ASSERT_NE(m, nullptr);
    // A has one material and B two: the stored colours are counted per material, not per renderer.
    EXPECT_EQ(m->colorDefaunt.count(), 3);
    ASSERT_GT(FramesUntil([&] { return !m->isActiv; }, 240), 0);
    for (const auto& r : m->_rendererS)
        for (eng::Material* mat : r->materials()) EXPECT_EQ(mat->color(), eng::Color::white());
}

// ---- The arrow ----

TEST_F(ProjectilesTest, AnArrowSticksWhereItHitsAndTheTargetIsTold) {
    KitOptions k;
    k.bullet = "kit/strela";
    Load(k, {TargetObject("Enemy", {0, 1, 5}, {1, 2, 1}, "enemyDinamicElive")});
    auto* arrow = dynamic_cast<Bullet_strela*>(Shoot({0, 1, 0}, {0, 1, 10}));
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->_rigidbody->useGravity);
    ASSERT_GT(FramesUntil([&] { return !arrow->isActiv; }, 120), 0);
    const Vector3 stuck = arrow->transform().position();
    // The arrow's box reaches 0.3 ahead of its centre, so it meets the face at 4.5 with the centre
    // near 4.2; the bounds leave more than one 0.4 step on either side.
    EXPECT_GT(stuck.z, 3.5f);
    EXPECT_LT(stuck.z, 5.0f);
    Frames(30);
    EXPECT_EQ(arrow->transform().position(), stuck) << "it stays where it hit";
    EXPECT_TRUE(arrow->_rigidbody->isKinematic);
    EXPECT_EQ(arrow->GameObject_meshStrela->transform().localPosition(), Vector3(0, 0, 0.2f));
    ASSERT_EQ(TellLog().size(), 1u);
    EXPECT_EQ(TellLog()[0].target, "Enemy");
    EXPECT_TRUE(Bullets().IsInFlight(arrow));

    // Back in the pool it is whole again.
    Bullets().DelBullet(arrow);
    // A kinematic body does not follow its velocity, so an arrow left stuck in the pool could not
    // fly when shot again.
    EXPECT_FALSE(arrow->_rigidbody->isKinematic);
    EXPECT_EQ(arrow->GameObject_meshStrela->transform().localPosition(), Vector3::zero());
    EXPECT_TRUE(arrow->isActiv);
}

TEST_F(ProjectilesTest, AnArrowFliesThroughWhatItIgnoresAndPastItsAimPointReactsToNothing) {
    KitOptions k;
    k.bullet = "kit/strela";
    // Ghost stands before the aim point at z = 6 and Beyond after it, so the two cover both
    // reasons for not reacting: an ignored answer, and an arrow already past its aim.
    Load(k, {TargetObject("Ghost", {0, 1, 3}, {1, 2, 1}, "ignor"),
             TargetObject("Beyond", {0, 1, 9}, {1, 2, 0.5f}, "enemyStaticDie")});
    auto* arrow = dynamic_cast<Bullet_strela*>(Shoot({0, 1, 0}, {0, 1, 6}));
    ASSERT_NE(arrow, nullptr);
    ASSERT_GT(FramesUntil([&] { return arrow->transform().position().z > 12; }, 120), 0);
    EXPECT_TRUE(TellLog().empty()) << "neither object is told";
    EXPECT_EQ(BoomsOut(), 0);
    EXPECT_FALSE(arrow->isActiv);
    EXPECT_FALSE(arrow->_rigidbody->isKinematic);
    EXPECT_NEAR(arrow->transform().position().y, 1, 1e-3f) << "straight on at its last velocity";
}

// ---- The referee ----

TEST_F(ProjectilesTest, TheRefereeIgnoresBulletsNotInFlightAndDeletesOnce) {
    Load(KitOptions{}, {TargetObject("Enemy", {20, 1, 0}, {1, 1, 1}, "enemyStaticElive")});
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 10});
    eng::GameObject* enemy = engine->world().Find("Game/Enemy");
    Bullets().DelBullet(b);
    EXPECT_FALSE(b->isOut());
    EXPECT_EQ(Bullets().CountActivBullet(), 0);
    Bullets().DelBullet(b); // a second delete is ignored
    Bullets().BulletHitTarget(b, enemy);
    eng::GameObject* targets[] = {enemy};
    Bullets().BulletHitTargetS(b, targets);
    EXPECT_TRUE(TellLog().empty());
    EXPECT_EQ(BoomsOut(), 0);

    // A target behaviour on a parent answers for its children; empty slots are skipped.
    AbstractBullet* c = Shoot({0, 1, 0}, {0, 1, 10});
    // The child has no behaviour of its own, so an answer for it must come from the enemy above
    // it.
    eng::GameObject* child = engine->world().activeScene().CreateGameObject("Child");
    child->transform().SetParent(&enemy->transform(), false);
    eng::GameObject* slots[] = {child, nullptr, enemy};
    Bullets().BulletHitTargetS(c, slots);
    // One telling for the child and one for the enemy itself: the same target reached through two
    // slots is told twice, yet the bullet explodes once.
    ASSERT_EQ(TellLog().size(), 2u);
    EXPECT_EQ(TellLog()[0].target, "Enemy");
    EXPECT_EQ(BoomsOut(), 1);
}

TEST_F(ProjectilesTest, ABulletDestroyedWithItsCarrierLeavesTheServiceSound) {
    Load(KitOptions{}, {{{"name", "Carrier"}}});
    eng::GameObject* carrier = engine->world().Find("Game/Carrier");
    AbstractBullet* b = Shoot({0, 1, 0}, {0, 1, 30}, &carrier->transform());
    ASSERT_EQ(Bullets().CountActivBullet(), 1);
    engine->Destroy(carrier);
    Frames(1);
    EXPECT_EQ(Bullets().CountActivBullet(), 0);
    // b may point to a destroyed object from here on; the test passes it back as a value and does
    // not read through it.
    EXPECT_FALSE(Bullets().IsInFlight(b));
    Bullets().DelBullet(b); // the stale entry goes without touching the destroyed bullet
    EXPECT_NE(Shoot({0, 1, 0}, {0, 1, 10}), nullptr) << "the pool hands out another";
}

// ---- Targets ----

TEST_F(ProjectilesTest, AFlyingTargetIsPushedAwayFromTheBullet) {
    Load(KitOptions{}, {TargetObject("Crate", {0, 1, 5}, {1, 1, 1}, "enemyDinamicDie", true)});
    auto* crate = Get<TargetBullet_fly>("Game/Crate");
    ASSERT_TRUE(crate->_rigidbody->isKinematic);
    // The point shares the crate's y and z, so the push goes along x alone.
    crate->BulletGoal(Vector3(-3, 1, 5), nullptr); // from its left
    Frames(1);
    EXPECT_FALSE(crate->_rigidbody->isKinematic);
    const Vector3 v = crate->_rigidbody->velocity();
    EXPECT_NEAR(v.x, crate->SilaFly / crate->_rigidbody->mass, 0.2f) << "an impulse of SilaFly to the right";
    EXPECT_NEAR(v.z, 0, 1e-3f);
    EXPECT_GT(crate->transform().position().x, 0);
}

} // namespace
} // namespace projtest
