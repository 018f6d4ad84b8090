/*
 * Tests which renderers are seen, what material they use and how many draws they take, together
 * with camera math, particles, trails, lines and skinned meshes. A typical test builds a
 * RenderWorld, fills the active scene, starts the objects with StartLifecycle, then alternates
 * changes with Frames and reads the result. The longer visibility tests compare the engine's kept
 * answers with a plain recomputation, over random scenes made from fixed seeds so that a failure
 * repeats. Several of them also check that enough happened on the way, since a scene where nothing
 * changes would pass without testing anything.
 */
#include "RenderTestSupport.h"

#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

#include <array>
#include <cmath>
#include <functional>

namespace {

using namespace eng;
using rendertest::RenderWorld;

// Counts the visibility hooks its object receives.
class VisibilityProbe : public Component {
public:
    // Running totals that are not reset, so a test compares either the totals so far or the
    // difference from a value it noted earlier.
    int visible = 0, invisible = 0;
    void OnBecameVisible() override { ++visible; }
    void OnBecameInvisible() override { ++invisible; }
};

// Without a rotation the camera looks along +z, so the default place at z = -10 has the origin in
// front of it. The object is not started here; the caller passes it to StartLifecycle.
GameObject* AddCamera(Scene& s, Vector3 pos = {0, 0, -10}) {
    GameObject* cam = s.CreateGameObject("Camera");
    cam->transform().SetPosition(pos);
    cam->AddComponent<Camera>();
    return cam;
}

// A null mesh stands for the default box, and a null material leaves the renderer's material slot
// as it was created. As with AddCamera, starting the object is left to the caller.
GameObject* AddBox(Scene& s, const char* name, Vector3 pos, MaterialPtr mat = nullptr, MeshPtr mesh = nullptr) {
    GameObject* go = s.CreateGameObject(name);
    go->transform().SetPosition(pos);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh ? mesh : Primitives::Box());
    auto* r = go->AddComponent<MeshRenderer>();
    if (mat) r->SetSharedMaterial(mat);
    return go;
}

// World bounds are kept between frames: whatever moves the box or changes its mesh must show.
TEST(Visibility, MeshBoundsFollowTheParentTheMeshAndItsEdits) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* parent = s.CreateGameObject("Parent");
    GameObject* box = AddBox(s, "Box", {0, 0, 0});
    box->transform().SetParent(&parent->transform());
    auto* r = box->GetComponent<MeshRenderer>();
    // Bounds are read before and after each change, so there is a kept value that could go stale.
    EXPECT_EQ(r->bounds().center, Vector3(0, 0, 0));
    parent->transform().SetPosition({5, 0, 0});
    EXPECT_EQ(r->bounds().center, Vector3(5, 0, 0)) << "an ancestor moved";
    // A box 4 wide reaches 2 either way from its centre, hence extents of 2.
    box->GetComponent<MeshFilter>()->SetSharedMesh(Primitives::Box({4, 4, 4}));
    EXPECT_EQ(r->bounds().extents, Vector3(2, 2, 2)) << "another mesh";
    Mesh* own = box->GetComponent<MeshFilter>()->mesh();
    std::vector<Vector3> v = own->vertices();
    // Doubling the vertices takes the extents from 2 to 4, and the later scale of 0.5 brings them
    // back to 2.
    for (auto& p : v) p = p * 2.0f;
    own->SetVertices(v);
    // The renderer's box is derived from the mesh's bounds, so the edit is completed by
    // recomputing them from the new vertices.
    own->RecalculateBounds();
    EXPECT_EQ(r->bounds().extents, Vector3(4, 4, 4)) << "the mesh's vertices edited in place";
    box->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(r->bounds().extents, Vector3(2, 2, 2)) << "its own scale";
}

TEST(Visibility, HooksFollowTheCameraFrustumHeadless) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* cam = AddCamera(s);
    GameObject* box = AddBox(s, "Box", {0, 0, 0});
    auto* probe = box->AddComponent<VisibilityProbe>();
    auto* r = box->GetComponent<MeshRenderer>();
    w.engine->world().StartLifecycle({cam, box});
    EXPECT_FALSE(r->isVisible()) << "nothing decided before the first frame";

    // The two counts are totals since the start of the test and not calls made in this step.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool visible;
        int visibleCalls, invisibleCalls;
    };
    // Each row starts from the state the rows before it left, so the order matters. Going from
    // behind the camera to beyond the far plane stays unseen and leaves the counts at 1 and 1;
    // coming back in front raises only the first, to 2 and 1. For the layer rows, ~(1 << 4) clears
    // just the bit of layer 4, and -1 has all bits set.
    const Step steps[] = {
        {"in front", [] {}, true, 1, 0},
        {"still in front", [] {}, true, 1, 0},
        {"behind the camera", [&] { box->transform().SetPosition({0, 0, -20}); }, false, 1, 1},
        {"far beyond the far plane", [&] { box->transform().SetPosition({0, 0, 5000}); }, false, 1, 1},
        {"back in front", [&] { box->transform().SetPosition({0, 0, 0}); }, true, 2, 1},
        {"off to the side", [&] { box->transform().SetPosition({100, 0, 0}); }, false, 2, 2},
        {"edge of the view", [&] { box->transform().SetPosition({3.6f, 0, 0}); }, true, 3, 2},
        {"layer the camera skips", [&] { cam->GetComponent<Camera>()->cullingMask = ~(1 << 4); box->SetLayer(4); }, false, 3, 3},
        {"camera sees it again", [&] { cam->GetComponent<Camera>()->cullingMask = -1; }, true, 4, 3},
        {"camera turned away", [&] { cam->transform().SetEulerAngles({0, 180, 0}); }, false, 4, 4},
        {"camera turned back", [&] { cam->transform().SetEulerAngles({0, 0, 0}); }, true, 5, 4},
        {"renderer disabled", [&] { r->SetEnabled(false); }, false, 5, 5},
        {"renderer enabled", [&] { r->SetEnabled(true); }, true, 6, 5},
        {"camera disabled", [&] { cam->GetComponent<Camera>()->SetEnabled(false); }, false, 6, 6},
    };
    for (const Step& st : steps) {
        // The change comes first and then one frame, because visibility is decided while a frame
        // runs.
        st.act();
        w.Frames(1);
        EXPECT_EQ(r->isVisible(), st.visible) << st.what;
        EXPECT_EQ(probe->visible, st.visibleCalls) << st.what;
        EXPECT_EQ(probe->invisible, st.invisibleCalls) << st.what;
    }
}

// The hooks reach every component, however many the object carries, and one added by a hook
// waits for the next change.
TEST(Visibility, HooksReachEveryComponentOfAFewOrOfMany) {
    for (const int probes : {1, 15, 16, 40}) {
        RenderWorld w;
        Scene& s = w.engine->world().activeScene();
        GameObject* cam = AddCamera(s);
        GameObject* box = AddBox(s, "Box", {0, 0, 0});
        // Adds a probe from inside the hook, so the object's component list grows while the hooks
        // are being handed out. The null check keeps it to one added probe.
        struct Adder : Component {
            VisibilityProbe* added = nullptr;
            void OnBecameVisible() override {
                if (!added) added = gameObject().AddComponent<VisibilityProbe>();
            }
        };
        std::vector<VisibilityProbe*> all;
        for (int i = 0; i < probes; ++i) all.push_back(box->AddComponent<VisibilityProbe>());
        // Added after the probes, so it is the last of the components this test puts on the box.
        auto* adder = box->AddComponent<Adder>();
        w.engine->world().StartLifecycle({cam, box});
        // This frame brings the box into view: the probes count 1, and the adder creates one more,
        // which must not hear of this change.
        w.Frames(1);
        // Behind the camera, so the next frame sends the invisible hook, the first one the added
        // probe takes part in.
        box->transform().SetPosition({0, 0, -20});
        w.Frames(1);
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->visible, 1) << probes << " probes, #" << i;
            EXPECT_EQ(all[i]->invisible, 1) << probes << " probes, #" << i;
        }
        ASSERT_NE(adder->added, nullptr) << probes;
        EXPECT_EQ(adder->added->visible, 0) << "added during the walk: " << probes;
        EXPECT_EQ(adder->added->invisible, 1) << "takes part from the next change: " << probes;
    }
}

