// Spline paths and the follower: the curve through the points, even speed, loop modes, start
// position and orientation.
#include "AnimTestSupport.h"

#include "platform/anim/Spline.h"

namespace animtest {
namespace {

// A round trip for each point: DistanceOfPoint gives how far along the curve it lies, and PointAt
// must turn that distance back into the same position.
TEST(SplineCurve, PassesThroughEveryPoint) {
    const std::vector<Vector3> pts = {{0, 0, 0}, {4, 0, 1}, {5, 2, 6}, {-1, 0, 9}, {-3, 1, 3}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        SplineCurve c;
        c.Build(pts, closed);
        for (size_t i = 0; i < pts.size(); ++i)
            EXPECT_LT(Vector3::Distance(c.PointAt(c.DistanceOfPoint(i)), pts[i]), 1e-4f) << i;
        // Only an open curve ends on its last point. A closed one runs on from there to the first.
        if (!closed) {
            EXPECT_LT(Vector3::Distance(c.PointAt(c.length()), pts.back()), 1e-4f);
        }
    }
}

TEST(SplineCurve, EqualDistancesAreEqualStepsInSpace) {
    // Points far apart next to points close together: a curve parameterised per segment would
    // crawl through the short segments and race through the long ones.
    SplineCurve c;
    // The spacing runs from under 1 to over 10 units, so a parameter that is not corrected for
    // length would show up as uneven steps.
    c.Build({{0, 0, 0}, {0.5f, 0, 0.5f}, {10, 0, 2}, {11, 0, 12}, {0, 0, 15}}, false);
    const int steps = 200;
    const float step = c.length() / steps;
    for (int i = 0; i < steps; ++i) {
        const float chord = Vector3::Distance(c.PointAt(step * static_cast<float>(i)),
                                              c.PointAt(step * static_cast<float>(i + 1)));
        // For steps this short, the straight chord is almost as long as the arc, so each must
        // match the step to within 2 percent, bends included.
        EXPECT_NEAR(chord, step, step * 0.02f) << i;
    }
}

TEST(SplineCurve, CollinearPointsGiveAStraightLineAtEvenSpeed) {
    SplineCurve c;
    // Segments of 1 and 9 units on the z axis. The distance along the curve must then equal z,
    // whichever segment it falls in.
    c.Build({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}}, false);
    EXPECT_NEAR(c.length(), 10, 1e-3f);
    for (float d : {0.0f, 0.5f, 1.0f, 3.0f, 7.5f, 10.0f}) {
        const Vector3 p = c.PointAt(d);
        EXPECT_NEAR(p.z, d, 1e-3f) << d;
        EXPECT_NEAR(p.x, 0, 1e-5f);
        EXPECT_EQ(c.TangentAt(d), Vector3(0, 0, 1)) << d;
    }
}

// A distance past either end stops at the end point of an open curve, while a closed curve takes
// it round: length + 3 is the same place as 3, and -3 the same as length - 3.
TEST(SplineCurve, DistancesClampOnOpenCurvesAndWrapOnClosedOnes) {
    const std::vector<Vector3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    SplineCurve open, closed;
    open.Build(square, false);
    closed.Build(square, true);
    EXPECT_EQ(open.PointAt(-5), square.front());
    EXPECT_EQ(open.PointAt(open.length() + 5), square.back());
    EXPECT_LT(Vector3::Distance(closed.PointAt(closed.length() + 3), closed.PointAt(3)), 1e-4f);
    EXPECT_LT(Vector3::Distance(closed.PointAt(-3), closed.PointAt(closed.length() - 3)), 1e-4f);
    EXPECT_LT(Vector3::Distance(closed.PointAt(closed.length()), square.front()), 1e-4f);
    // A closed curve rounds the corners: longer than the open one by about the closing side.
    EXPECT_GT(closed.length(), open.length() + 9);
}

TEST(SplineCurve, DegeneratePointLists) {
    struct {
        const char* name;
        std::vector<Vector3> points;
        bool closed;
        size_t kept;
        // Negative means not checked, for the closed triangle whose rounded length has no simple
        // value.
        float length;
        // Expected position at distance 1. With a single point it is that point, with none it is
        // the origin.
        Vector3 at1;
    } rows[] = {
        {"none", {}, false, 0, 0, {0, 0, 0}},
        {"one", {{1, 2, 3}}, false, 1, 0, {1, 2, 3}},
        {"repeats only", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true, 1, 0, {1, 2, 3}},
        {"two with repeats", {{0, 0, 0}, {0, 0, 0}, {0, 0, 4}, {0, 0, 4}}, false, 2, 4, {0, 0, 1}},
        {"closed with the start repeated at the end",
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 0}},
         true,
         3,
         -1,
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SplineCurve c;
        c.Build(r.points, r.closed);
        EXPECT_EQ(c.points().size(), r.kept);
        // Skips the position as well, since at1 is just a filler in that row.
        if (r.length < 0) continue;
        EXPECT_NEAR(c.length(), r.length, 1e-4f);
        EXPECT_EQ(c.PointAt(1), r.at1);
        // Fewer than two different points have no direction, so the tangent is zero rather than
        // the result of a division by zero.
        if (r.kept < 2) {
            EXPECT_EQ(c.TangentAt(0), Vector3::zero());
        }
    }
}

