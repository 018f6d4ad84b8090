/*
 * Checks how a loaded scene deals with assets, both broken and sound. A table of broken components
 * runs through one parameterised test, which loads a small scene, runs two headless frames, and
 * expects a single logged error plus a placeholder where the asset would be. Separate tests cover
 * how errors are counted per user, how material files and meshes built from parts are shared, and
 * what a copied object keeps. The last test works on the asset cache directly, without an engine,
 * and points it at a folder of its own.
 */
#include "RenderTestSupport.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace eng;
using rendertest::RenderWorld;

// A broken asset in a scene: one message naming the asset and where it is used, a placeholder,
// and the scene still loads.
struct BadAsset {
    const char* name;
    const char* components; // the components of object "Thing"
    // Fragments are looked up one by one in the logged text, so their order in the message is
    // free.
    std::vector<const char*> message; // fragments of the one message
    // Asked after the frames have run, and given the object named Thing.
    std::function<bool(GameObject&)> placeholder;
};
// GoogleTest calls this to print a parameter; without it a failing case would be shown as raw
// bytes.
void PrintTo(const BadAsset& c, std::ostream* os) { *os << c.name; }

// Slot 0 is read through MaterialForDraw, so the check is on the material the renderer would draw
// with and not on what the scene asked for.
bool PlaceholderMaterial(GameObject& go) { return go.GetComponent<Renderer>()->MaterialForDraw(0)->isPlaceholder; }
// Here the material itself may be an ordinary one; what counts is that its texture is the shared
// placeholder, compared by identity.
bool PlaceholderTexture(GameObject& go) {
    return go.GetComponent<Renderer>()->MaterialForDraw(0)->mainTexture() == Texture2D::Placeholder();
}
bool PlaceholderMesh(GameObject& go) { return go.GetComponent<MeshFilter>()->sharedMesh() == eng::PlaceholderMesh(); }

class AssetErrors : public ::testing::TestWithParam<BadAsset> {};

// Taking BadColour as the example: its colour has five hex digits, the load still goes through,
// one error names test.json, Holder/Thing and MeshRenderer.materials[0].color, and the renderer
// ends up with the placeholder material.
TEST_P(AssetErrors, GiveOneClearMessageAndAPlaceholder) {
    const BadAsset& c = GetParam();
    RenderWorld w;
    // Capture starts before the load, so errors logged while loading count as well as those from
    // the frames.
    LogCapture log;
    w.Load(std::string(R"({ "objects": [ { "name": "Holder", "children": [ { "name": "Thing", "components": )") +
           c.components + "} ] } ] }");
    GameObject* go = w.Find("Holder/Thing");
    ASSERT_NE(go, nullptr);
    // Two frames give an asset that is resolved on use the chance to fail, and an error repeated
    // per frame would raise the count above one.
    w.Frames(2);
    int errors = 0;
    std::string all;
    for (const auto& line : log.lines())
        if (line.level == LogLevel::Error) {
            ++errors;
            all += line.text + "\n";
        }
    EXPECT_EQ(errors, 1) << all;
    for (const char* fragment : c.message) EXPECT_NE(all.find(fragment), std::string::npos) << fragment << " in: " << all;
    EXPECT_TRUE(c.placeholder(*go));
}

