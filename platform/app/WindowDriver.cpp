/*
 * Runs the engine in an SDL window with an OpenGL 3.3 core context. The constructor brings up
 * video, window, context and GL backend in that order, and the destructor takes them down in
 * reverse. Run then repeats Step, which handles events and ticks the engine, and Present, which
 * swaps the buffers; screenshots are taken between the two. Events set flags such as quit_ and
 * screenshotRequested_, which the loop acts on later in the frame.
 */
#include "platform/app/WindowDriver.h"

#include "platform/input/SdlInput.h"
#include "platform/render/DriverAllocations.h"
#include "platform/render/GLBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"
#include "platform/ui/UiRender.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace eng {
namespace {

// SDL's video drivers that show nothing on any screen.
bool ShowsNothing(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Whether SDL_VIDEODRIVER (a comma-separated list) names this driver.
bool AskedFor(std::string_view driver) {
    // The hint is null when nobody set it, which leaves an empty list and the answer false.
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = hint ? hint : "";
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // For "x11,offscreen" the first pass takes "x11" and the second "offscreen", where no
        // comma is found and substr runs to the end.
        const std::string_view item = list.substr(0, comma);
        // A string_view into the list has no terminator of its own, so sizes are compared first
        // and then just that many characters, ignoring case.
        if (item.size() == driver.size() && SDL_strncasecmp(item.data(), driver.data(), item.size()) == 0)
            return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

struct WindowDriver::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SdlInputSource input;
    std::unique_ptr<RenderBackend> previousBackend;
    // The window is not on any screen (SDL's offscreen driver, asked for by tests and tools).
    bool offscreen = false;
};

// Each failure after SDL has started undoes the earlier steps by hand before throwing, because the
// destructor does not run for an object whose constructor throws.
WindowDriver::WindowDriver(Engine& engine, WindowOptions options)
    : engine_(engine), options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    [[maybe_unused]] DriverAllocations driverAllocations;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    // Without a display server SDL falls back to a driver that shows nothing: a window nobody sees,
    // running until killed. Such a driver is used only when asked for by name.
    const char* video = SDL_GetCurrentVideoDriver();
    impl_->offscreen = video && ShowsNothing(video);
    if (impl_->offscreen && !AskedFor(video)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw NoDisplayError("no display to open a window on");
    }
    // SDL reads these attributes when it creates the window and the context, so they are set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl_->window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options_.width, options_.height, flags);
    if (!impl_->window) {
        // The message is copied before the clean-up, whose own SDL calls could replace it.
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + why);
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(impl_->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot create an OpenGL 3.3 core context: " + why);
    }
    // A fixed time step does not depend on the real clock, so waiting for the screen would just
    // slow such a run down.
    SDL_GL_SetSwapInterval(options_.vsync && options_.fixedFrameTime <= 0 ? 1 : 0);
    // The backend is built before any render system is touched: if it throws, an existing render
    // system still has its old backend.
    std::unique_ptr<GLBackend> gl;
    try {
        gl = std::make_unique<GLBackend>();
    } catch (...) {
        SDL_GL_DeleteContext(impl_->context);
        SDL_DestroyWindow(impl_->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
    // Reuse the engine's render system (the headless one) if it has one, with the GL backend.
    render_ = RenderSystem::Current();
    if (!render_) {
        ownRender_ = std::make_unique<RenderSystem>(engine_);
        render_ = ownRender_.get();
    }
    render_->SetBackend(std::move(gl));
    AttachUiRendering(*render_);
    UpdateSize();
    // Taken last, so the first frame's time step does not include the set-up above.
    lastCounter_ = SDL_GetPerformanceCounter();
}

WindowDriver::~WindowDriver() {
    [[maybe_unused]] DriverAllocations driverAllocations;
    // GL objects go while the context is still current.
    if (ownRender_) {
        // A render system made here goes entirely; one that was already there belongs to someone
        // else and just loses the GL backend.
        ownRender_.reset();
    } else if (render_) {
        render_->SetBackend(nullptr);
    }
    SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Window* WindowDriver::window() const { return impl_->window; }

// Window size and drawable size differ on dense screens: a 1280x720 window at scale 2 has
// 2560x1440 pixels. SDL reports the mouse in window units, so the input source gets both sizes,
// while Screen gets pixels.
void WindowDriver::UpdateSize() {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    SDL_GL_GetDrawableSize(impl_->window, &pixelW_, &pixelH_);
    // Without a usable drawable size, one pixel per window unit is assumed.
    if (pixelW_ < 1 || pixelH_ < 1) {
        pixelW_ = ww;
        pixelH_ = wh;
    }
    impl_->input.SetWindowSize(ww, wh, pixelW_, pixelH_);
    Screen::SetSize(pixelW_, pixelH_);
}

void WindowDriver::PumpEvents() {
    SDL_Event e;
    {
        // The braces end this object's scope before the loop, so event handling runs outside it.
        [[maybe_unused]] DriverAllocations driverAllocations;
        SDL_PumpEvents();
    }
    while (SDL_PollEvent(&e)) {
        // The first matching branch consumes the event, so the keys that quit or take a screenshot
        // do not reach the engine as presses. With their option off they fall through to the last
        // branch like other keys. ignoreInput affects that branch alone: closing, resizing and
        // screenshots still work.
        if (e.type == SDL_QUIT) {
            quit_ = true;
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateSize();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        } else if (e.type == SDL_KEYDOWN && options_.quitOnEscape &&
                   (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)) {
            quit_ = true;
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12 &&
                   !options_.screenshotFolder.empty()) {
            screenshotRequested_ = true;
        } else if (!options_.ignoreInput) {
            impl_->input.Handle(e, engine_.input());
        }
    }
}

// False means the run is over. A quit found among the events skips the tick; one set during the
// tick is seen at the end, and Run then leaves without presenting that frame.
bool WindowDriver::Step() {
    PumpEvents();
    if (quit_) return false;
    const uint64_t now = SDL_GetPerformanceCounter();
    // The difference is divided as doubles and narrowed last: 16,000,000 counts at 1,000,000,000
    // per second give 0.016 s.
    float dt = static_cast<float>(static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency()));
    // Moves on even when the fixed step below replaces the measured one.
    lastCounter_ = now;
    if (options_.fixedFrameTime > 0) dt = options_.fixedFrameTime;
    if (beforeTick) beforeTick(engine_.world().time().frameCount + 1, dt);
    engine_.Tick(dt);
    return !quit_;
}

void WindowDriver::Present() {
    [[maybe_unused]] DriverAllocations driverAllocations;
    SDL_GL_SwapWindow(impl_->window);
    // The offscreen driver's swap neither shows the frame nor waits for it, so nothing holds the CPU
    // back and Mesa's software rasterizer queues frame after frame of drawing (gigabytes over a long
    // run). Wait here for the frame, as a swap on a screen does.
    if (impl_->offscreen)
        if (auto* gl = dynamic_cast<GLBackend*>(&render_->backend())) gl->Finish();
}

// To get the frame just ticked, call this before Present: after a swap the back buffer's content
// is undefined.
bool WindowDriver::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    return render_->backend().ReadPixels(rgba, width, height);
}

bool WindowDriver::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h)) {
        Log::Error("screenshot: the frame cannot be read back");
        return false;
    }
    std::string why;
    if (!WritePng(path, w, h, px, &why)) {
        Log::Error("screenshot: cannot write '" + path + "': " + why);
        return false;
    }
    return true;
}

