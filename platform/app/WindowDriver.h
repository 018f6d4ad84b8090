#pragma once
// Runs the engine in a desktop window: an SDL2 window with an OpenGL 3.3 core context, portrait
// like a phone and resizable, real frame time, mouse/touch/keyboard from SDL, the scene and UI
// drawn by the GL backend. It can also write a PNG of a given frame and stop there.
#include "platform/app/Engine.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

struct SDL_Window;

namespace eng {

class RenderSystem;

// No display server to show a window on.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "runner";
    bool resizable = true;
    // Create the window without showing it (tests).
    bool hidden = false;
    bool vsync = true;
    // 0: real time between frames; otherwise every frame advances by this many seconds.
    float fixedFrameTime = 0;
    // When set, the frame numbered screenshotFrame (the engine's frame count, from 1) is written
    // here as a PNG and Run returns.
    std::string screenshotPath;
    int64_t screenshotFrame = 60;
    // Escape (a phone's back button) closes the window, as closing it does.
    bool quitOnEscape = true;
    // When set, F12 writes the frame as screenshot-<frame>.png in this folder and logs the path.
    std::string screenshotFolder;
    // The window's pointer and keys do not reach the game (a played-back recording drives it);
    // closing the window and Escape still quit.
    bool ignoreInput = false;
};

class WindowDriver {
public:
    // Opens the window and its GL context; throws NoDisplayError when there is no display (SDL's
    // offscreen driver counts only when SDL_VIDEODRIVER names it), std::runtime_error with SDL's or
    // GL's reason when no window or no OpenGL 3.3 can be had.
    WindowDriver(Engine& engine, WindowOptions options = {});
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Runs until the window is closed, `frames` frames have run (-1: no limit) or the screenshot
    // frame was written. Returns 0, or 1 when the screenshot could not be written.
    int Run(int64_t frames = -1);
    // One frame: events, engine tick, draw (not yet shown). False once the window was asked to close.
    bool Step();
    // Called before each frame's tick, after the window's events: more input for the frame (a bot, a
    // played-back recording) and its frame time (measured or fixed), which the hook may change.
    std::function<void(int64_t frame, float& frameTime)> beforeTick;
    // Shows the frame drawn by the last Step.
    void Present();
    // Writes the last drawn frame as a PNG; false with a logged message on failure.
    bool SaveScreenshot(const std::string& path);
    // The last drawn frame, RGBA8, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    RenderSystem& renderer() { return *render_; }
    SDL_Window* window() const;
    bool quitRequested() const { return quit_; }
    // The drawable size in pixels.
    int width() const { return pixelW_; }
    int height() const { return pixelH_; }

private:
    void PumpEvents();
    void UpdateSize();
    void SaveRequestedScreenshot();

    struct Impl;
    Engine& engine_;
    WindowOptions options_;
    std::unique_ptr<Impl> impl_;
    RenderSystem* render_ = nullptr;
    std::unique_ptr<RenderSystem> ownRender_;
    bool quit_ = false;
    bool screenshotRequested_ = false;
    int pixelW_ = 1, pixelH_ = 1;
    uint64_t lastCounter_ = 0;
};

// Runs the engine in a window as the runner's options ask: `frames` (-1: until closed), and a
// screenshot of frame `screenshotFrame` written to `screenshotPath` when that is set, in a window of
// width x height pixels. Prints the reason (for no display, with what to do instead) and returns 1
// when no window can be opened.
// `setup`, when given, may adjust the options before the window opens and the driver after.
int RunInWindow(Engine& engine, int64_t frames, const std::string& screenshotPath, int64_t screenshotFrame,
                const std::string& title = "runner", int width = 540, int height = 960,
                const std::function<void(WindowOptions&, WindowDriver*)>& setup = {});

} // namespace eng