// The raw strings are pasted into the scene as the component list of Thing, so each must be a
// complete JSON array. In the triangle case three vertices allow the indices 0 to 2, which makes 3
// the smallest one out of range.
const BadAsset kBadAssets[] = {
    {"MissingMaterialFile",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "asset": "demo/nope" } ] } ])",
     {"materials/demo/nope.json", "test.json", "Holder/Thing", "missing"}, PlaceholderMaterial},
    {"MissingTexture",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "texture": "sprites/nope.png" } ] } ])",
     {"sprites/nope.png", "test.json", "Holder/Thing"}, PlaceholderTexture},
    {"TextureOutsideAssets",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "texture": "../../etc/passwd" } ] } ])",
     {"../../etc/passwd", "assets folder"}, PlaceholderTexture},
    {"BadColour",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "color": "#12345" } ] } ])",
     {"test.json", "Holder/Thing", "MeshRenderer.materials[0].color", "colour"}, PlaceholderMaterial},
    {"UnknownPrimitive",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Sphre" } }, { "type": "MeshRenderer" } ])",
     {"Sphre", "test.json", "MeshFilter.mesh.primitive"}, PlaceholderMesh},
    {"BlobWithoutRoundness",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Blob", "roundness": 0 } }, { "type": "MeshRenderer" } ])",
     {"roundness", "test.json", "MeshFilter.mesh.primitive"}, PlaceholderMesh},
    {"TriangleOutsideTheVertices",
     R"([ { "type": "MeshFilter", "mesh": { "vertices": [[0,0,0],[0,1,0],[1,0,0]], "triangles": [0, 1, 3] } },
          { "type": "MeshRenderer" } ])",
     {"test.json", "MeshFilter.mesh.triangles", "3"}, PlaceholderMesh},
    {"NegativeRadius",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Sphere", "radius": -1 } }, { "type": "MeshRenderer" } ])",
     {"test.json", "positive"}, PlaceholderMesh},
    {"PartsWithAPrimitiveOfTheirOwn",
     R"([ { "type": "MeshFilter", "mesh": { "primitive": "Box", "parts": [ { "mesh": { "primitive": "Box" } } ] } },
          { "type": "MeshRenderer" } ])",
     {"test.json", "MeshFilter.mesh.parts", "no primitive"}, PlaceholderMesh},
    {"PartOnANegativeSubmesh",
     R"([ { "type": "MeshFilter", "mesh": { "parts": [ { "mesh": { "primitive": "Box" }, "submesh": -1 } ] } },
          { "type": "MeshRenderer" } ])",
     {"test.json", "MeshFilter.mesh.parts", "submesh"}, PlaceholderMesh},
    {"MissingFont",
     R"([ { "type": "TextLabel", "text": "hi", "font": "fonts/nope.ttf" } ])",
     {"fonts/nope.ttf", "Holder/Thing", "built-in font"},
     [](GameObject& go) { return go.GetComponent<TextLabel>()->font()->isBuiltIn(); }},
    {"MissingSpriteSheet",
     R"([ { "type": "TextLabel", "text": "<sprite=1>", "spriteSheet": "nope" } ])",
     {"sprites/nope.json", "Holder/Thing"},
     [](GameObject& go) { return go.GetComponent<TextLabel>()->spriteSheet()->isPlaceholder; }},
    {"SpriteNotInTheSheet",
     R"([ { "type": "RectTransform" }, { "type": "Image", "sprite": "emoji/99" } ])",
     {"emoji", "99", "Holder/Thing"},
     [](GameObject& go) { return go.GetComponent<Image>()->resolvedSprite().texture == Texture2D::Placeholder(); }},
};
// The name becomes part of the test's name, so it must be unique in the table and hold nothing but
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Render, AssetErrors, ::testing::ValuesIn(kBadAssets),
                         [](const auto& info) { return std::string(info.param.name); });

// Both objects name the same missing file. Errors go by object and not by file, so A and B
// together give 2.
TEST(AssetErrors, ABrokenAssetUsedTwiceIsReportedOncePerUser) {
    RenderWorld w;
    LogCapture log;
    w.Load(R"({ "objects": [
        { "name": "A", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer", "materials": [ { "asset": "demo/nope" } ] } ] },
        { "name": "B", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer", "materials": [ { "asset": "demo/nope" } ] } ] }
    ] })");
    size_t errors = 0;
    for (const auto& l : log.lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 2u) << "each object that uses it is named once";
    EXPECT_TRUE(PlaceholderMaterial(*w.Find("B")));
}