struct FollowerWorld {
    AnimWorld world;
    SplineFollower* follower = nullptr;
    // A path object at `pathPos` with the given points, and a mover below it.
    void Load(const std::string& points, const std::string& follower, const std::string& pathPos = "[0,0,0]",
              bool closed = false) {
        // The follower argument is a list of JSON fields without braces. No "path" is among them
        // here, so the follower has to find the SplinePath on its parent.
        world.Load(R"({"objects":[{"name":"Path","pos":)" + pathPos +
                   R"(,"components":[{"type":"SplinePath","closed":)" + (closed ? "true" : "false") +
                   R"(,"points":)" + points +
                   R"(}],"children":[{"name":"Mover","components":[{"type":"SplineFollower",)" + follower +
                   "}]}]}]}");
        // The parameter has the same name as the member, so the member needs this-> to be reached.
        this->follower = world.Get<SplineFollower>("Path/Mover");
    }
    Vector3 Position() { return world.Find("Path/Mover")->transform().position(); }
};

TEST(SplineFollower, MovesAtItsSpeedInEachLoopMode) {
    struct {
        const char* name;
        const char* loop;
        // Start is a fraction of the length, not a distance: 0.5 on this path of 10 units is z 5.
        float speed, start;
        int frames; // at 60 per second
        // Expected z on a path from 0 to 10. After 360 frames at speed 2 the distance is 12, which
        // gives 12 - 10 = 2 for loop, 20 - 12 = 8 for pingPong and 10 for once. From 5 backwards
        // for 3 s it is -1, which gives 1 for pingPong and 0 for once.
        float z;
    } rows[] = {
        {"loop, on the way", "loop", 2, 0, 150, 5},
        {"loop, round again", "loop", 2, 0, 360, 2},
        {"loop, backwards from the start", "loop", -2, 0, 60, 8},
        {"pingPong, on the way back", "pingPong", 2, 0, 360, 8},
        {"pingPong, second time out", "pingPong", 2, 0, 660, 2},
        {"pingPong, backwards from the middle", "pingPong", -2, 0.5f, 180, 1},
        {"once, stops at the end", "once", 2, 0, 360, 10},
        {"once, backwards stops at the start", "once", -2, 0.5f, 180, 0},
        {"from a start position", "loop", 2, 0.25f, 60, 4.5f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FollowerWorld w;
        w.Load("[[0,0,0],[0,0,10]]", std::string(R"("speed":)") + std::to_string(r.speed) + R"(,"loop":")" +
                                         r.loop + R"(","startPosition":)" + std::to_string(r.start));
        w.world.Frames(r.frames);
        EXPECT_NEAR(w.Position().z, r.z, 1e-3f);
        EXPECT_NEAR(w.Position().x, 0, 1e-5f);
    }
}

TEST(SplineFollower, OnceReportsTheEnd) {
    FollowerWorld w;
    w.Load("[[0,0,0],[0,0,1]]", R"("speed":3,"loop":"once")");
    // At 3 units per second, ten frames cover 0.5 of the path's 1 unit. Ten more reach the end,
    // where the distance stays at 1.
    w.world.Frames(10);
    EXPECT_FALSE(w.follower->finished());
    w.world.Frames(10);
    EXPECT_TRUE(w.follower->finished());
    EXPECT_FLOAT_EQ(w.follower->distance(), 1);
}

