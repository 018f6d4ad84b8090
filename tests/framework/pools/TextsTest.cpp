// Floating texts: the installer's pool from a scene, the rise of both forms in game time, following
// the parent, single returns through Del, and texts whose parent goes away.
#include "PoolsTestSupport.h"

#include "platform/ui/TextLabel.h"

namespace poolstest {
namespace {

// The rise tests turn expected seconds into frame counts with this, so it has to match the step
// that Frames advances. Four seconds come to 240 frames, and a different step would shift both the
// half-way check and the measured duration.
constexpr float kFrame = 1.0f / 60.0f;

// Each test loads its own scene first. The accessors look up the object "Texts" in the loaded
// world at every call and keep no pointer, so they need a successful Load before them.
class TextsTest : public PoolsTest {
protected:
    TextManager& Manager() { return *Get<TextManager>("Texts"); }
    // The pool is reached through the manager's own factory, so the counts read here belong to the
    // pool that Creat draws from.
    eng::MemoryPool<AbstractText>& Pool() { return *Manager().textFactory->pool(); }
    // The text that Creat hung under parent.
    TextStd* TextUnder(eng::Transform* parent) { return parent->GetComponentInChildren<TextStd>(); }
};

// The "set" entry overrides the template's pool size, and 7 differs from the default of 100, so a
// count of 7 shows that the override reached the installer before it filled the pool.
TEST_F(TextsTest, ShippedInstallerFillsItsPoolWithPoolSizeLabelsFromTheSceneFile) {
    ASSERT_TRUE(Load(json::array({{{"template", "pools/texts"}, {"set", {{"TextFactory.poolSize", 7}}}}})));
    EXPECT_EQ(Pool().NumInactive(), 7);
    eng::Transform& installer = Find("Texts")->transform();
    // Exactly as many children as labels: the waiting instances hang under the installer and
    // nothing else does.
    ASSERT_EQ(installer.childCount(), 7);
    for (eng::Transform* child : installer.children()) {
        EXPECT_FALSE(child->gameObject().activeSelf());
        EXPECT_NE(child->gameObject().GetComponent<TextStd>(), nullptr);
    }
    EXPECT_FLOAT_EQ(Manager().textConfig().HightAnim, 2);
    EXPECT_FLOAT_EQ(Manager().textConfig().TimeAmin, 4);
}

TEST_F(TextsTest, ShippedInstallerDefaultsToAHundredLabels) {
    ASSERT_TRUE(Load(json::array({{{"template", "pools/texts"}}})));
    EXPECT_EQ(Pool().NumInactive(), 100);
}

// One row of the rise table. configHight and configTime go into the scene; hightArg is used only
// when secondForm is true, because the first form of Creat takes no height.
struct RiseCase {
    const char* name;
    float configHight, configTime;
    bool secondForm;
    float hightArg;
    float timeScale;
    // The rise is configHight for the first form and hightArg for the second. The time out is
    // configTime divided by timeScale in both, so 4 s at scale 0.5 lasts 8 s of frames.
    float rise, secondsOut; // expected
};

class RiseTest : public TextsTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(RiseTest, RisesByItsHeightOverTimeAminOfGameTimeThenVanishesWithoutFading) {
    const RiseCase& c = GetParam();
    ASSERT_TRUE(Load(json::array({TextsObject(3, "pools/text_std", c.configHight, c.configTime)})));
    SetTimeScale(c.timeScale);
    eng::Transform* player = MakeObject("Player", eng::Vector3(0, 0, 10));
    // The turned parent tells world space from local space: the text must stand at posMir in the
    // world and yet have no rotation of its own relative to the player. A turn about the vertical
    // axis leaves heights alone, so the local y checks below still hold.
    player->SetRotation(eng::Quaternion::Euler(0, 30, 0));
    const eng::Vector3 posMir(0.5f, 1.5f, 10);
    if (c.secondForm)
        Manager().Creat(player, posMir, "+5", 1.2f, c.hightArg);
    else
        Manager().Creat(player, posMir, "+5");
    TextStd* text = TextUnder(player);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->label, nullptr);
    eng::Transform& t = text->transform();
    EXPECT_EQ(t.position(), posMir);
    EXPECT_LT(eng::Quaternion::Angle(t.localRotation(), eng::Quaternion::identity()), 1e-3f)
        << "it takes its parent's orientation";
    EXPECT_EQ(text->label->text(), "+5");
    EXPECT_EQ(Manager().CountText(), 1);
    // Height and colour are read before any frame runs, as the start values for the checks at half
    // time and at the end.
    const float y0 = t.localPosition().y;
    const eng::Color colour = text->label->color();

