// A thousand lit objects and a full canvas, drawn in a window (Xvfb with Mesa when DISPLAY is set,
// else SDL's offscreen driver): frame time median and 99th percentile, and the CPU time spent
// culling, grouping and submitting a frame. A second benchmark measures the submission alone with
// the counting null backend.
#include "platform/app/WindowDriver.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Spinner.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace eng;

// Builds the scene: camera, light, fog, 1000 objects (4 meshes x 5 materials, a tenth spinning), and
// a canvas of 48 images, 24 labels with inline sprites and 4 sliders.
void BuildScene(Engine& engine) {
    // Only top-level objects go into roots; the images, labels and sliders are parented to the
    // canvas and reach the world through it. With camera, light, 1000 objects and canvas the list
    // ends at 1003 entries.
    Scene& s = engine.world().activeScene();
    std::vector<GameObject*> roots;
    GameObject* cam = s.CreateGameObject("Camera");
    cam->transform().SetPosition({0, 12, -30});
    cam->transform().SetEulerAngles({20, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 300;
    roots.push_back(cam);
    GameObject* sun = s.CreateGameObject("Sun");
    sun->transform().SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
    roots.push_back(sun);
    // These settings are static, so they outlive the Engine; both benchmarks write the same values
    // through this function.
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 30;
    RenderSettings::fogEndDistance = 90;
    const MeshPtr meshes[4] = {Primitives::Box(), Primitives::Sphere(0.5f, 16, 12), Primitives::Cylinder(0.5f, 1, 16),
                               Primitives::Cone(0.5f, 1, 16)};
    MaterialPtr mats[5];
    const Color colours[5] = {{0.9f, 0.3f, 0.2f}, {0.2f, 0.5f, 0.9f}, {0.3f, 0.8f, 0.4f}, {0.9f, 0.8f, 0.2f}, {0.7f, 0.4f, 0.8f}};
    for (int i = 0; i < 5; ++i) {
        mats[i] = std::make_shared<Material>();
        mats[i]->SetColor(colours[i]);
    }
    for (int i = 0; i < 1000; ++i) {
        GameObject* go = s.CreateGameObject("Obj");
        // A grid of 25 columns and 40 rows at 1.6 spacing: x runs from -19.2 to 19.2, centred on
        // the camera, and z from 0 to 62.4. The last row is therefore 92.4 from the camera along
        // z, just past the fog's end distance of 90.
        go->transform().SetPosition({static_cast<float>(i % 25) * 1.6f - 19.2f, 0.5f, static_cast<float>(i / 25) * 1.6f});
        go->AddComponent<MeshFilter>()->SetSharedMesh(meshes[i % 4]);
        // Dividing by 4 first keeps one material for four neighbours while the mesh changes, so
        // all 20 pairs occur once in every 20 objects, 50 times in total. Object 6, for example,
        // gets mesh 2 and material 1.
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[(i / 4) % 5]);
        if (i % 10 == 0) go->AddComponent<Spinner>()->spin = {0, 90, 0};
        roots.push_back(go);
    }
    GameObject* canvas = s.CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < 48; ++i) {
        GameObject* img = s.CreateGameObject("Image", &canvas->transform());
        auto* rt = img->AddComponent<RectTransform>();
        rt->SetSizeDelta({120, 120});
        // Eight columns from -455 to 455 and six rows from -200 to 450; the 130 step leaves 10
        // units between the 120-unit images.
        rt->SetAnchoredPosition({static_cast<float>(i % 8) * 130 - 455, static_cast<float>(i / 8) * 130 - 200});
        auto* im = img->AddComponent<Image>();
        // Only odd images get a sprite, so i % 20 yields ten different names, from emoji/1 to
        // emoji/19.
        if (i % 2) im->SetSprite("emoji/" + std::to_string(i % 20));
        im->SetColor({1, 1, 1, 0.9f});
    }
    for (int i = 0; i < 24; ++i) {
        GameObject* l = s.CreateGameObject("Label", &canvas->transform());
        auto* rt = l->AddComponent<RectTransform>();
        rt->SetSizeDelta({500, 60});
        rt->SetAnchoredPosition({static_cast<float>(i % 2) * 520 - 260, 900 - static_cast<float>(i / 2) * 70});
        auto* t = l->AddComponent<TextLabel>();
        // For i = 3 the text is "Score 111 <sprite=3> +3", so nearly every label differs from the
        // others.
        t->SetText("Score " + std::to_string(i * 37) + " <sprite=" + std::to_string(i % 20) + "> +" + std::to_string(i));
        t->SetFontSize(48);
    }
    for (int i = 0; i < 4; ++i) {
        GameObject* sl = s.CreateGameObject("Slider", &canvas->transform());
        auto* rt = sl->AddComponent<RectTransform>();
        rt->SetSizeDelta({800, 40});
        rt->SetAnchoredPosition({0, -500 - static_cast<float>(i) * 60});
        sl->AddComponent<Image>()->SetColor({0.2f, 0.2f, 0.25f, 1});
        GameObject* fill = s.CreateGameObject("Fill", &sl->transform());
        auto* frt = fill->AddComponent<RectTransform>();
        // Anchors at opposite corners of the slider plus a zero size delta stretch the fill over
        // its whole parent. The slider then receives this rectangle as fillRect, with values 0.25,
        // 0.5, 0.75 and 1.
        frt->SetAnchorMin({0, 0});
        frt->SetAnchorMax({1, 1});
        frt->SetSizeDelta({0, 0});
        fill->AddComponent<Image>()->SetColor({0.3f, 0.9f, 0.4f, 1});
        auto* slider = sl->AddComponent<Slider>();
        slider->fillRect = frt;
        slider->SetValue(0.25f * static_cast<float>(i + 1));
    }
    roots.push_back(canvas);
    // Comes last, when every object has its components and settings.
    engine.world().StartLifecycle(roots);
}