// Visibility is decided from kept boxes and groups of renderers; over a long walk of the cameras
// through a crowd that moves, rescales, changes meshes and layers, every frame's answer must be the
// one a test of each renderer's box, computed afresh, gives.
TEST(Visibility, KeptAnswersMatchAFullRetestOverMovingCameras) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* cam = AddCamera(s, {0, 2, -10});
    GameObject* back = AddCamera(s, {0, 30, 0});
    // The second camera looks down from above and sees layer 3 alone until frame 200, so the two
    // cameras can give different answers for the same box.
    back->GetComponent<Camera>()->cullingMask = 1 << 3;
    std::vector<GameObject*> all{cam, back};
    std::vector<GameObject*> boxes, movers;
    // A fixed seed makes the scene and the walk the same on each run.
    uint32_t seed = 7;
    auto rnd = [&seed](float lo, float hi) {
        // Unsigned arithmetic wraps, which this generator relies on. The upper 24 bits divided by
        // 2^24 give a fraction from 0 up to but not including 1, and a float holds 24 bits
        // exactly; a fraction of 0.5 in rnd(-25, 25) gives 0.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // One mesh shared by many boxes, edited in place while they use it.
    MeshPtr shared = Primitives::Box();
    for (int i = 0; i < 300; ++i) {
        // The values inside braces are evaluated from left to right, so x, y and z take the random
        // numbers in a fixed order. Of the 300 boxes, the 24 whose index divides by 13 use the
        // shared mesh.
        GameObject* b = AddBox(s, "Box", {rnd(-25, 25), rnd(-4, 6), rnd(-20, 420)}, nullptr, i % 13 == 0 ? shared : nullptr);
        if (i % 7 == 0) b->transform().SetLocalScale({rnd(0.2f, 6), rnd(0.2f, 3), rnd(0.2f, 30)});
        if (i % 11 == 0) b->SetLayer(3);
        // Every fifth box moves, which makes 60 movers; the first 20 of them get a child below.
        if (i % 5 == 0) movers.push_back(b);
        boxes.push_back(b);
        all.push_back(b);
    }
    // Children of movers follow their parents without moving themselves.
    for (int i = 0; i < 20; ++i) {
        GameObject* c = AddBox(s, "Child", {0, 1, 0});
        // With false the child keeps its local position, so it sits one local unit above its mover
        // and is carried along.
        c->transform().SetParent(&movers[static_cast<size_t>(i)]->transform(), false);
        boxes.push_back(c);
        all.push_back(c);
    }
    // Far off to the side: seen only while something makes their boxes huge.
    GameObject* swapped = AddBox(s, "Swapped", {300, 0, 100});
    // The huge mesh is 800 wide and reaches 400 either way, so with it the box at x = 300 spans
    // -100 to 700 and crosses the main camera's path. With the small one it stays far to the side.
    GameObject* rebounded = AddBox(s, "Rebounded", {-300, 0, 100});
    for (GameObject* b : {swapped, rebounded}) {
        boxes.push_back(b);
        all.push_back(b);
    }
    // Made before the walk: swapping to a mesh that already exists edits no mesh.
    const MeshPtr huge = Primitives::Box(Vector3::one() * 800.0f), small = Primitives::Box();
    GameObject* ground = AddBox(s, "Ground", {0, -5, 200});
    ground->transform().SetLocalScale({60, 1, 500});
    boxes.push_back(ground);
    all.push_back(ground);
    w.engine->world().StartLifecycle(all);

    // Works the box out from the mesh's bounds and the current matrix, without asking the renderer
    // for bounds it may have kept. A filter without a mesh gives default bounds.
    auto freshBounds = [](const Renderer& r) {
        if (auto* mr = dynamic_cast<const MeshRenderer*>(&r)) {
            const auto* f = mr->GetComponent<MeshFilter>();
            const Bounds local = f && f->sharedMesh() ? f->sharedMesh()->bounds() : Bounds();
            return TransformBounds(r.transform().localToWorldMatrix(), local);
        }
        return r.bounds();
    };
    int flips = 0, checked = 0;
    std::vector<Camera*> cams;
    std::vector<uint8_t> before;
    for (int frame = 0; frame < 360; ++frame) {
        const float t = static_cast<float>(frame);
        // A pause of the main camera now and then: the crowd alone changes.
        if (frame % 100 > 30) {
            // The camera stands still for frames 0 to 30 of each hundred, then jumps to where t
            // puts it: at frame 31 its z goes to -10 + 37.2 = 27.2.
            cam->transform().SetPosition({6 * std::sin(t * 0.05f), 2, -10 + t * 1.2f});
            cam->transform().SetEulerAngles({5, 25 * std::sin(t * 0.031f), 0});
        }
        back->transform().SetEulerAngles({20, 180 + t, 0});
        for (size_t i = 0; i < movers.size(); ++i) {
            Transform& m = movers[i]->transform();
            const Vector3 p = m.position();
            // A slow drift towards -z with a sideways sway; over the 360 frames a mover goes 108
            // back unless something else moves it.
            m.SetPosition({p.x + 0.4f * std::sin(t * 0.1f + static_cast<float>(i)), p.y, p.z - 0.3f});
        }
        // The index wraps around the list, so the frame arithmetic below may run past its end.
        auto box = [&](int k) { return boxes[static_cast<size_t>(k) % boxes.size()]; };
        // Boxes at indices 5k move every frame; these changes go to ones that stand still.
        if (frame % 40 == 10) box(frame + 1)->GetComponent<MeshFilter>()->SetSharedMesh(Primitives::Box({40, 40, 40}));
        // Frame 15 gives the huge mesh, frame 45 the small one, frame 75 the huge one again.
        if (frame % 30 == 15) swapped->GetComponent<MeshFilter>()->SetSharedMesh(frame % 60 == 15 ? huge : small);
        if (frame % 30 == 25) {
            Mesh* own = rebounded->GetComponent<MeshFilter>()->mesh();
            // Changes the bounds without touching a vertex: 800 wide at frame 25, back to 1 at
            // frame 55.
            own->SetBounds(Bounds(Vector3::zero(), Vector3::one() * (frame % 60 == 25 ? 800.0f : 1.0f)));
        }
        if (frame % 40 == 20) {
            std::vector<Vector3> v = shared->vertices();
            // Frame 20 enlarges the shared mesh 30 times and frame 60 shrinks it by the same
            // factor, so its size does not run away. All boxes using it change at once, though
            // none of them was touched.
            for (auto& p : v) p = p * (frame % 80 == 20 ? 30.0f : 1.0f / 30.0f);
            shared->SetVertices(v);
            shared->RecalculateBounds();
        }
        if (frame % 40 == 25) {
            Mesh* own = box(frame + 2)->GetComponent<MeshFilter>()->mesh();
            const Bounds b = own->bounds();
            // Grows the bounds 60 times around the same centre, again leaving the vertices as they
            // are.
            own->SetBounds(Bounds(b.center, b.size() * 60.0f));
        }
        if (frame % 40 == 30) box(frame + 3)->SetLayer(3);
        if (frame % 45 == 5) box(frame + 4)->transform().SetLocalScale({1, 1, 200});
        // From here on the second camera counts for boxes on all layers.
        if (frame == 200) back->GetComponent<Camera>()->cullingMask = -1;
        // Objects switched off and on again leave and rejoin the renderer list out of order.
        if (frame % 17 == 3) box(frame * 7)->SetActive(false);
        // Taking off 6 frames finds the box switched off before: frame 3 turns off box 21, and
        // frame 9 computes (9 - 6) * 7 = 21 and turns it on.
        if (frame % 17 == 9) box((frame - 6) * 7)->SetActive(true);
        if (frame % 23 == 4) box(frame * 3)->GetComponent<MeshRenderer>()->SetEnabled(frame % 46 != 4);
        // Boxes that jump once and then stand still, some beyond every other box: they leave their
        // group and must be seen (or not) where they land, before and after the groups are redrawn.
        if (frame % 3 == 1) {
            Transform& j = box(frame * 5 + 1)->transform();
            // Frames such as 4 and 31 leave 4 when divided by 27 and send the box to z between 450
            // and 700, beyond where the crowd was placed.
            j.SetPosition({rnd(-80, 80), rnd(-10, 30), frame % 27 == 4 ? rnd(450, 700) : rnd(-40, 420)});
        }

        before.clear();
        // The answers from before the frame are noted so that changes can be counted afterwards.
        for (GameObject* b : boxes) before.push_back(b->GetComponent<MeshRenderer>()->isVisible() ? 1 : 0);
        w.Frames(1);
        Camera::AllCameras(cams);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto* r = boxes[i]->GetComponent<MeshRenderer>();
            // A renderer counts as seen when it is active and at least one camera both includes
            // its layer and has its fresh box in the frustum. The cast to unsigned keeps the shift
            // well defined for a mask of -1.
            bool expected = false;
            if (r->isActiveAndEnabled())
                for (const Camera* c : cams)
                    expected = expected || ((static_cast<unsigned>(c->cullingMask) >> r->gameObject().layer()) & 1u &&
                                            c->frustum().Intersects(freshBounds(*r)));
            // An assert and not an expect: one wrong answer stops the test at the first frame and
            // renderer where it appears.
            ASSERT_EQ(r->isVisible(), expected) << "frame " << frame << ", renderer " << i;
            flips += (r->isVisible() ? 1 : 0) != before[i];
            ++checked;
        }
    }
    // The walk must make renderers come and go, or it proves nothing.
    EXPECT_GT(flips, 300);
    // There are 300 boxes, 20 children, the two far ones and the ground, 323 in all, so 116280
    // answers are compared.
    EXPECT_EQ(checked, 360 * static_cast<int>(boxes.size()));
}