    // OutQuad: three quarters of the rise at half the time.
    const int half = static_cast<int>(std::lround(c.secondsOut / 2 / kFrame));
    // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75. With the defaults the text starts at y 1.5,
    // rises by 2 and must be at 3.0 after 120 frames.
    Frames(half);
    EXPECT_NEAR(t.localPosition().y, y0 + c.rise * 0.75f, 1e-3f);
    EXPECT_EQ(text->label->color(), colour) << "the label does not fade";
    // The limit of 1200 frames is 20 s, well above the longest case of 8 s, so a text that never
    // returns fails the time check instead of hanging the test.
    const int rest = FramesUntil([&] { return !text->isOut(); }, 20 * 60);
    // One and a half frames of slack let the return fall a frame early or late through rounding of
    // the accumulated time.
    EXPECT_NEAR((half + rest) * kFrame, c.secondsOut, 1.5f * kFrame);
    EXPECT_NEAR(t.localPosition().y, y0 + c.rise, 1e-3f);
    EXPECT_FALSE(text->gameObject().activeSelf()) << "it vanishes when it returns";
    // The manager's count and the pool's count are kept apart, so both must drop to zero when the
    // rise ends.
    EXPECT_EQ(Manager().CountText(), 0);
    EXPECT_EQ(Pool().NumActive(), 0);
}

// The configured cases use 3 and 1 so that a value taken from the defaults of 2 and 4 would show.
// In SecondFormConfiguredTime the height 5 comes from the call while the time 1 still comes from
// the scene.
INSTANTIATE_TEST_SUITE_P(Forms, RiseTest,
                         ::testing::Values(RiseCase{"FirstFormDefaults", 2, 4, false, 0, 1, 2, 4},
                                           RiseCase{"SecondFormOwnHeight", 2, 4, true, 0.7f, 1, 0.7f, 4},
                                           RiseCase{"FirstFormConfigured", 3, 1, false, 0, 1, 3, 1},
                                           RiseCase{"SecondFormConfiguredTime", 3, 1, true, 5, 1, 5, 1},
                                           RiseCase{"GameTimeFastForward", 2, 4, false, 0, 2, 2, 2},
                                           RiseCase{"GameTimeSlowMotion", 2, 4, true, 1, 0.5f, 1, 8}),
                         [](const ::testing::TestParamInfo<RiseCase>& info) {
                             // GoogleTest puts this into the test's name, so the case names must
                             // be unique and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST_F(TextsTest, PausedGameHoldsTheRise) {
    ASSERT_TRUE(Load(json::array({TextsObject()})));
    // The scale is zero before Creat, so the rise never gets any game time. The 600 frames below
    // would be more than enough to finish it if it ran on unscaled time.
    SetTimeScale(0);
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1");
    TextStd* text = TextUnder(player);
    Frames(10 * 60);
    EXPECT_TRUE(text->isOut());
    EXPECT_NEAR(text->transform().localPosition().y, 1, 1e-5f);
}

TEST_F(TextsTest, SecondFormSetsFontSizeAndSpriteTagsAndTheFirstFormGetsTheTemplateSizeBack) {
    // A pool of one forces the second Creat to reuse the same instance, and a rise time of 1 s
    // lets 61 frames bring the first text back.
    ASSERT_TRUE(Load(json::array({TextsObject(1, "test/probe_text", 2, 1)})));
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(player, eng::Vector3(0, 1, 0), "<sprite=10>", 3.6f, 0.5f);
    TextStd* text = TextUnder(player);
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(text->label->fontSize(), 3.6f);
    ASSERT_EQ(text->label->items().size(), 1u);
    EXPECT_EQ(text->label->items()[0].kind, eng::RichTextItem::Kind::Sprite);
    EXPECT_EQ(text->label->items()[0].sprite, 10);
    Frames(61);
    ASSERT_FALSE(text->isOut());

    Manager().Creat(player, eng::Vector3(0, 1, 0), "+2");
    // This has to hold for the next check to mean anything: a fresh instance would have the
    // template's size anyway, while a reused one must have 3.6 replaced by 3.
    ASSERT_EQ(TextUnder(player), text) << "the single instance is reused";
    EXPECT_FLOAT_EQ(text->label->fontSize(), 3) << "the template's size, not the last use's";
}

TEST_F(TextsTest, RisingTextKeepsItsOffsetAboveAMovingParent) {
    ASSERT_TRUE(Load(json::array({TextsObject()})));
    eng::Transform* player = MakeObject("Player", eng::Vector3(0, 0, 0));
    Manager().Creat(player, eng::Vector3(0.25f, 2, 0), "+3");
    TextStd* text = TextUnder(player);
    Frames(60);
    const eng::Vector3 offset = text->transform().position() - player->position();
    player->SetPosition(eng::Vector3(-2, 0, 15));
    // No frame runs between moving the player and this check, so the parent link alone must have
    // carried the text along.
    EXPECT_EQ(text->transform().position() - player->position(), offset);
    Frames(60);
    const eng::Vector3 later = text->transform().position() - player->position();
    EXPECT_NEAR(later.x, 0.25f, 1e-4f);
    EXPECT_NEAR(later.z, 0, 1e-4f);
    EXPECT_GT(later.y, offset.y) << "still rising, relative to the parent";
}

TEST_F(TextsTest, DelTakesATextBackOnceAndTheHooksRunWhileItIsActive) {
    // The probe template writes its spawn and despawn hooks to Trace together with the active
    // state, which makes the order of hook and deactivation visible.
    ASSERT_TRUE(Load(json::array({TextsObject(1, "test/probe_text")})));
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1");
    TextStd* text = TextUnder(player);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"spawned active=1"}));
    Trace().clear();
    // The first Del returns the text, the second finds it already back and the third gets null;
    // together they may leave a single despawn entry.
    Manager().Del(text);
    Manager().Del(text);
    Manager().Del(nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"despawned active=1"}));
    EXPECT_FALSE(text->gameObject().activeSelf());
    EXPECT_EQ(Pool().NumActive(), 0);
    EXPECT_EQ(Pool().NumInactive(), 1);
    EXPECT_EQ(text->transform().parent(), &Find("Texts")->transform()) << "back under its installer";
    // Five seconds is past the four-second rise, so a rise still running after Del would have
    // reached its end and shown up in the trace.
    Frames(5 * 60);
    EXPECT_EQ(Trace().size(), 1u) << "its rise was killed with it: no late Del";

    // A text the manager never handed out is not its to take.
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1");
    Trace().clear();
    // Here the pool takes the text back directly, behind the manager's back. That writes the one
    // expected entry, and the Del after it must add no second one.
    Pool().Despawn(text);
    Manager().Del(text);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"despawned active=1"}));
}