// Collects one frame time and one submission time per iteration, both in milliseconds, and
// condenses them after the timed loop.
struct Stats {
    std::vector<double> frame, submit;
    // Takes the samples by value because it sorts them; the caller's vector keeps its order. The
    // result is the nearest actual sample, not an interpolation: with 10 samples, q = 0.5 gives
    // index 5 and q = 0.99 gives index 9. Up to 50 samples, the 99th percentile is simply the
    // maximum.
    static double Percentile(std::vector<double> v, double q) {
        // Without this, size() - 1 would wrap around on an empty vector and the index would be out
        // of bounds.
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
    }
    void Report(benchmark::State& state, const char* what, int drawCalls, int uiDraws) {
        const double med = Percentile(frame, 0.5), p99 = Percentile(frame, 0.99);
        const double smed = Percentile(submit, 0.5), s99 = Percentile(submit, 0.99);
        state.counters["frame_median_ms"] = med;
        state.counters["frame_p99_ms"] = p99;
        state.counters["submit_median_ms"] = smed;
        state.counters["submit_p99_ms"] = s99;
        state.counters["draw_calls"] = drawCalls;
        state.counters["ui_draw_calls"] = uiDraws;
        std::printf("%s: %zu frames, frame median %.3f ms, p99 %.3f ms; CPU submission median %.3f ms, p99 %.3f ms; "
                    "%d scene draw calls, %d UI draw calls\n",
                    what, frame.size(), med, p99, smed, s99, drawCalls, uiDraws);
    }
};

void BM_WindowFrame(benchmark::State& state) {
    // The final 0 keeps a driver already chosen in the environment. This has to happen before
    // WindowDriver is built, since SDL reads the variable when it starts video.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RegisterRenderComponents(ComponentRegistry::Global());
    RegisterUiComponents(ComponentRegistry::Global());
    EngineOptions o;
    o.loadProjectContext = false;
    Engine engine(o);
    WindowOptions wo;
    // With vsync on, presenting would wait for the display and the samples would show its refresh
    // interval instead of the cost of a frame.
    wo.vsync = false;
    wo.fixedFrameTime = 1.0f / 60.0f;
    wo.title = "bench_render";
    // Declared after the engine it refers to, so it is destroyed first; declared outside the try
    // block so that it lives through the timed loop.
    std::unique_ptr<WindowDriver> driver;
    try {
        driver = std::make_unique<WindowDriver>(engine, wo);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    BuildScene(engine);
    // Ten untimed frames keep the one-off work of the first frames out of the samples.
    for (int i = 0; i < 10; ++i) {
        driver->Step();
        driver->Present();
    }
    Stats st;
    for (auto _ : state) {
        // The library reports only an average over the iterations, so percentiles need a separate
        // clock reading around each frame. Storing the samples falls outside this interval.
        const auto t0 = std::chrono::steady_clock::now();
        driver->Step();
        driver->Present();
        st.frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        st.submit.push_back(driver->renderer().lastSubmitMs());
    }
    const auto& rs = driver->renderer().stats();
    st.Report(state, std::getenv("DISPLAY") ? "window (X11)" : "window (offscreen EGL)", rs.drawCalls, rs.uiDrawCalls);
}
// Run with --benchmark_min_time=3 (or more) for stable percentiles.
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);

// The same frame's CPU work with a backend that only counts.
void BM_SubmitOnly(benchmark::State& state) {
    RegisterRenderComponents(ComponentRegistry::Global());
    RegisterUiComponents(ComponentRegistry::Global());
    EngineOptions o;
    o.loadProjectContext = false;
    o.screenWidth = 540;
    o.screenHeight = 960;
    Engine engine(o);
    // Takes ownership of the backend and is tied to the engine, so the loop below only calls Tick
    // and then reads the submission time from here.
    RenderSystem render(engine, std::make_unique<NullBackend>(true));
    AttachUiRendering(render);
    BuildScene(engine);
    for (int i = 0; i < 5; ++i) engine.Tick(1.0f / 60.0f);
    Stats st;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Tick(1.0f / 60.0f);
        // Covers the whole tick, including component updates such as the spinners; the submission
        // time is the narrower figure.
        st.frame.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        st.submit.push_back(render.lastSubmitMs());
    }
    st.Report(state, "null backend", render.stats().drawCalls, render.stats().uiDrawCalls);
}
// The unit affects only the library's own time columns; the counters are already in milliseconds.
BENCHMARK(BM_SubmitOnly)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