TEST(Visibility, AHookThatDestroysAnotherRendererIsSafe) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* cam = AddCamera(s);
    GameObject* a = AddBox(s, "A", {0, 0, 0});
    GameObject* b = AddBox(s, "B", {1, 0, 0});
    // Destroys another object from inside the visible hook, while the pass that called it still
    // has renderers to deal with.
    struct Destroyer : Component {
        GameObject* victim = nullptr;
        void OnBecameVisible() override {
            if (victim) World::Current().DestroyImmediate(victim);
            // Cleared after use, so a later call of the hook does not reach for an object that is
            // gone.
            victim = nullptr;
        }
    };
    a->AddComponent<Destroyer>()->victim = b;
    w.engine->world().StartLifecycle({cam, a, b});
    // The first frame runs the hook that destroys B. The second goes over the renderers once more,
    // after the removal.
    w.Frames(2);
    EXPECT_TRUE(a->GetComponent<MeshRenderer>()->isVisible());
    // B's renderer must have left the global list at once, which leaves A's alone in it.
    EXPECT_EQ(Renderer::All().size(), 1u);
}

// Headless with nobody listening, the pass is left out; a listener that comes and goes with its
// object (a pooled passer) must still hear on the very frames a run that draws every frame gives.
TEST(Visibility, HeadlessListenersHearOnTheFramesADrawnRunGives) {
    // The counts lie in one flat list, four entries to a frame: walker 2 of frame 10 is entry 10 *
    // 4 + 2 = 42.
    struct Run {
        std::vector<std::array<int, 2>> heard; // per frame and listener: visible, invisible calls
        std::vector<uint8_t> decided;
    };
    // Plays the same scripted scene with a backend that draws or one that does not. Nothing in the
    // script depends on the flag, so a difference in the result comes from how visibility is
    // decided.
    auto play = [](bool draws) {
        RenderWorld w(std::make_unique<NullBackend>(draws));
        Scene& s = w.engine->world().activeScene();
        GameObject* cam = AddCamera(s);
        std::vector<GameObject*> all{cam}, walkers, plain;
        std::vector<VisibilityProbe*> probes;
        for (int i = 0; i < 4; ++i) {
            GameObject* b = AddBox(s, "Walker", {-30.0f + 7.0f * static_cast<float>(i), 0, 5});
            probes.push_back(b->AddComponent<VisibilityProbe>());
            walkers.push_back(b);
            all.push_back(b);
        }
        // These boxes carry no probe, so they give the pass renderers to decide on without adding
        // listeners.
        for (int i = 0; i < 30; ++i) {
            plain.push_back(
                AddBox(s, "Plain", {static_cast<float>(i % 6) * 4 - 10, 0, static_cast<float>(i) * 3}));
            all.push_back(plain.back());
        }
        w.engine->world().StartLifecycle(all);
        Run run;
        for (int frame = 0; frame < 240; ++frame) {
            const float t = static_cast<float>(frame);
            cam->transform().SetEulerAngles({0, 30 * std::sin(t * 0.04f), 0});
            for (size_t i = 0; i < walkers.size(); ++i) {
                Transform& m = walkers[i]->transform();
                m.SetPosition({m.position().x + 0.5f, 0, 5 + 2 * std::sin(t * 0.1f + static_cast<float>(i))});
                // At 0.5 a frame the way from -30 to 30 takes about 120 frames, after which a
                // walker starts again on the left.
                if (m.position().x > 30) m.SetPosition({-30, 0, 5});
                // Each walker is out for a stretch of its own; from 150 to 200 all are, and from
                // 60 to 70 only one is in play, outside the view.
                const int k = static_cast<int>(i);
                // Walker 0 is out for frames 20 to 39, walker 1 for 45 to 64, walker 2 for 70 to
                // 89 and walker 3 for 95 to 114.
                const bool out = (frame >= 20 + 25 * k && frame < 40 + 25 * k) ||
                                 (frame >= 150 && frame < 200) || (frame >= 60 && frame < 70 && k != 0);
                // Set again after the walk above has moved it. At frame 70 its x is 300.5, past
                // the limit of 30, so it returns to -30 by itself.
                if (frame >= 60 && frame < 70 && k == 0) m.SetPosition({300, 0, 5});
                // The two flags are equal just when the object is in the wrong state, so SetActive
                // is called only for a real change.
                if (walkers[i]->activeSelf() == out) walkers[i]->SetActive(!out);
            }
            for (size_t i = 0; i < plain.size(); i += 3)
                plain[i]->transform().SetPosition({40 * std::sin(t * 0.05f + static_cast<float>(i)), 0, 20});
            w.Frames(1);
            // Totals so far are stored for each frame, so a hook that comes one frame late shows
            // up even when the final sums agree.
            for (const VisibilityProbe* p : probes) run.heard.push_back({p->visible, p->invisible});
            run.decided.push_back(w.render->lastFrameDecided() ? 1 : 0);
        }
        return run;
    };
    const Run drawn = play(true), headless = play(false);
    ASSERT_EQ(drawn.heard.size(), headless.heard.size());
    for (size_t i = 0; i < drawn.heard.size(); ++i) {
        EXPECT_EQ(headless.heard[i][0], drawn.heard[i][0])
            << "OnBecameVisible, frame " << i / 4 << ", walker " << i % 4;
        EXPECT_EQ(headless.heard[i][1], drawn.heard[i][1])
            << "OnBecameInvisible, frame " << i / 4 << ", walker " << i % 4;
    }
    int heard = 0;
    // The last four entries hold the final totals of the four walkers.
    for (size_t i = drawn.heard.size() - 4; i < drawn.heard.size(); ++i)
        heard += drawn.heard[i][0] + drawn.heard[i][1];
    EXPECT_GT(heard, 12) << "the walkers come and go, or this proves nothing";
    for (size_t f = 0; f < headless.decided.size(); ++f) {
        EXPECT_TRUE(drawn.decided[f]) << "a drawn frame decides, frame " << f;
        // Frames 150 to 199 have all walkers switched off and are left out. Frames 60 to 69 still
        // count as decided, because walker 0 is switched on though it is out of view.
        EXPECT_EQ(headless.decided[f] != 0, f < 150 || f >= 200)
            << "headless decides while a walker is in play, frame " << f;
    }
}