TEST_F(TextsTest, PoolWithoutATemplateShowsNothing) {
    json texts = TextsObject(2);
    // This relies on the installer being the first component that TextsObject writes.
    texts["components"][0]["PrefabText"] = nullptr;
    // The capture starts before Load, so the message is caught whether it comes from filling the
    // pool or from the first Creat.
    eng::LogCapture log;
    ASSERT_TRUE(Load(json::array({texts})));
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1");
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1", 2, 1);
    EXPECT_EQ(Manager().CountText(), 0);
    EXPECT_EQ(player->childCount(), 0);
    EXPECT_TRUE(log.Contains("no template"));
}

TEST_F(TextsTest, PoolGrowsBeyondItsInitialSize) {
    ASSERT_TRUE(Load(json::array({TextsObject(2)})));
    eng::Transform* player = MakeObject("Player", {});
    for (int i = 0; i < 5; ++i)
        Manager().Creat(player, eng::Vector3(0, float(i), 0), "+" + std::to_string(i));
    EXPECT_EQ(Manager().CountText(), 5);
    EXPECT_EQ(Pool().NumActive(), 5);
    EXPECT_EQ(player->childCount(), 5);
    // 241 frames are the four-second rise plus one frame for the last return.
    Frames(4 * 60 + 1);
    EXPECT_EQ(Manager().CountText(), 0);
    // All five stay in the pool, including the three made beyond its initial size of two; growing
    // is not undone when texts return.
    EXPECT_EQ(Pool().NumInactive(), 5);
    EXPECT_EQ(player->childCount(), 0);
    EXPECT_EQ(Find("Texts")->transform().childCount(), 5);
}