TEST(AssetErrors, MaterialFilesAndInlineMaterialsLoad) {
    RenderWorld w;
    LogCapture log;
    w.Load(R"({ "objects": [
        { "name": "A", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Sphere" } },
                                        { "type": "MeshRenderer", "materials": [ { "asset": "demo/ground" } ] } ] },
        { "name": "B", "components": [ { "type": "MeshFilter" },
                                        { "type": "MeshRenderer", "materials": [ { "asset": "demo/ground" } ] } ] },
        { "name": "C", "components": [ { "type": "MeshFilter" },
                                        { "type": "MeshRenderer", "materials": [ { "shader": "Unlit", "color": [0, 1, 0, 0.5], "blend": "Transparent" } ] } ] }
    ] })");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    Material* a = w.Find("A")->GetComponent<Renderer>()->MaterialForDraw(0);
    EXPECT_EQ(a, w.Find("B")->GetComponent<Renderer>()->MaterialForDraw(0)) << "one material file, one shared material";
    // The width and the tiling come from the demo/ground asset files, so a change to those files
    // shows up here.
    EXPECT_EQ(a->mainTexture()->width(), 64);
    EXPECT_EQ(a->mainTextureScale(), Vector2(20, 40));
    Material* c = w.Find("C")->GetComponent<Renderer>()->MaterialForDraw(0);
    EXPECT_EQ(c->shader, ShaderKind::Unlit);
    EXPECT_TRUE(c->transparent());
    EXPECT_EQ(c->color(), Color(0, 1, 0, 0.5f));
}

// Parts: each moved by its offset into the submesh it names; the same parts make one shared mesh.
TEST(AssetErrors, AMeshOfPartsIsOneMeshWithASubmeshPerIndex) {
    RenderWorld w;
    LogCapture log;
    // No part names submesh 1. The mesh must still reach index 2, which leaves an empty submesh in
    // between.
    const std::string parts = R"({ "type": "MeshFilter", "mesh": { "parts": [
            { "mesh": { "primitive": "Box", "size": [2, 2, 2] } },
            { "mesh": { "primitive": "Sphere", "radius": 0.5, "segments": 8, "rings": 4 }, "pos": [0, 0, 10], "submesh": 2 },
            { "mesh": { "primitive": "Sphere", "radius": 0.5, "segments": 8, "rings": 4 }, "pos": [-10, 0, 0], "submesh": 2 }
        ] } })";
    // The same text goes into A and B, and both must resolve to the same mesh object; the pointers
    // are compared below.
    w.Load(R"({ "objects": [ { "name": "A", "components": [ )" + parts + R"( ] },
                             { "name": "B", "components": [ )" + parts + R"( ] } ] })");
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
    const MeshPtr& m = w.Find("A")->GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, w.Find("B")->GetComponent<MeshFilter>()->sharedMesh());
    const MeshPtr box = Primitives::Box({2, 2, 2}), sphere = Primitives::Sphere(0.5f, 8, 4);
    ASSERT_EQ(m->vertexCount(), box->vertexCount() + 2 * sphere->vertexCount());
    EXPECT_EQ(m->normals().size(), m->vertices().size());
    EXPECT_EQ(m->uv().size(), m->vertices().size());
    ASSERT_EQ(m->subMeshCount(), 3);
    EXPECT_EQ(m->GetTriangles(0), box->triangles());
    EXPECT_TRUE(m->GetTriangles(1).empty());
    ASSERT_EQ(m->GetTriangles(2).size(), 2 * sphere->triangles().size());
    // The second sphere's triangles use its own vertices, which lie around its offset.
    const int base = box->vertexCount() + sphere->vertexCount();
    const std::vector<int> last = m->GetTriangles(2);
    // Submesh 2 holds both spheres in the order of the parts, so the second half of its triangle
    // list belongs to the sphere at x = -10.
    for (size_t i = sphere->triangles().size(); i < last.size(); ++i) {
        // A smaller index would point into the box or the first sphere, whose vertices come before
        // base.
        ASSERT_GE(last[i], base);
        EXPECT_NEAR((m->vertices()[static_cast<size_t>(last[i])] - Vector3(-10, 0, 0)).magnitude(), 0.5f, 1e-4f);
    }
    // Offset -10 less radius 0.5 gives -10.5, and the sphere at z = 10 gives 10.5 in the same way;
    // the box itself reaches no further than 1 from the origin.
    EXPECT_NEAR(m->bounds().min().x, -10.5f, 1e-4f);
    EXPECT_NEAR(m->bounds().max().z, 10.5f, 1e-4f);
}