// When the pass runs again after frames left out, each renderer goes from its last decided
// visibility to what it is then: the hooks tell of the difference, not of what happened between,
// and answers worked out on demand in between take none of it away.
TEST(Visibility, APassThatRunsAgainStartsFromTheLastDecidedVisibility) {
    // The camera stands at z = -10 and looks along +z, so the origin is in view and z = -30 lies
    // behind it.
    const Vector3 in{0, 0, 0}, out{0, 0, -30};
    struct Case {
        const char* what;
        std::vector<Vector3> path; // while left out, a frame at each
        bool switchRendererOff;    // switched off and on again while left out
        bool resumeByDrawing;      // else by switching the listener on again
        bool askedBefore;          // isVisible() read after the last frame left out
        int visibleCalls, invisibleCalls;
    };
    // In the first row the box was last decided unseen and ends in view, which makes one visible
    // call. The row that leaves and comes back ends as it began and makes none. In the last row
    // the drawn frame takes in the change while the probe is still off, so the probe does not hear
    // of it later either.
    const Case cases[] = {
        {"came into view", {out, in}, false, false, false, 1, 0},
        {"left the view", {in, out}, false, false, false, 0, 1},
        {"left and came back", {in, out, out, in}, false, false, false, 0, 0},
        {"came and went", {out, in, in, out}, false, false, false, 0, 0},
        {"switched off and on in view", {in, in}, true, false, false, 1, 0},
        {"came into view, asked before", {out, in}, false, false, true, 1, 0},
        {"left the view, asked before", {in, out}, false, false, true, 0, 1},
        {"came into view, a window draws", {out, in}, false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        RenderWorld w;
        Scene& s = w.engine->world().activeScene();
        GameObject* cam = AddCamera(s);
        GameObject* box = AddBox(s, "Box", c.path.front());
        auto* probe = box->AddComponent<VisibilityProbe>();
        auto* r = box->GetComponent<MeshRenderer>();
        w.engine->world().StartLifecycle({cam, box});
        // With the probe still on, this frame decides and so fixes the visibility that later
        // differences are measured from.
        w.Frames(1);
        ASSERT_TRUE(w.render->lastFrameDecided()) << c.what;
        const int visible0 = probe->visible, invisible0 = probe->invisible;
        // The probe was the one listener. With it off and a backend that does not draw, the frames
        // below leave the pass out.
        probe->SetEnabled(false);
        for (const Vector3& at : c.path) {
            box->transform().SetPosition(at);
            // The renderer is off during the frame and on again after it, so it ends the path
            // enabled but its earlier visibility is not carried over: the row expects a new
            // visible call.
            if (c.switchRendererOff) r->SetEnabled(false);
            w.Frames(1);
            if (c.switchRendererOff) r->SetEnabled(true);
            EXPECT_FALSE(w.render->lastFrameDecided()) << c.what << ": nobody listens, nothing is drawn";
        }
        const bool seen = c.path.back() == in;
        if (c.askedBefore) {
            // Works the answer out on demand. The counts at the end show that asking has not used
            // up the change the hooks must still report.
            EXPECT_EQ(r->isVisible(), seen) << c.what << ": the answer of the frame left out";
        }
        if (c.resumeByDrawing)
            w.render->SetBackend(std::make_unique<NullBackend>(true));
        else
            probe->SetEnabled(true);
        w.Frames(1);
        EXPECT_TRUE(w.render->lastFrameDecided()) << c.what;
        if (c.resumeByDrawing) {
            EXPECT_EQ(w.render->stats().drawCalls, seen ? 1 : 0)
                << c.what << ": the drawn frame draws what it sees";
            // Switched on after the drawn frame has settled the visibility; one more frame without
            // a change must stay silent.
            probe->SetEnabled(true);
            w.Frames(1);
        }
        EXPECT_EQ(probe->visible - visible0, c.visibleCalls) << c.what;
        EXPECT_EQ(probe->invisible - invisible0, c.invisibleCalls) << c.what;
        EXPECT_EQ(r->isVisible(), seen) << c.what;
    }
}

// isVisible() after a frame that left the pass out answers for that frame: the answer a pass run
// in it gives, from the frame's cameras, however stale the kept boxes and groups are by then.
TEST(Visibility, AskingAfterAFrameLeftOutGivesThatFramesAnswers) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* cam = AddCamera(s, {0, 2, -10});
    GameObject* side = AddCamera(s, {0, 30, 0});
    // As in the walk above, the camera from overhead looks at layer 3 alone.
    side->GetComponent<Camera>()->cullingMask = 1 << 3;
    uint32_t seed = 11;
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<GameObject*> all{cam, side}, boxes;
    for (int i = 0; i < 200; ++i) {
        GameObject* b = AddBox(s, "Box", {rnd(-25, 25), rnd(-4, 6), rnd(-20, 300)});
        if (i % 7 == 0) b->transform().SetLocalScale({rnd(0.2f, 6), rnd(0.2f, 3), rnd(0.2f, 30)});
        if (i % 9 == 0) b->SetLayer(3);
        boxes.push_back(b);
        all.push_back(b);
    }
    w.engine->world().StartLifecycle(all);
    // Compares against the current cameras and boxes, so it must be called before anything moves
    // after the frame in question.
    auto expected = [&](const Renderer& r) {
        if (!r.isActiveAndEnabled()) return false;
        std::vector<Camera*> cams;
        Camera::AllCameras(cams);
        for (const Camera* c : cams)
            if (((static_cast<unsigned>(c->cullingMask) >> r.gameObject().layer()) & 1u) &&
                c->frustum().Intersects(r.bounds()))
                return true;
        return false;
    };
    int frame = 0, seenCount = 0, checked = 0;
    auto step = [&] {
        // The counter goes up here, so the conditions further down see a number one higher than
        // the t that moves the camera.
        const float t = static_cast<float>(frame++);
        // The remainder keeps the camera between z = -10 and z = 240, so it keeps passing the
        // boxes however many steps the rounds take.
        cam->transform().SetPosition({6 * std::sin(t * 0.05f), 2, -10 + std::fmod(t * 0.7f, 250.0f)});
        cam->transform().SetEulerAngles({5, 25 * std::sin(t * 0.031f), 0});
        side->transform().SetEulerAngles({20, 180 + t, 0});
        for (size_t i = 0; i < boxes.size(); i += 4) {
            Transform& m = boxes[i]->transform();
            m.SetPosition({m.position().x + 0.3f * std::sin(t * 0.1f + static_cast<float>(i)), m.position().y,
                           m.position().z});
        }
        if (frame % 50 == 7)
            boxes[static_cast<size_t>(frame) % boxes.size()]->transform().SetPosition(
                {rnd(-40, 40), 0, rnd(-20, 320)});
        // Step 9 puts box 27 on layer 3. Step 79 takes box 237 % 200 = 37 and puts it on layer 0.
        if (frame % 70 == 9)
            boxes[static_cast<size_t>(frame * 3) % boxes.size()]->SetLayer(frame % 140 == 9 ? 3 : 0);
        w.Frames(1);
    };
    for (int round = 0; round < 8; ++round) {
        // Asking keeps the pass running for a while; then it is left out again.
        for (int i = 0; i < 1000 && w.render->lastFrameDecided(); ++i) step();
        // Between 3 frames in the first round and 122 in the last are left out, so the kept boxes
        // and groups go stale by different amounts.
        for (int i = 0; i < 3 + round * 17; ++i) step();
        ASSERT_FALSE(w.render->lastFrameDecided()) << "round " << round;
        // Switched on after the frame: no answer in it, as before any pass decided.
        GameObject* late = boxes[static_cast<size_t>(round * 23) % boxes.size()];
        // Off during the frame and on after it, so the renderer is active when asked but had no
        // part in the frame.
        late->SetActive(false);
        w.Frames(1);
        late->SetActive(true);
        std::vector<uint8_t> answers;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto* r = boxes[i]->GetComponent<MeshRenderer>();
            if (boxes[i] == late) {
                EXPECT_FALSE(r->isVisible()) << "switched on after the frame, round " << round;
                continue;
            }
            // Nothing has moved since the frame apart from the late box being switched on, so the
            // expected value worked out now is that of the frame.
            ASSERT_EQ(r->isVisible(), expected(*r)) << "round " << round << ", renderer " << i;
            seenCount += r->isVisible();
            ++checked;
            answers.push_back(r->isVisible());
        }
        // The frame's answers hold until the next frame, whatever moves before it.
        cam->transform().SetEulerAngles({0, 180, 0});
        // The list of answers has no entry for the late box. It is skipped before k advances, or
        // the answers after it would be matched with the wrong boxes.
        for (size_t i = 0, k = 0; i < boxes.size(); ++i) {
            if (boxes[i] == late) continue;
            EXPECT_EQ(boxes[i]->GetComponent<MeshRenderer>()->isVisible(), answers[k++] != 0)
                << "round " << round;
        }
        // The reads above count as interest in visibility, so this frame must run the pass
        // although no component listens.
        step();
        EXPECT_TRUE(w.render->lastFrameDecided()) << "asked: the next frame decides";
    }
    // Eight rounds check 199 boxes each, 1592 answers; more than 80 must be seen and more than 80
    // not.
    EXPECT_GT(seenCount, 80) << "the walk must see boxes, or it proves nothing";
    EXPECT_LT(seenCount, checked - 80) << "and miss some";
}

