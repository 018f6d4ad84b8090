// Real drawing through the GL backend, in a hidden window of SDL's offscreen driver (EGL on Mesa):
// no display server needed, the pixels are read back.
#include "RenderTestSupport.h"

#include "platform/app/WindowDriver.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace eng;

// A sixth of the canvas reference size in each direction, so six canvas units make one pixel.
constexpr int kW = 180, kH = 320;

// An engine with a hidden window and a fixed frame time. If no GL context can be made, the
// constructor does not throw but leaves driver null and keeps the reason, so each test must use
// REQUIRE_GL before anything else.
struct GlWorld {
    GlWorld() {
        // No display server needed: SDL's offscreen driver gives an EGL context on Mesa.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        RegisterRenderComponents(ComponentRegistry::Global());
        RegisterUiComponents(ComponentRegistry::Global());
        // The asset cache and the render settings are static and outlive a GlWorld. Without these
        // two calls, materials or fog from an earlier test would show up in the next one's pixels.
        RenderAssets::ClearCache();
        RenderSettings::Reset();
        EngineOptions o;
        o.loadProjectContext = false;
        engine = std::make_unique<Engine>(o);
        WindowOptions wo;
        wo.width = kW;
        wo.height = kH;
        wo.hidden = true;
        // Every frame advances by the same 1/60 s, so trails and particles look the same on a slow
        // machine.
        wo.fixedFrameTime = 1.0f / 60.0f;
        wo.title = "gl test";
        try {
            driver = std::make_unique<WindowDriver>(*engine, wo);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    ~GlWorld() {
        // The driver was built on the engine, so it has to go first.
        driver.reset();
        engine.reset();
    }
    void Load(const std::string& json) {
        std::string err;
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on and fails
        // at its later checks.
        ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(json), "gl.json", "gl", &err)) << err;
    }
    // Draws one frame and reads it back.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) ASSERT_TRUE(driver->Step());
        ASSERT_TRUE(driver->ReadPixels(pixels, w, h));
    }
    // x, y from the bottom-left, as screen points count.
    Color At(int x, int y) const {
        // Rows are stored top first with four bytes a pixel, so y is flipped. For 2, 2 in a 180 x
        // 320 frame the row is 317 and the index (317 * 180 + 2) * 4 = 228248. There is no range
        // check, so Frame() must have run and x and y must lie inside the frame.
        const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1};
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WindowDriver> driver;
    std::string error;
    // Filled by Frame(), together with the size below.
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
};

// A macro and not a function, because FAIL() returns from the function it stands in: only when
// expanded in the test body does it end the test before the null driver is used.
#define REQUIRE_GL(g)                                                                                                \
    if (!(g).driver) FAIL() << "no GL window: " << (g).error

// Memory the process holds: its resident pages, or under AddressSanitizer (whose quarantine keeps
// freed blocks resident) its live heap blocks.
long long HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    // The first two numbers in statm are the total and the resident size, both in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

// Alpha is not compared. The default tolerance of 0.03 allows about 7 of the 255 steps in each
// channel, enough for rounding.
bool Near(const Color& a, const Color& b, float tol = 0.03f) {
    return Mathf::Abs(a.r - b.r) <= tol && Mathf::Abs(a.g - b.g) <= tol && Mathf::Abs(a.b - b.b) <= tol;
}

// Gives one scene object without a comma after it; callers add their own. The colour is pasted in
// as JSON. The camera stands at z -5, so an object's distance is its z plus 5.
std::string CameraJson(const char* clear = "[0, 0, 1, 1]") {
    return std::string(R"({ "name": "Cam", "pos": [0, 0, -5], "components": [ { "type": "Camera", "backgroundColor": )") +
           clear + " } ] }";
}

TEST(GLRender, ClearsToTheCameraColourAndLightsAMesh) {
    GlWorld g;
    REQUIRE_GL(g);
    // The black specular colour removes highlights, so only the diffuse and ambient light reach
    // the measured pixel.
    g.Load(R"({ "objects": [ )" + CameraJson() + R"(,
        { "name": "Sun", "rot": [0, 0, 0], "components": [ { "type": "Light" } ] },
        { "name": "Box", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "color": "#FF0000", "specColor": [0, 0, 0, 1] } ] } ] } ] })");
    g.Frame();
    EXPECT_EQ(g.w, kW);
    EXPECT_EQ(g.h, kH);
    EXPECT_TRUE(Near(g.At(2, 2), Color::blue())) << "the corner shows the clear colour";
    const Color lit = g.At(kW / 2, kH / 2);
    EXPECT_GT(lit.r, 0.9f) << "the box faces the light head-on";
    EXPECT_LT(lit.g, 0.1f);
    // Turn the light away: only the ambient part is left.
    g.engine->world().Find("Sun")->transform().SetEulerAngles({0, 180, 0});
    g.Frame();
    const Color dark = g.At(kW / 2, kH / 2);
    // The upper bound shows that the light no longer counts, the lower one that the box has not
    // gone black.
    EXPECT_LT(dark.r, 0.35f);
    EXPECT_GT(dark.r, 0.1f) << "ambient light still shows it";
}

