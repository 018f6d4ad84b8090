// The soft round shadow under a caster: where it lies, how wide it is, and how it shrinks in the air.
#include "game/level/GroundShadow.h"
#include "LevelTestSupport.h"

namespace leveltest {
namespace {

class ShadowTest : public LevelTest {
protected:
    // A caster at (x, height, z) of world scale `scale`, and its shadow under a parent scaled by
    // parentScale, on the ground at y 0.
    void Place(float x, float height, float z, float scale, float parentScale) {
        engine->world().UnloadActiveScene();
        json objects = json::array(
            {{{"name", "Caster"}, {"pos", {x, height, z}}, {"scale", scale}},
             {{"name", "Holder"},
              {"scale", parentScale},
              {"children",
               {{{"name", "Disc"},
                 {"components",
                  {{{"type", "GroundShadow"}, {"target", "Caster"}, {"radius", 0.5}, {"fadeHeight", 1},
                    {"minFactor", 0.5}}}}}}}}});
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", objects}}, "scenes/t.json", "t", &error)) << error;
        Frames(1);
    }
    eng::Transform& Disc() { return Find("Holder/Disc")->transform(); }
};

TEST_F(ShadowTest, LiesUnderTheCasterAsWideAsItsFootprintAndShrinksInTheAir) {
    struct Case {
        float height, scale, parentScale;
        float width; // across, in world units
    } cases[] = {
        {0, 1, 1, 1.0f},     // on the ground: twice the radius times the caster's scale
        {0, 3, 1, 3.0f},
        {0, 2, 4, 2.0f},     // a scaled parent does not change the world width
        {0.5f, 2, 1, 1.5f},  // half-way up the fade height: half-way to the smallest size
        {1, 2, 1, 1.0f},     // at the fade height: minFactor of the size
        {5, 2, 1, 1.0f},     // no smaller above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " scale " << c.scale << " parent " << c.parentScale);
        Place(1.5f, c.height, 7, c.scale, c.parentScale);
        const Vector3 at = Disc().position();
        EXPECT_NEAR(at.x, 1.5f, 1e-4f);
        EXPECT_NEAR(at.z, 7, 1e-4f);
        EXPECT_NEAR(at.y, 0, 1e-4f) << "the disc stays on the ground";
        EXPECT_NEAR(Disc().lossyScale().x, c.width, 1e-4f);
        EXPECT_NEAR(Disc().lossyScale().z, c.width, 1e-4f);
    }
}

TEST_F(ShadowTest, FollowsAMovingCasterAndStaysWhereItWasWhenTheCasterIsGone) {
    Place(0, 0, 0, 1, 1);
    eng::GameObject* caster = Find("Caster");
    caster->transform().SetPosition({2, 0.25f, 9});
    caster->transform().SetLocalScale({2, 2, 2});
    Frames(1);
    EXPECT_NEAR(Disc().position().x, 2, 1e-4f);
    EXPECT_NEAR(Disc().position().z, 9, 1e-4f);
    EXPECT_NEAR(Disc().lossyScale().x, 2 * 0.875f, 1e-4f);
    engine->world().Destroy(caster);
    Frames(2);
    EXPECT_NEAR(Disc().position().x, 2, 1e-4f);
    EXPECT_NEAR(Disc().lossyScale().x, 2 * 0.875f, 1e-4f);
}

} // namespace
} // namespace leveltest