TEST_F(TextsTest, ParentDestroyedMidRiseTakesItsTextWithoutHarmAndTheManagerForgetsIt) {
    // Both pooled texts are out when the parent is destroyed, so the pool really loses one of its
    // two instances.
    ASSERT_TRUE(Load(json::array({TextsObject(2)})));
    eng::Transform* doomed = MakeObject("Doomed", {});
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(doomed, eng::Vector3(0, 1, 0), "+1");
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+2");
    Frames(30);
    engine->Destroy(&doomed->gameObject());
    // This runs past the time at which the lost text's rise would have ended; its end must not
    // reach the destroyed object.
    Frames(5 * 60);
    EXPECT_EQ(Manager().CountText(), 0);
    // Three texts are more than the one instance left, so the pool has to make new ones and must
    // not hand out the destroyed one.
    for (int i = 0; i < 3; ++i) Manager().Creat(player, eng::Vector3(0, 1, 0), "+3");
    EXPECT_EQ(Manager().CountText(), 3);
    Frames(4 * 60 + 1);
    EXPECT_EQ(Manager().CountText(), 0);
}

// More texts out than the manager first keeps room for, half of them lost with their parent: each
// live one is still taken back by Del exactly once, whatever the order, and the lost ones are never
// counted or disposed.
TEST_F(TextsTest, ManyTextsOutAndSomeLostWithTheirParentAreEachTakenBackOnce) {
    ASSERT_TRUE(Load(json::array({TextsObject(4)})));
    eng::Transform* player = MakeObject("Player", {});
    // The second round starts from the pool and manager the first one left behind, with fifty
    // instances destroyed and fifty returned.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        eng::Transform* doomed = MakeObject("Doomed", {});
        constexpr int kEach = 50;
        std::vector<TextStd*> live;
        for (int i = 0; i < kEach; ++i) {
            Manager().Creat(doomed, eng::Vector3(0, 1, 0), "+1");
            Manager().Creat(player, eng::Vector3(0, 1, 0), "+2");
            // TextUnder gives a single text, so with many under one parent the newest is taken as
            // the last child.
            live.push_back(player->GetChild(player->childCount() - 1)->GetComponent<TextStd>());
        }
        ASSERT_EQ(Manager().CountText(), 2 * kEach);
        engine->Destroy(&doomed->gameObject());
        Frames(1);
        EXPECT_EQ(Manager().CountText(), kEach);
        // Every third, then the rest from the back, so that entries move about inside the manager.
        std::vector<TextStd*> order;
        // This pass takes indexes 0, 3, up to 48, which is 17 texts; the next takes the other 33
        // from 49 down to 1, so each of the 50 is in the order once.
        for (int i = 0; i < kEach; i += 3) order.push_back(live[static_cast<size_t>(i)]);
        for (int i = kEach - 1; i >= 0; --i)
            if (i % 3 != 0) order.push_back(live[static_cast<size_t>(i)]);
        int left = kEach;
        for (TextStd* text : order) {
            // Checks that taking back the earlier texts did not take this one as well. No frames
            // run in this loop, so no rise can end on its own.
            ASSERT_TRUE(text->gameObject().activeSelf());
            Manager().Del(text);
            Manager().Del(text);
            --left;
            EXPECT_FALSE(text->gameObject().activeSelf());
            EXPECT_EQ(Manager().CountText(), left);
        }
        EXPECT_EQ(player->childCount(), 0);
    }
}

TEST_F(TextsTest, TextThatRoseUnderAParentOutlivesThatParent) {
    ASSERT_TRUE(Load(json::array({TextsObject(1)})));
    eng::Transform* player = MakeObject("Player", {});
    Manager().Creat(player, eng::Vector3(0, 1, 0), "+1");
    TextStd* text = TextUnder(player);
    // The id is kept because the pointer could not be used to ask whether the text still exists if
    // it had been destroyed with its parent.
    const eng::ObjectId id = text->id();
    Frames(4 * 60 + 1);
    ASSERT_FALSE(text->isOut());
    engine->Destroy(&player->gameObject());
    Frames(2);
    ASSERT_TRUE(eng::Object::IsAlive(id))
        << "the returned text waits under its installer, not its last parent";
    eng::Transform* next = MakeObject("Next", {});
    Manager().Creat(next, eng::Vector3(0, 1, 0), "+2");
    EXPECT_EQ(TextUnder(next), text) << "the pool kept its instance";
    // A total of one shows that no replacement was made for the second Creat.
    EXPECT_EQ(Pool().NumTotal(), 1);
}

} // namespace
} // namespace poolstest