void WindowDriver::SaveRequestedScreenshot() {
    if (!screenshotRequested_) return;
    // Cleared before saving, so a failed write is not tried again on the next frame, and several
    // presses within one frame make one file.
    screenshotRequested_ = false;
    const std::string path =
        options_.screenshotFolder + "/screenshot-" + std::to_string(engine_.world().time().frameCount) + ".png";
    if (SaveScreenshot(path)) Log::Info("screenshot: wrote " + path);
}

// A negative count runs until quit, and 0 runs no frame. The result serves as an exit code: 1 when
// a screenshot was asked for and not written, otherwise 0.
int WindowDriver::Run(int64_t frames) {
    const bool shoot = !options_.screenshotPath.empty();
    for (int64_t i = 0; frames < 0 || i < frames; ++i) {
        if (!Step()) break;
        // At or past the frame, not exactly on it, so an engine whose count is already beyond
        // screenshotFrame is captured after its next tick.
        if (shoot && engine_.world().time().frameCount >= options_.screenshotFrame) {
            // Read before the swap: the back buffer holds the frame just drawn.
            const bool ok = SaveScreenshot(options_.screenshotPath);
            Present();
            return ok ? 0 : 1;
        }
        SaveRequestedScreenshot();
        Present();
    }
    // Reached with a screenshot still owed, either because the frames ran out or because the
    // window was closed early.
    if (shoot) {
        Log::Error("screenshot: the run ended before frame " + std::to_string(options_.screenshotFrame));
        return 1;
    }
    return 0;
}

int RunInWindow(Engine& engine, int64_t frames, const std::string& screenshotPath, int64_t screenshotFrame,
                const std::string& title, int width, int height,
                const std::function<void(WindowOptions&, WindowDriver*)>& setup) {
    WindowOptions o;
    o.title = title;
    o.width = width;
    o.height = height;
    o.screenshotPath = screenshotPath;
    o.screenshotFolder = engine.persistentDataPath().string();
    if (!screenshotPath.empty()) {
        o.screenshotFrame = screenshotFrame;
        // A screenshot is the same picture on every run.
        o.fixedFrameTime = 1.0f / 60.0f;
    }
    // setup runs twice. This call has no driver yet and can still change the options, including
    // the fixed step chosen above; the second gets the finished driver, which holds its own copy
    // of the options, so later changes to o have no effect on it.
    if (setup) setup(o, nullptr);
    std::unique_ptr<WindowDriver> driver;
    try {
        // Failures to open the window end here as a message and exit code 1; exceptions from Run
        // are outside this try and reach the caller.
        driver = std::make_unique<WindowDriver>(engine, o);
    } catch (const NoDisplayError& e) {
        std::fprintf(stderr, "%s: %s; run with --headless, or start a display server (for example: xvfb-run -a)\n",
                     title.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), e.what());
        return 1;
    }
    if (setup) setup(o, driver.get());
    return driver->Run(frames);
}

} // namespace eng