TEST(GLRender, LinearFogFadesFarObjectsToTheFogColour) {
    GlWorld g;
    REQUIRE_GL(g);
    g.Load(R"({ "objects": [ )" + CameraJson("[0, 0, 0, 1]") + R"(,
        { "name": "Fog", "components": [ { "type": "SceneLighting", "fog": true, "fogColor": "#00FF00",
                                            "fogStartDistance": 10, "fogEndDistance": 20 } ] },
        { "name": "Near", "pos": [-0.3, 0, -2], "scale": 0.3, "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Quad" } },
          { "type": "MeshRenderer", "materials": [ { "shader": "Unlit" } ] } ] },
        { "name": "Mid", "pos": [0, 0, 10], "scale": 2, "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Quad" } },
          { "type": "MeshRenderer", "materials": [ { "shader": "Unlit" } ] } ] },
        { "name": "Far", "pos": [6, 0, 40], "scale": 8, "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Quad" } },
          { "type": "MeshRenderer", "materials": [ { "shader": "Unlit" } ] } ] } ] })");
    g.Frame();
    // Near (3 units away): white. Mid (15 away): half way. Far (45 away): all fog.
    const Color nearC = g.At(62, kH / 2);
    const Color midC = g.At(96, kH / 2 + 10);
    const Color farC = g.At(130, kH / 2);
    // The distance of 45 is past the fog's end at 20, so the fog has to be clamped to full and not
    // run on beyond it.
    EXPECT_TRUE(Near(farC, Color::green(), 0.02f)) << farC;
    // At distance 15 the fog is (15 - 10) / (20 - 10) = 0.5. White mixed half with green gives red
    // 0.5 while green stays 1.
    EXPECT_NEAR(midC.r, 0.5f, 0.06f) << midC;
    EXPECT_NEAR(midC.g, 1.0f, 0.03f) << midC;
    EXPECT_TRUE(Near(nearC, Color::white(), 0.02f) || nearC.r > 0.9f) << nearC;
}

TEST(GLRender, TextureOffsetScrollsAndMaterialCopiesRecolourOneObject) {
    GlWorld g;
    REQUIRE_GL(g);
    // The checker texture: 16-pixel squares of two greys; a quad shows 1 x 1 of it stretched.
    g.Load(R"({ "objects": [ )" + CameraJson("[0, 0, 0, 1]") + R"(,
        { "name": "A", "pos": [-0.6, 0, 0], "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Quad", "size": [1, 1, 1] } },
          { "type": "MeshRenderer", "materials": [ { "shader": "Unlit", "texture": "sprites/checker.png" } ] } ] },
        { "name": "B", "pos": [0.6, 0, 0], "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Quad", "size": [1, 1, 1] } },
          { "type": "MeshRenderer", "materials": [ { "shader": "Unlit", "texture": "sprites/checker.png" } ] } ] } ] })");
    g.Frame();
    // Find A's and B's centre pixels on screen.
    Camera* cam = Camera::main();
    // The sample points come from the camera's own projection, so they follow the quads if the
    // frame size changes.
    const Vector3 a = cam->WorldToScreenPoint({-0.6f, 0.1f, 0});
    const Vector3 b = cam->WorldToScreenPoint({0.6f, 0.1f, 0});
    // The grey before any change, kept for comparison with the scrolled texture.
    const Color a0 = g.At(static_cast<int>(a.x), static_cast<int>(a.y));
    auto* ra = g.engine->world().Find("A")->GetComponent<Renderer>();
    // A quarter of the texture is one checker square: the offset swaps the two greys.
    ra->material()->SetMainTextureOffset({0.25f, 0});
    g.Frame();
    const Color a1 = g.At(static_cast<int>(a.x), static_cast<int>(a.y));
    // Only the size of the change is checked, as it does not matter which of the two greys came
    // first.
    EXPECT_GT(Mathf::Abs(a1.r - a0.r), 0.04f) << a0 << " -> " << a1;
    // The scene gives both quads the same material text. material() gives A a copy of its own, so
    // the tint must not reach B.
    ra->material()->SetColor(Color::red());
    g.Frame();
    const Color a2 = g.At(static_cast<int>(a.x), static_cast<int>(a.y));
    const Color b2 = g.At(static_cast<int>(b.x), static_cast<int>(b.y));
    // The tint multiplies the grey texture, so red keeps some brightness while green drops to
    // nothing.
    EXPECT_LT(a2.g, 0.05f) << "A is tinted red";
    // Equal red and green mean that B is still grey, whichever square the point falls on.
    EXPECT_NEAR(b2.r, b2.g, 0.02f) << "B keeps the shared grey";
}