TEST(AssetErrors, ACopyOfALiveObjectSharesItsMeshAndMaterial) {
    RenderWorld w;
    w.Load(R"({ "objects": [ { "name": "A", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Cone" } },
                                        { "type": "MeshRenderer", "materials": [ { "color": "#FF0000" } ] } ] } ] })");
    GameObject* a = w.Find("A");
    // The scene asked for a cone. Replacing it at run time tells a copy of the live state apart
    // from one rebuilt from the scene data.
    auto runtime = Primitives::Quad();
    a->GetComponent<MeshFilter>()->SetSharedMesh(runtime);
    GameObject* b = w.engine->Instantiate(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetComponent<MeshFilter>()->sharedMesh(), runtime);
    EXPECT_EQ(b->GetComponent<Renderer>()->sharedMaterial(), a->GetComponent<Renderer>()->sharedMaterial());
}

} // namespace

namespace {
// A forgotten cache reads the files again; a restored one gives back what was loaded before, and
// what it had reported stays reported.
TEST(AssetCache, AForgottenCacheReadsFilesAgainAndARestoredOneIsTheOld) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("gw-render-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "materials");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next load reads it.
    auto write = [&](const char* text) { std::ofstream(root / "materials/m.json") << text; };
    write(R"({"color": "#FF0000"})");
    RenderAssets::SetRoot(root);
    const MaterialPtr red = RenderAssets::LoadMaterial("m", "test");
    EXPECT_EQ(red->color(), Color(1, 0, 0, 1));
    write(R"({"color": "#00FF00"})");
    // The file says green by now, yet the load gives back the same red material, so it was
    // answered from the cache.
    EXPECT_EQ(RenderAssets::LoadMaterial("m", "test"), red) << "read once";

    // Forgetting hands the old cache to the caller, and the next load has to read the green file.
    auto cached = RenderAssets::ForgetCache();
    const MaterialPtr green = RenderAssets::LoadMaterial("m", "test");
    EXPECT_EQ(green->color(), Color(0, 1, 0, 1));
    // The old cache comes back by move and brings the red material with it, the same object as
    // before, though the file still says green.
    RenderAssets::RestoreCache(std::move(cached));
    EXPECT_EQ(RenderAssets::LoadMaterial("m", "test"), red);

    LogCapture log;
    RenderAssets::LoadMaterial("nope", "test");
    // The variable was moved from above and gets a new value here. The cache it now takes already
    // knows that nope was reported.
    cached = RenderAssets::ForgetCache();
    RenderAssets::LoadMaterial("nope", "test");
    RenderAssets::RestoreCache(std::move(cached));
    // The first load of nope logs one error and the load on the forgotten cache logs a second.
    // This third one finds the restored record and stays silent, so the total is 2.
    RenderAssets::LoadMaterial("nope", "test");
    size_t errors = 0;
    for (const auto& l : log.lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 2u) << "once before the cache was forgotten, once after, and not again once restored";

    // The root is moved off the folder before the folder is deleted, so it does not go on naming a
    // path that is gone.
    RenderAssets::SetRoot({});
    std::filesystem::remove_all(root);
}
} // namespace
