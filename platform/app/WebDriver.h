#pragma once
// Runs the engine in a browser page (the browser build only): a WebGL2 context on the page's canvas,
// the browser's touch, mouse, resize and visibility events through Emscripten's html5 callbacks,
// frames paced by the browser's animation frames, the scene and UI drawn by the GL backend.
//
// The page lays the canvas out; the driver keeps its drawing buffer at the canvas's size times the
// device pixel ratio, so the picture stays sharp on dense screens. While the tab is hidden the frame
// loop stops; it resumes with a normal frame, not with the time the tab spent hidden. A lost WebGL
// context stops the loop too, and a restored one gets a new GL backend.
//
// Each frame is published to the page as `Module.gwProbe` (frame count, game time, sizes, state),
// which the page's loading screen and the browser tests read.
#include "platform/app/Engine.h"
#include "platform/input/WebInput.h"

#include <functional>
#include <memory>
#include <string>

namespace eng {

class RenderSystem;

struct WebOptions {
    // CSS selector of the canvas.
    std::string canvas = "#canvas";
    // Drawing-buffer pixels per CSS pixel at most: denser screens draw at this ratio and are scaled,
    // which keeps software and low-end GPUs at a playable frame rate (below 1 draws below the CSS size).
    double maxPixelRatio = 3;
    // Multisampled edges.
    bool antialias = true;
    // 0: real time between frames; otherwise every frame advances by this many seconds (reproducible
    // runs, and tests that play faster than real time).
    float fixedFrameTime = 0;
};

class WebDriver {
public:
    // Creates the WebGL2 context and the GL backend; throws std::runtime_error when the browser gives
    // no WebGL2 (it names what it got instead).
    WebDriver(Engine& engine, WebOptions options = {});
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Hands the frame loop to the browser and returns; frames run until Stop.
    void Start();
    void Stop();

    // Called before each frame's tick with the frame number it makes and its time step (which it may
    // change): scripted or bot input goes into the engine's input here, where the browser's goes.
    std::function<void(int64_t frame, float& frameTime)> beforeTick;
    // Called after each frame with the engine's frame count.
    std::function<void(int64_t frame)> onFrame;
    // Called once when a frame throws; the loop stops and the page shows the message.
    std::function<void(const std::string& message)> onFatal;

    RenderSystem& renderer() { return *render_; }
    const std::string& glVersion() const { return glVersion_; }
    bool paused() const { return hidden_ || contextLost_; }
    int width() const { return pixelW_; }
    int height() const { return pixelH_; }

    // Event entry points of the html5 callbacks (public so that the callbacks, plain functions, can
    // reach them).
    void OnVisibility(bool hidden);
    void OnContextLost();
    void OnContextRestored();
    WebInputSource& inputSource() { return input_; }
    // Browser input events handed to the engine so far, published with each frame.
    struct EventCounts {
        double touchStart = 0, touchMove = 0, touchEnd = 0, mouseDown = 0, mouseUp = 0;
    };
    EventCounts& eventCounts() { return counts_; }
    Engine& engine() { return engine_; }
    void UpdateSize();

private:
    void Frame();
    void CreateBackend();
    void Publish();
    static void FrameThunk(void* self);

    Engine& engine_;
    WebOptions options_;
    WebInputSource input_;
    int context_ = 0;
    RenderSystem* render_ = nullptr;
    std::unique_ptr<RenderSystem> ownRender_;
    std::string glVersion_;
    bool running_ = false;
    bool hidden_ = false;
    bool contextLost_ = false;
    bool fatal_ = false;
    double lastMs_ = -1;
    EventCounts counts_;
    int pixelW_ = 1, pixelH_ = 1;
    double cssW_ = 1, cssH_ = 1;
};

} // namespace eng