TEST(Materials, OwnCopiesLeaveTheSharedMaterialAlone) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    auto shared = std::make_shared<Material>();
    shared->SetColor({0.5f, 0.5f, 0.5f, 1});
    auto* r1 = AddBox(s, "A", {}, shared)->GetComponent<MeshRenderer>();
    auto* r2 = AddBox(s, "B", {}, shared)->GetComponent<MeshRenderer>();

    // The first call makes the renderer's copy and the second must return the same one, or changes
    // made through separate calls would be lost.
    Material* own = r1->material();
    EXPECT_EQ(r1->material(), own) << "one copy per renderer";
    own->SetColor("_SpecColor", {0, 0, 0, 1});
    own->SetColor(Color::red());
    // The shared material still has its starting specular colour of 0.2, though the copy was set
    // to black.
    EXPECT_EQ(shared->GetColor("_SpecColor"), Color(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(shared->color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(r2->MaterialForDraw(0), shared.get());
    EXPECT_EQ(r1->MaterialForDraw(0), own);
    EXPECT_EQ(r1->sharedMaterial(), shared) << "the shared slot still names the original";
    EXPECT_EQ(own->GetColor("_Color"), Color::red()) << "_Color is color()";

    auto other = std::make_shared<Material>();
    // Assigning a shared material drops the private copy, so the red set above is no longer drawn.
    r1->SetSharedMaterial(other);
    EXPECT_EQ(r1->MaterialForDraw(0), other.get()) << "a new shared material replaces the copy";
    r2->SetMaterial(other);
    EXPECT_EQ(r2->material(), other.get()) << "an assigned material is the renderer's own, not copied";
}

TEST(Materials, TheOwnCopyHandedOnIsTheOneTheRendererDraws) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    auto shared = std::make_shared<Material>();
    auto* r1 = AddBox(s, "A", {}, shared)->GetComponent<MeshRenderer>();
    auto* r2 = AddBox(s, "B", {}, shared)->GetComponent<MeshRenderer>();
    // Gives the same object as material(), but as a shared pointer, so it can be handed to another
    // renderer.
    MaterialPtr own = r1->instanceMaterial();
    ASSERT_NE(own, shared) << "made on first use";
    EXPECT_EQ(own.get(), r1->material());
    EXPECT_EQ(r1->instanceMaterial(), own);
    // Given to another renderer, it is shared: a later change to it shows on both.
    r2->SetSharedMaterial(own);
    // Both renderers now draw with this one object, so the edit through own shows on r2, while the
    // material it was copied from stays as it was.
    own->SetColor("_SpecColor", Color::blue());
    EXPECT_EQ(r2->MaterialForDraw(0)->GetColor("_SpecColor"), Color::blue());
    EXPECT_EQ(shared->GetColor("_SpecColor"), Color(0.2f, 0.2f, 0.2f, 1));
}

TEST(Batching, DrawsAreGroupedByMaterialAndMesh) {
    RenderWorld w(std::make_unique<NullBackend>(true));
    Scene& s = w.engine->world().activeScene();
    std::vector<GameObject*> roots{AddCamera(s, {0, 0, -30})};
    MaterialPtr mats[2] = {std::make_shared<Material>(), std::make_shared<Material>()};
    MeshPtr meshes[2] = {Primitives::Box(), Primitives::Sphere()};
    for (int i = 0; i < 100; ++i)
        roots.push_back(AddBox(s, "X", {static_cast<float>(i % 10) - 5, static_cast<float>(i / 10) - 5, 0},
                               mats[i % 2], meshes[(i / 2) % 2]));
    w.engine->world().StartLifecycle(roots);
    w.Frames(1);
    // One draw for each pair of material and mesh, with the 100 boxes as instances inside the four
    // draws.
    EXPECT_EQ(w.render->stats().drawCalls, 4);
    EXPECT_EQ(w.render->stats().instances, 100);
    // A renderer with its own copy is a group of its own.
    roots[1]->GetComponent<MeshRenderer>()->material()->SetColor(Color::red());
    // The first box leaves its group of 25 for one of its own: 24 + 25 + 25 + 25 + 1 is still 100
    // instances, in five draws.
    w.Frames(1);
    EXPECT_EQ(w.render->stats().drawCalls, 5);
    EXPECT_EQ(w.render->stats().instances, 100);
}

// Moves another object to a place when its own object comes into view.
class PullsIn : public Component {
public:
    Transform* target = nullptr;
    Vector3 to;
    void OnBecameVisible() override {
        // The target moves while the hooks are being sent, after the pass has already judged where
        // it was. The target is kept, so it is pulled again whenever the object comes back into
        // view.
        if (target) target->SetPosition(to);
    }
};

// A drawn frame takes each camera's answers from the visibility pass while nothing ran in between;
// after hooks (which may move renderers) it asks again. Either way every camera draws exactly
// what it sees as the frame ends.
TEST(Batching, EachCameraDrawsWhatItSeesAfterTheHooks) {
    RenderWorld w(std::make_unique<NullBackend>(true));
    Scene& s = w.engine->world().activeScene();
    GameObject* front = AddCamera(s, {0, 0, -30});
    GameObject* above = AddCamera(s, {0, 60, 40});
    // Turned by 90 degrees this camera looks straight down, and its mask limits it to layer 3.
    above->transform().SetEulerAngles({90, 0, 0});
    above->GetComponent<Camera>()->cullingMask = 1 << 3;
    std::vector<GameObject*> all{front, above}, boxes, movers;
    uint32_t seed = 3;
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i) {
        GameObject* b = AddBox(s, "Box", {rnd(-60, 60), rnd(-8, 8), rnd(-40, 140)});
        if (i % 9 == 0) b->SetLayer(3);
        if (i % 4 == 0) movers.push_back(b);
        boxes.push_back(b);
        all.push_back(b);
    }
    // Far out of every view until the first mover it watches comes into view.
    GameObject* pulled = AddBox(s, "Pulled", {0, 0, -500});
    boxes.push_back(pulled);
    all.push_back(pulled);
    for (int k = 0; k < 3; ++k) {
        auto* pull = movers[static_cast<size_t>(k)]->AddComponent<PullsIn>();
        pull->target = &pulled->transform();
        pull->to = {static_cast<float>(k) - 1, 0, 0};
        // Behind the front camera at z = -30. At 2 a frame, and moving in half of the frames,
        // these three need about 85 moving frames to reach it, which falls between frames 150 and
        // 174.
        movers[static_cast<size_t>(k)]->transform().SetPosition({0, 0, -200});
    }
    w.engine->world().StartLifecycle(all);
    std::vector<Camera*> cams;
    int quiet = 0, busy = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const float t = static_cast<float>(frame);
        // The crowd moves for 25 frames and rests for 25, which gives both frames where visibility
        // changes and frames where it does not.
        if (frame % 50 < 25)
            for (size_t i = 0; i < movers.size(); ++i) {
                Transform& m = movers[i]->transform();
                const Vector3 p = m.position();
                m.SetPosition({p.x + 0.5f * std::sin(t * 0.2f + static_cast<float>(i)), p.y, p.z + (i < 3 ? 2.0f : 0.3f)});
            }
        // Puts the pulled box back out of sight, so a later pull moves it into view again.
        if (frame % 60 == 59) pulled->transform().SetPosition({0, 0, -500});
        int flips = 0;
        std::vector<uint8_t> was;
        for (GameObject* b : boxes) was.push_back(b->GetComponent<MeshRenderer>()->isVisible() ? 1 : 0);
        w.Frames(1);
        // A changed answer means the frame had hooks to send; such a frame is counted as busy and
        // the others as quiet.
        for (size_t i = 0; i < boxes.size(); ++i)
            flips += (boxes[i]->GetComponent<MeshRenderer>()->isVisible() ? 1 : 0) != was[i];
        (flips ? busy : quiet) += 1;
        Camera::AllCameras(cams);
        int expected = 0;
        // Counts a box once for each camera that sees it, because each camera draws it. Bounds are
        // read after the frame and so include any move the hooks made.
        for (const Camera* c : cams)
            for (GameObject* b : boxes) {
                const auto* r = b->GetComponent<MeshRenderer>();
                expected += ((static_cast<unsigned>(c->cullingMask) >> b->layer()) & 1u) &&
                            c->frustum().Intersects(r->bounds());
            }
        ASSERT_EQ(w.render->stats().instances, expected) << "frame " << frame << (flips ? " (hooks ran)" : "");
    }
    // Both kinds of frame must have come up, or half the test proves nothing.
    EXPECT_GT(quiet, 20);
    EXPECT_GT(busy, 20);
}