TEST(SplineFollower, SettingTheStartPositionMovesTheObjectAtOnce) {
    FollowerWorld w;
    // Speed 0 and no frames run, so any move comes from SetStartPosition itself.
    w.Load("[[0,0,0],[0,0,10]]", R"("speed":0)", "[5,0,0]");
    struct {
        // The value read back from startPosition. Fractions outside 0 to 1 are clamped before they
        // are stored, so 1.5 reads as 1 and -1 as 0.
        float fraction, z, stored;
    } rows[] = {{0.25f, 2.5f, 0.25f}, {1, 10, 1}, {0, 0, 0}, {1.5f, 10, 1}, {-1, 0, 0}};
    for (const auto& r : rows) {
        w.follower->SetStartPosition(r.fraction);
        EXPECT_NEAR(w.Position().z, r.z, 1e-3f) << r.fraction;
        EXPECT_NEAR(w.Position().x, 5, 1e-5f); // the path's points are in its own space
        EXPECT_FLOAT_EQ(w.follower->startPosition, r.stored);
    }
}

TEST(SplineFollower, TheEndOfAClosedPathIsItsStart) {
    FollowerWorld w;
    w.Load("[[0,0,0],[10,0,0],[10,0,10],[0,0,10]]", R"("speed":0)", "[0,0,0]", true);
    w.follower->SetStartPosition(1);
    EXPECT_LT(w.Position().magnitude(), 1e-4f);
    // The distance is wrapped to 0 and not left at the full length, although both name the same
    // place.
    EXPECT_FLOAT_EQ(w.follower->distance(), 0);
}

TEST(SplineFollower, TurnsAlongTheDirectionOfTravel) {
    FollowerWorld w;
    w.Load("[[0,0,0],[10,0,0]]", R"("speed":5,"loop":"pingPong")");
    // Half a second at speed 5 puts it at x 2.5 on the way out. The later 2.5 s in all make 12.5,
    // which is x 7.5 on the way back.
    w.world.Frames(30);
    EXPECT_EQ(w.world.Find("Path/Mover")->transform().forward(), Vector3(1, 0, 0));
    w.world.Frames(120); // 2.5 s: on the way back
    EXPECT_EQ(w.world.Find("Path/Mover")->transform().forward(), Vector3(-1, 0, 0));
}

TEST(SplineFollower, KeepsItsRotationWhenNotOrienting) {
    FollowerWorld w;
    w.Load("[[0,0,0],[10,0,0]]", R"("speed":5,"orientToPath":false)");
    w.world.Frames(30);
    EXPECT_EQ(w.world.Find("Path/Mover")->transform().forward(), Vector3(0, 0, 1));
    EXPECT_NEAR(w.Position().x, 2.5f, 1e-3f);
}

TEST(SplineFollower, ChildrenOfThePathAreItsPointsWhenNoneAreListed) {
    AnimWorld world;
    // The path lists no points, so the positions of A, B and C serve instead: z 0, 4 and 8 in the
    // path's space. The car is not below the route and names it in "path".
    world.Load(R"({"objects":[
        {"name":"Route","pos":[0,0,100],"components":[{"type":"SplinePath"}],
         "children":[{"name":"A","pos":[0,0,0]},{"name":"B","pos":[0,0,4]},{"name":"C","pos":[0,0,8]}]},
        {"name":"Car","components":[{"type":"SplineFollower","path":"Route","speed":4,"startPosition":0.5}]}]})");
    auto* path = world.Get<SplinePath>("Route");
    EXPECT_NEAR(path->length(), 8, 1e-3f);
    world.Frames(1);
    const Vector3 p = world.Find("Car")->transform().position();
    // Half of 8 is 4, plus 100 for the route's own position, plus one frame of movement at speed
    // 4.
    EXPECT_NEAR(p.z, 104 + 4.0f / 60, 1e-3f);
}

TEST(SplineFollower, APathThatMovesTakesItsFollowersAlong) {
    FollowerWorld w;
    w.Load("[[0,0,0],[0,0,10]]", R"("speed":0,"startPosition":0.5)");
    w.world.Frames(1);
    // The follower's speed is 0, so just the path's move can change its place: x from 0 to 3, with
    // z still at the middle, 5.
    w.world.Find("Path")->transform().SetPosition({3, 0, 0});
    w.world.Frames(1);
    EXPECT_NEAR(w.Position().x, 3, 1e-4f);
    EXPECT_NEAR(w.Position().z, 5, 1e-3f);
}

TEST(SplineFollower, WithoutAPathNothingMoves) {
    AnimWorld world;
    world.Load(
        R"({"objects":[{"name":"Lost","pos":[1,2,3],"components":[{"type":"SplineFollower","speed":3}]}]})");
    // Without a path there is no length to take a fraction of, so the call must be harmless and
    // leave the object at the position its file gives.
    world.Get<SplineFollower>("Lost")->SetStartPosition(0.5f);
    world.Frames(5);
    EXPECT_EQ(world.Find("Lost")->transform().position(), Vector3(1, 2, 3));
}

} // namespace
} // namespace animtest