TEST(GLRender, ManyObjectsDrawInFewInstancedCalls) {
    GlWorld g;
    REQUIRE_GL(g);
    std::string objects = CameraJson("[0, 0, 0, 1]");
    // Six columns and ten rows: x runs from -1.5 to 1.5 and y from -2.7 to 2.7 in steps of 0.6,
    // the row coming from the integer division. Spheres and boxes alternate, so the renderer has
    // to group the 30 of each from all over the scene and cannot just join neighbours.
    for (int i = 0; i < 60; ++i)
        objects += R"(, { "name": "O", "pos": [)" + std::to_string((i % 6) * 0.6f - 1.5f) + ", " +
                   std::to_string((i / 6) * 0.6f - 2.7f) + R"(, 3], "scale": 0.3, "components": [ { "type": "MeshFilter", "mesh": { "primitive": ")" +
                   (i % 2 ? "Box" : "Sphere") + R"(" } }, { "type": "MeshRenderer", "materials": [ { "shader": "Unlit" } ] } ] })";
    g.Load(R"({ "objects": [ )" + objects + " ] }");
    g.Frame();
    EXPECT_EQ(g.driver->renderer().stats().drawCalls, 2) << "one per mesh: all share the material";
    EXPECT_EQ(g.driver->renderer().stats().instances, 60);
    int lit = 0;
    // Every second pixel in both directions makes 90 x 160 = 14400 samples, so the 600 asked for
    // below are about 4 percent. This guards against good statistics with nothing drawn.
    for (int y = 0; y < g.h; y += 2)
        for (int x = 0; x < g.w; x += 2) lit += g.At(x, y).r > 0.5f;
    EXPECT_GT(lit, 600) << "the objects cover part of the frame";
}

// The canvas with the higher sorting order comes first in the scene, so drawing in scene order
// would put the wrong one on top and fail.
TEST(GLRender, CanvasImagesAndTextDrawOverTheSceneInSortingOrder) {
    GlWorld g;
    REQUIRE_GL(g);
    const std::string full = R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])";
    g.Load(R"({ "objects": [ )" + CameraJson() + R"(,
        { "name": "Top", "components": [ { "type": "RectTransform" }, { "type": "Canvas", "sortingOrder": 2 } ], "children": [
            { "name": "Corner", "components": [ { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
              "sizeDelta": [540, 480] }, { "type": "Image", "color": "#FFFF00" } ] } ] },
        { "name": "Under", "components": [ { "type": "RectTransform" }, { "type": "Canvas", "sortingOrder": 1 } ], "children": [
            { "name": "Half", "components": [ { "type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              { "type": "Image", "color": "#FF0000" } ] },
            { "name": "Text", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
              "sizeDelta": [0, 400] }, { "type": "TextLabel", "text": "WWW <sprite=11>", "fontSize": 180, "color": "#FFFFFF" } ] } ] } ] })");
    g.Frame();
    // 180 x 320 pixels is a sixth of the reference: the corner image is 90 x 80 pixels.
    EXPECT_TRUE(Near(g.At(10, kH - 10), Color(1, 1, 0), 0.02f)) << "the higher canvas draws on top";
    // x 170 is right of the corner image, which ends at 90, and still in the upper half that the
    // red image fills.
    EXPECT_TRUE(Near(g.At(kW - 10, kH - 10), Color::red())) << "the lower canvas shows where the top one is empty";
    // y 80 lies between the text box, which ends near 66, and the red image, which starts at 160.
    EXPECT_TRUE(Near(g.At(kW / 2, kH / 4), Color::blue())) << "the scene shows below the UI";
    int white = 0, heart = 0;
    // The text box is 400 canvas units high, which makes 66 full rows of pixels.
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < kW; ++x) {
            const Color c = g.At(x, y);
            // Asking for all three channels keeps the blue background and the red heart out of the
            // glyph count.
            white += c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
            heart += c.r > 0.7f && c.g < 0.35f && c.b < 0.4f;
        }
    EXPECT_GT(white, 100) << "the glyphs draw";
    EXPECT_GT(heart, 50) << "the inline heart sprite draws";
    // Fading the lower canvas's image out through its alpha reveals the scene.
    g.engine->world().Find("Under/Half")->GetComponent<Image>()->SetColor({1, 0, 0, 0});
    g.Frame();
    // The same pixel that was red before, so only the alpha can have changed it.
    EXPECT_TRUE(Near(g.At(kW - 10, kH - 10), Color::blue()));
}