TEST(CameraMath, ScreenPointsRoundTripThroughTheWorld) {
    RenderWorld w(nullptr, 1080, 1920);
    Scene& s = w.engine->world().activeScene();
    GameObject* go = AddCamera(s, {1, 2, -10});
    go->transform().SetEulerAngles({10, 20, 0});
    w.engine->world().StartLifecycle({go});
    const Camera& cam = *go->GetComponent<Camera>();
    const Vector3 ahead = go->transform().position() + go->transform().forward() * 7;
    // A point straight ahead falls on the middle of the 1080 by 1920 screen, at 540 and 960, and z
    // carries its distance of 7 along the view.
    const Vector3 sp = cam.WorldToScreenPoint(ahead);
    EXPECT_NEAR(sp.x, 540, 1e-2);
    EXPECT_NEAR(sp.y, 960, 1e-2);
    EXPECT_NEAR(sp.z, 7, 1e-4);
    const Vector3 right = ahead + go->transform().right();
    EXPECT_GT(cam.WorldToScreenPoint(right).x, 540);
    const Vector3 up = ahead + go->transform().up();
    EXPECT_GT(cam.WorldToScreenPoint(up).y, 960) << "screen y counts from the bottom";
    const Vector3 p{3, -1, 12};
    // The screen point keeps its depth in z, which is what allows the way back to a single point
    // in the world.
    const Vector3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
    EXPECT_NEAR(back.z, p.z, 1e-3);
    const Ray ray = cam.ScreenPointToRay({540, 960});
    // Both directions have length 1, so a dot product of 1 means they are parallel.
    EXPECT_NEAR(Vector3::Dot(ray.direction, go->transform().forward()), 1, 1e-4);
}

TEST(Effects, ParticleBurstsRatesAndStopping) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* go = s.CreateGameObject("Sparks");
    auto* ps = go->AddComponent<ParticleSystem>();
    // Without looping the system ends by itself. A rate of zero leaves the two bursts, 12
    // particles at the start and 5 at half a second, as the sole source.
    ps->looping = false;
    ps->duration = 1;
    ps->startLifetime = 0.3f;
    ps->rateOverTime = 0;
    ps->bursts = {{0, 12}, {0.5f, 5}};
    w.engine->world().StartLifecycle({go});
    w.Frames(1);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);
    // The first burst lives 0.3 seconds and is gone well before 0.5. The limit of 60 frames stops
    // the wait if the clock does not get there.
    w.driver->RunUntil([&] { return ps->time() >= 0.5f; }, 60);
    EXPECT_EQ(ps->particleCount(), 5) << "the first burst aged out as the second came";
    w.Frames(60);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying()) << "a finished one-shot stops";

    ps->rateOverTime = 60;
    ps->startLifetime = 2;
    ps->looping = true;
    ps->bursts.clear();
    // The system stopped by itself above, so changing its settings is not enough and it has to be
    // started again.
    ps->Play();
    w.Frames(30);
    EXPECT_NEAR(ps->particleCount(), 30, 2) << "about one per frame at 60 per second";
    ps->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_GT(ps->particleCount(), 0) << "stopping lets the live ones finish";
    EXPECT_TRUE(ps->IsAlive());
    // 130 frames at 60 a second are more than the lifetime of 2 seconds, so even the youngest
    // particle has gone.
    w.Frames(130);
    EXPECT_FALSE(ps->IsAlive());
    // Emitting by hand works on a stopped system, and the clearing stop below then removes these
    // three at once.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(Effects, TrailLaysPointsWhileEmittingAndAgesThemOut) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* go = s.CreateGameObject("Runner");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.1f;
    trail->startWidth = 1;
    trail->endWidth = 0;
    w.engine->world().StartLifecycle({go});
    for (int i = 0; i < 10; ++i) {
        // A step of 0.5 is more than the smallest distance of 0.1, so each frame lays a point. Ten
        // frames take about 0.17 seconds, too short for any to reach the age of 0.5.
        go->transform().Translate({0, 0, 0.5f});
        w.Frames(1);
    }
    EXPECT_GE(trail->positionCount(), 9);
    RibbonGeometry g;
    trail->BuildGeometry({10, 0, 0}, g);
    // Each point becomes a pair of vertices, one on either edge of the ribbon.
    EXPECT_EQ(g.positions.size(), static_cast<size_t>(trail->positionCount()) * 2);
    // The newest pair is the widest; it faces the camera on +x, so it spreads along y.
    EXPECT_NEAR(Vector3::Distance(g.positions[0], g.positions[1]), 1, 0.05);
    EXPECT_NEAR(Mathf::Abs(g.positions[0].y - g.positions[1].y), 1, 0.05);
    trail->emitting = false;
    const int before = trail->positionCount();
    // 40 frames are about 0.67 seconds, longer than the half second a point lives.
    w.Frames(40);
    EXPECT_LT(trail->positionCount(), before);
    EXPECT_EQ(trail->positionCount(), 0) << "all points aged out";
}