TEST(GLRender, TrailsParticlesAndLinesDraw) {
    GlWorld g;
    REQUIRE_GL(g);
    g.Load(R"({ "objects": [ )" + CameraJson("[0, 0, 0, 1]") + R"(,
        { "name": "Line", "components": [ { "type": "LineRenderer", "materials": [ { "shader": "Unlit", "color": "#FF0000" } ],
          "startWidth": 0.2, "endWidth": 0.2, "positions": [ [-2, -1, 0], [2, -1, 0] ] } ] },
        { "name": "Sparks", "pos": [0, 1, 0], "components": [ { "type": "ParticleSystem", "materials": [ { "shader": "Particles", "color": "#00FF00" } ],
          "startSpeed": 0, "startSize": 0.5, "rateOverTime": 0, "bursts": [ { "time": 0, "count": 5 } ], "shape": "Sphere", "shapeRadius": 0.3,
          "endColor": [1, 1, 1, 1] } ] },
        { "name": "Mover", "pos": [-2, 2, 0], "components": [ { "type": "TrailRenderer", "materials": [ { "shader": "Unlit", "color": "#0000FF" } ],
          "time": 5, "startWidth": 0.3, "endWidth": 0.3 } ] } ] })");
    GameObject* mover = g.engine->world().Find("Mover");
    // The trail grows out of movement, so the object has to move between frames: ten steps of 0.4
    // take it from x -2 to 2. Together the frames last about 0.17 s, far less than the trail's
    // time of 5. The particles have no speed and come in a single burst, so they stay near their
    // emitter.
    for (int i = 0; i < 10; ++i) {
        mover->transform().Translate({0.4f, 0, 0});
        g.Frame();
    }
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const Color c = g.At(x, y);
            // Each count needs one strong channel and a weak second one, so the black background
            // adds to none of them.
            red += c.r > 0.5f && c.g < 0.3f;
            green += c.g > 0.5f && c.r < 0.3f;
            blue += c.b > 0.5f && c.r < 0.3f;
        }
    EXPECT_GT(red, 100) << "the line";
    EXPECT_GT(green, 100) << "the particles";
    EXPECT_GT(blue, 100) << "the trail";
}

TEST(GLRender, ScreenshotsAreThePngOfTheFrame) {
    GlWorld g;
    REQUIRE_GL(g);
    g.Load(R"({ "objects": [ )" + CameraJson("[1, 0.5, 0, 1]") + " ] }");
    g.Frame();
    // The process id keeps parallel runs from overwriting each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("gl_shot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(g.driver->SaveScreenshot(path.string()));
    int w = 0, h = 0, n = 0;
    // The final 4 makes the loader expand to four channels whatever the file holds, so the first
    // three bytes are the red, green and blue of the first pixel.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(data[0], 255);
    // Half of 255 is 127.5, which may be stored as 127 or 128.
    EXPECT_NEAR(data[1], 128, 1);
    EXPECT_EQ(data[2], 0);
    stbi_image_free(data);
    std::filesystem::remove(path);
    EXPECT_FALSE(g.driver->SaveScreenshot("/nonexistent-dir/x.png")) << "an unwritable path fails";
}

// The offscreen driver's buffer swap shows nothing and waits for nothing; frames still end there, so
// the driver does not pile up frame after frame of queued drawing (it did, about 190 KB a frame here).
TEST(GLRender, ShownFramesLeaveMemoryFlat) {
    GlWorld g;
    REQUIRE_GL(g);
    g.Load(R"({ "objects": [ )" + CameraJson() + R"(,
        { "name": "Box", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "Box" } },
          { "type": "MeshRenderer", "materials": [ { "color": "#FF0000" } ] } ] },
        { "name": "Ui", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ], "children": [
            { "name": "Panel", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5],
              "sizeDelta": [0, 0] }, { "type": "Image", "color": [1, 1, 0, 0.5] } ] },
            { "name": "Text", "components": [ { "type": "RectTransform" },
              { "type": "TextLabel", "text": "frames" } ] } ] } ] })");
    // The first frames fill caches and build shader variants.
    ASSERT_EQ(g.driver->Run(60), 0);
    // Measured only after the warm-up, so caches and shaders built once do not count as growth.
    const long long before = HeldBytes();
    // Run() and not Frame(), because reading pixels back makes GL finish its queued drawing and
    // could hide the growth this looks for.
    ASSERT_EQ(g.driver->Run(600), 0);
    const long long grown = HeldBytes() - before;
    // 16 MB over 600 frames allows about 27 KB a frame. At 190 KB a frame the growth would be near
    // 111 MB, so the limit leaves room for allocator noise and still catches it. A negative
    // difference passes too.
    EXPECT_LT(grown, 16ll << 20) << "600 frames kept " << (grown >> 10) << " KB";
}

} // namespace