TEST(Effects, LineGoesThroughItsPoints) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* go = s.CreateGameObject("Line");
    go->transform().SetPosition({0, 10, 0});
    auto* line = go->AddComponent<LineRenderer>();
    // The object stands at y = 10, yet these points are taken as world positions until
    // useWorldSpace is switched off below.
    line->SetPositions({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    line->startWidth = line->endWidth = 0.2f;
    RibbonGeometry g;
    line->BuildGeometry({1, 1, -10}, g);
    // Three points give three pairs of vertices, and the two stretches between them take two
    // triangles each, 12 indices.
    EXPECT_EQ(g.positions.size(), 6u);
    EXPECT_EQ(g.indices.size(), 12u);
    EXPECT_EQ((g.positions[0] + g.positions[1]) * 0.5f, Vector3(0, 0, 0));
    EXPECT_TRUE(line->bounds().Contains({2, 2, 0}));
    line->useWorldSpace = false;
    // Now the local point (2, 2, 0) is raised by the object's 10 to (2, 12, 0).
    EXPECT_TRUE(line->bounds().Contains({2, 12, 0})) << "local points follow the object";
}

TEST(Skinning, BonesDeformTheMesh) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* tube = s.CreateGameObject("Tube");
    GameObject* root = s.CreateGameObject("Root", &tube->transform());
    GameObject* tip = s.CreateGameObject("Tip", &root->transform());
    tip->transform().SetLocalPosition({0, 2, 0});
    auto* skin = tube->AddComponent<SkinnedMeshRenderer>();
    skin->SetSharedMesh(Primitives::Capsule(0.25f, 4, 8, 4));
    skin->bones = {&root->transform(), &tip->transform()};
    w.engine->world().StartLifecycle({tube});
    w.Frames(1);
    // A copy and not a reference, because the mesh it is compared with later comes from the same
    // renderer after the pose has changed.
    const Mesh rest = *skin->skinnedMesh();
    EXPECT_NEAR(rest.bounds().max().y, 2, 1e-4) << "at bind pose the mesh is unchanged";
    tip->transform().SetLocalPosition({1.5f, 2, 0});
    w.Frames(1);
    Mesh bent;
    skin->BakeMesh(bent);
    ASSERT_EQ(bent.vertexCount(), rest.vertexCount());
    float topShift = 0, bottomShift = 0;
    for (int i = 0; i < bent.vertexCount(); ++i) {
        const float dx = bent.vertices()[static_cast<size_t>(i)].x - rest.vertices()[static_cast<size_t>(i)].x;
        // Looks just at vertices within 0.1 of either end of the capsule, which reaches from -2 to
        // 2; those between the bones may follow both.
        if (rest.vertices()[static_cast<size_t>(i)].y > 1.9f) topShift = std::max(topShift, dx);
        if (rest.vertices()[static_cast<size_t>(i)].y < -1.9f) bottomShift = std::max(bottomShift, Mathf::Abs(dx));
    }
    EXPECT_NEAR(topShift, 1.5f, 0.01) << "the tip's vertices follow the tip bone";
    EXPECT_LT(bottomShift, 0.01) << "the root's vertices stay";
    EXPECT_GT(skin->bounds().max().x, 1.5f);
}

// Visibility is decided from the bones, without deforming: the bounds must hold every vertex the
// deformation would produce, for any pose, and a frame deforms only what it draws.
TEST(Skinning, BoundsFromTheBonesHoldTheDeformedMeshInAnyPose) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* tube = s.CreateGameObject("Tube");
    tube->transform().SetPosition({3, 0, 5});
    GameObject* root = s.CreateGameObject("Root", &tube->transform());
    GameObject* tip = s.CreateGameObject("Tip", &root->transform());
    tip->transform().SetLocalPosition({0, 2, 0});
    auto* skin = tube->AddComponent<SkinnedMeshRenderer>();
    skin->SetSharedMesh(Primitives::Capsule(0.25f, 4, 8, 4));
    skin->bones = {&root->transform(), &tip->transform()};
    w.engine->world().StartLifecycle({tube});
    w.Frames(1);
    // Sets the tip relative to the root but the root in world space. In the bind pose the root
    // therefore stands at (3, 0, 5), where the tube is.
    struct Pose {
        Vector3 tipLocal;
        Vector3 tipEuler;
        float tipScale;
        Vector3 rootWorld;
    };
    const Pose poses[] = {
        {{0, 2, 0}, {0, 0, 0}, 1, {3, 0, 5}},     // bind pose
        {{1.5f, 2, 0}, {0, 0, 0}, 1, {3, 0, 5}},  // bent
        {{0, 2, 0}, {0, 0, 90}, 1, {3, 0, 5}},    // tip turned
        {{0, 6, 0}, {40, 0, 0}, 2, {3, 0, 5}},    // stretched and scaled
        {{0, 2, 0}, {0, 0, 0}, 1, {-20, 8, 40}},  // the whole body flung away
    };
    for (const Pose& p : poses) {
        tip->transform().SetLocalPosition(p.tipLocal);
        tip->transform().SetLocalEulerAngles(p.tipEuler);
        tip->transform().SetLocalScale(Vector3::one() * p.tipScale);
        root->transform().SetPosition(p.rootWorld);
        w.Frames(1);
        Mesh posed;
        skin->BakeMesh(posed);
        Bounds b = skin->bounds();
        // A small margin, so rounding in the two separate calculations does not count as a vertex
        // outside.
        b.Expand(1e-3f);
        // The baked vertices are in the tube's space and the bounds in world space, so the
        // vertices are brought over before comparing.
        const Matrix4x4 toWorld = tube->transform().localToWorldMatrix();
        for (const Vector3& v : posed.vertices())
            ASSERT_TRUE(b.Contains(toWorld.MultiplyPoint3x4(v)))
                << "tip at " << p.tipLocal << ", root at " << p.rootWorld << ": " << toWorld.MultiplyPoint3x4(v)
                << " is outside " << b;
    }
}

// A figure as the game builds its people: boxes rigidly on bones, the skin beside the skeleton, the
// root bone a leaf (the first bone named), a joint that is no bone, and a position curve's worth of
// moving offsets. The box comes from the chains' lengths, so every pose, a limb hung elsewhere, a
// lost limb and scaled joints must still leave each deformed vertex inside it.
TEST(Skinning, AFiguresBoundsHoldEveryVertexAsItsJointsTurnStretchAndFlyOff) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* figure = s.CreateGameObject("Figure");
    figure->transform().SetPosition({2, 0, 30});
    auto bone = [&](const char* name, GameObject* parent, Vector3 local) {
        GameObject* go = s.CreateGameObject(name, &parent->transform());
        go->transform().SetLocalPosition(local);
        return go;
    };
    GameObject* hip = bone("Hip", figure, {0, 0.95f, 0});
    GameObject* spine = bone("Spine", hip, {0, 0.1f, 0}); // a joint that moves no vertex itself
    GameObject* chest = bone("Chest", spine, {0, 0.25f, 0});
    GameObject* head = bone("Head", chest, {0, 0.35f, 0});
    GameObject* arm = bone("Arm", chest, {0.27f, 0.3f, 0});
    GameObject* hand = bone("Hand", arm, {0.55f, 0, 0});
    GameObject* leg = bone("Leg", hip, {0.12f, -0.05f, 0});
    GameObject* foot = bone("Foot", leg, {0, -0.85f, 0.05f});
    GameObject* skinObject = s.CreateGameObject("Skin", &figure->transform());
    // The index in this array is the bone index stored with the vertices, so weights, bind poses
    // and the renderer's bone list must all keep this order. The spine is left out.
    GameObject* bones[] = {head, chest, hip, arm, hand, leg, foot};
    std::vector<Vector3> vertices;
    std::vector<BoneWeight> weights;
    std::vector<Matrix4x4> bindposes;
    std::vector<int> triangles;
    const Matrix4x4 toSkin = skinObject->transform().worldToLocalMatrix();
    for (int b = 0; b < 7; ++b) {
        const MeshPtr piece = Primitives::Box({0.2f, 0.3f + 0.1f * static_cast<float>(b), 0.15f});
        // Read from right to left: the piece is tilted and offset in its bone's space, taken to
        // the world and then into the skin's space, where mesh vertices are stored. The sizes grow
        // with the index, from 0.3 high for the head to 0.9 for the foot.
        const Matrix4x4 m = toSkin * bones[b]->transform().localToWorldMatrix() *
                            Matrix4x4::TRS({0.05f, 0.1f, 0}, Quaternion::Euler(0, 0, 20), Vector3::one());
        const int base = static_cast<int>(vertices.size());
        for (const Vector3& v : piece->vertices()) {
            vertices.push_back(m.MultiplyPoint3x4(v));
            BoneWeight bw;
            // Only the first bone index is set, which ties the whole piece to one bone.
            bw.boneIndex0 = b;
            weights.push_back(bw);
        }
        // A piece counts its vertices from zero, so its indices are shifted by the vertices
        // already in the list.
        for (int t : piece->triangles()) triangles.push_back(base + t);
        // Takes a vertex from the skin's space into the bone's space at rest. Applying the bone's
        // matrix of the same moment undoes it, so the rest pose leaves the mesh unchanged.
        bindposes.push_back(bones[b]->transform().worldToLocalMatrix() * skinObject->transform().localToWorldMatrix());
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindposes(std::move(bindposes));
    mesh->RecalculateBounds();
    auto* skin = skinObject->AddComponent<SkinnedMeshRenderer>();
    for (GameObject* b : bones) skin->bones.emplace_back(&b->transform());
    // The head has no children among the joints, so bounds that followed only what hangs below the
    // root bone would miss the rest of the figure.
    skin->rootBone = &head->transform();
    skin->SetSharedMesh(mesh);
    w.engine->world().StartLifecycle({figure});
    w.Frames(1);
    GameObject* elsewhere = s.CreateGameObject("Elsewhere");
    elsewhere->transform().SetPosition({-40, 5, 90});

    // Deforms the mesh for the current pose and counts the vertices outside the renderer's world
    // bounds; the step's name tells which pose failed.
    auto contains = [&](const char* what) {
        Mesh posed;
        skin->BakeMesh(posed);
        Bounds b = skin->bounds();
        b.Expand(1e-3f);
        const Matrix4x4 toWorld = skinObject->transform().localToWorldMatrix();
        int outside = 0;
        for (const Vector3& v : posed.vertices()) outside += b.Contains(toWorld.MultiplyPoint3x4(v)) ? 0 : 1;
        EXPECT_EQ(outside, 0) << what << ": vertices outside " << b;
        // An empty mesh would have no vertex outside and would pass the count above without
        // testing anything.
        EXPECT_FALSE(posed.vertices().empty());
    };
    contains("bind pose");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The changes add up from step to step. Losing the foot has to stay last, as the first step
    // turns all seven bones through their pointers.
    const Step steps[] = {
        {"every joint turned", [&] {
             for (int b = 0; b < 7; ++b)
                 bones[b]->transform().SetLocalEulerAngles(
                     {37.0f * static_cast<float>(b), 80 - 25.0f * static_cast<float>(b), 110.0f + static_cast<float>(b)});
             spine->transform().SetLocalEulerAngles({-70, 10, 45});
         }},
        {"the arm raised and the hip bobbing", [&] {
             arm->transform().SetLocalPosition({0.27f, 0.36f, 0});
             arm->transform().SetLocalEulerAngles({0, 0, 170});
             hip->transform().SetLocalPosition({0.05f, 1.01f, 0});
         }},
        {"the figure turned and moved", [&] {
             figure->transform().SetPositionAndRotation({-6, 1, 55}, Quaternion::Euler(0, 135, 0));
         }},
        {"the chest stretched unevenly", [&] {
             // The chest is six times as long along y, so joints hanging from it lie much further
             // away than their own local offsets say.
             chest->transform().SetLocalScale({1, 6, 0.5f});
             chest->transform().SetLocalRotation(Quaternion::identity());
             arm->transform().SetLocalEulerAngles({0, 0, 90}); // the arm along the stretch
             spine->transform().SetLocalEulerAngles({0, 0, 60});
         }},
        {"the hand grown", [&] {
             // The stretch is taken back first, so this step tests the larger hand by itself.
             chest->transform().SetLocalScale(Vector3::one());
             hand->transform().SetLocalScale({6, 6, 6});
         }},
        {"the figure scaled", [&] { figure->transform().SetLocalScale({0.5f, 2, 1.5f}); }},
        {"the joint between hip and chest hung elsewhere",
         [&] { spine->transform().SetParent(&elsewhere->transform(), false); }},
        {"a limb flung away", [&] { leg->transform().SetPosition({30, 12, -8}); }},
        {"the arm hung from the figure itself", [&] { arm->transform().SetParent(&figure->transform(), false); }},
        {"the foot lost", [&] { w.engine->world().Destroy(foot); }},
    };
    for (const Step& step : steps) {
        step.change();
        // The frame comes between the change and the check, so the bounds are read after an
        // ordinary frame, and a destroyed object has had one to go away.
        w.Frames(1);
        contains(step.what);
    }
}

TEST(Skinning, AFrameDeformsOnlyWhenTheMeshIsDrawn) {
    RenderWorld w;
    Scene& s = w.engine->world().activeScene();
    GameObject* tube = s.CreateGameObject("Tube");
    GameObject* root = s.CreateGameObject("Root", &tube->transform());
    GameObject* tip = s.CreateGameObject("Tip", &root->transform());
    tip->transform().SetLocalPosition({0, 2, 0});
    auto* skin = tube->AddComponent<SkinnedMeshRenderer>();
    skin->SetSharedMesh(Primitives::Capsule(0.25f, 4, 8, 4));
    skin->bones = {&root->transform(), &tip->transform()};
    w.engine->world().StartLifecycle({tube});
    w.Frames(1);
    // The widest x of the undeformed mesh, kept as the value that must not change while nothing
    // draws.
    const float restTop = skin->skinnedMesh()->bounds().max().x;
    tip->transform().SetLocalPosition({1.5f, 2, 0});
    // The world's default backend draws nothing here, so these frames pass without a request for
    // the deformed mesh.
    w.Frames(3);
    EXPECT_FLOAT_EQ(skin->skinnedMesh()->bounds().max().x, restTop) << "nothing drew it, so nothing deformed it";
    EXPECT_GT(skin->bounds().max().x, 1.5f) << "its bounds follow the bones all the same";
    // Asking for the mesh to draw is what triggers the deformation, and the result shows the tip's
    // shift of 1.5.
    const Mesh* drawn = skin->DrawMesh();
    EXPECT_GT(drawn->bounds().max().x, 1.5f) << "drawing deforms for the current pose";
    EXPECT_EQ(skin->DrawMesh(), drawn) << "and a second draw in the frame reuses it";
}

} // namespace
