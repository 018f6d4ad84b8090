#include "platform/app/WebDriver.h"

#include "platform/render/GLBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"
#include "platform/services/PersistentStorage.h"
#include "platform/ui/UiRender.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace eng {
namespace {

// The canvas's top-left corner in the viewport, for mouse events that arrive at the window.
// clang-format off
EM_JS(void, gw_canvas_origin, (const char* selector, double* out), {
    const c = document.querySelector(UTF8ToString(selector));
    const r = c ? c.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
});
// clang-format on

// clang-format off
EM_JS(void, gw_publish_frame, (double frame, double time, int pw, int ph, double cw, double ch, int paused), {
    const p = Module.gwProbe || (Module.gwProbe = {});
    if (!p.firstFrameAt) {
        p.firstFrameAt = performance.now();
        if (Module.onFirstFrame) Module.onFirstFrame();
    }
    p.frames = frame;
    p.time = time;
    p.pixelWidth = pw;
    p.pixelHeight = ph;
    p.cssWidth = cw;
    p.cssHeight = ch;
    p.paused = !!paused;
});
// clang-format on

// clang-format off
EM_JS(void, gw_publish_input, (double start, double move, double end, double down, double up), {
    const p = Module.gwProbe || (Module.gwProbe = {});
    p.input = { touchStart: start, touchMove: move, touchEnd: end, mouseDown: down, mouseUp: up };
});
// clang-format on

// clang-format off
EM_JS(void, gw_publish_text, (const char* key, const char* value), {
    const p = Module.gwProbe || (Module.gwProbe = {});
    p[UTF8ToString(key)] = UTF8ToString(value);
});
// clang-format on

WebDriver* Self(void* userData) { return static_cast<WebDriver*>(userData); }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* userData) {
    WebDriver& d = *Self(userData);
    using K = WebInputSource::TouchKind;
    const K kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? K::Start
                   : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? K::Move
                   : type == EMSCRIPTEN_EVENT_TOUCHEND  ? K::End
                                                        : K::Cancel;
    // Only the touches this event is about; a lifted finger is still listed on touchend.
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        auto& n = d.eventCounts();
        (kind == K::Start ? n.touchStart : kind == K::Move ? n.touchMove : n.touchEnd) += 1;
        d.inputSource().Touch(kind, t.identifier, static_cast<double>(t.targetX),
                              static_cast<double>(t.targetY), d.engine().input());
    }
    return EM_TRUE; // no scrolling, zooming or emulated mouse events from the game's touches
}

struct MouseOrigin {
    WebDriver* driver;
    const char* canvas;
};

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* userData) {
    auto& o = *static_cast<MouseOrigin*>(userData);
    double origin[2] = {0, 0};
    gw_canvas_origin(o.canvas, origin);
    const double x = static_cast<double>(e->clientX) - origin[0];
    const double y = static_cast<double>(e->clientY) - origin[1];
    WebInputSource& in = o.driver->inputSource();
    Input& input = o.driver->engine().input();
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        in.MouseMove(x, y, input);
        return EM_FALSE;
    }
    auto& n = o.driver->eventCounts();
    (type == EMSCRIPTEN_EVENT_MOUSEDOWN ? n.mouseDown : n.mouseUp) += 1;
    in.MouseButton(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, x, y, input);
    // A press on the canvas selects no text and starts no drag of the page.
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* userData) {
    Self(userData)->UpdateSize();
    return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* userData) {
    Self(userData)->OnVisibility(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL OnContext(int type, const void*, void* userData) {
    if (type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST)
        Self(userData)->OnContextLost();
    else
        Self(userData)->OnContextRestored();
    return EM_TRUE; // the default of a lost context is never to restore it
}

MouseOrigin g_mouse{nullptr, nullptr};

} // namespace

WebDriver::WebDriver(Engine& engine, WebOptions options) : engine_(engine), options_(std::move(options)) {
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    attr.majorVersion = 2;
    attr.minorVersion = 0;
    attr.alpha = EM_FALSE;
    attr.depth = EM_TRUE;
    attr.stencil = EM_FALSE;
    attr.antialias = options_.antialias ? EM_TRUE : EM_FALSE;
    attr.preserveDrawingBuffer = EM_FALSE;
    context_ = static_cast<int>(emscripten_webgl_create_context(options_.canvas.c_str(), &attr));
    if (context_ <= 0) throw std::runtime_error("this browser gives no WebGL2 context on " + options_.canvas);
    emscripten_webgl_make_context_current(context_);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    glVersion_ = version ? version : "";
    // A WebGL1 context would take none of the shaders.
    if (glVersion_.find("OpenGL ES 3.") == std::string::npos)
        throw std::runtime_error("WebGL2 is needed, the browser gave '" + glVersion_ + "'");
    gw_publish_text("glVersion", glVersion_.c_str());

    render_ = RenderSystem::Current();
    if (!render_) {
        ownRender_ = std::make_unique<RenderSystem>(engine_);
        render_ = ownRender_.get();
    }
    CreateBackend();
    AttachUiRendering(*render_);

    const char* canvas = options_.canvas.c_str();
    g_mouse = {this, canvas};
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
    // Presses start on the canvas; moves and releases are followed off it, so a drag that leaves the
    // canvas still ends.
    emscripten_set_mousedown_callback(canvas, &g_mouse, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g_mouse, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &g_mouse, EM_TRUE, OnMouse);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResize);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibilityChange);
    emscripten_set_webglcontextlost_callback(canvas, this, EM_FALSE, OnContext);
    emscripten_set_webglcontextrestored_callback(canvas, this, EM_FALSE, OnContext);

    EmscriptenVisibilityChangeEvent vis;
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = vis.hidden != 0;
    UpdateSize();
}

WebDriver::~WebDriver() {
    Stop();
    emscripten_html5_remove_all_event_listeners();
    if (ownRender_)
        ownRender_.reset();
    else if (render_)
        render_->SetBackend(nullptr);
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    g_mouse = {nullptr, nullptr};
}

void WebDriver::CreateBackend() {
    emscripten_webgl_make_context_current(context_);
    render_->SetBackend(std::make_unique<GLBackend>());
}

void WebDriver::UpdateSize() {
    double cw = 1, ch = 1;
    emscripten_get_element_css_size(options_.canvas.c_str(), &cw, &ch);
    // Below 1 is allowed: a slow device may draw at half resolution and let the page scale it up.
    const double ratio =
        std::max(0.25, std::min(emscripten_get_device_pixel_ratio(), options_.maxPixelRatio));
    const int pw = std::max(1, static_cast<int>(std::lround(cw * ratio)));
    const int ph = std::max(1, static_cast<int>(std::lround(ch * ratio)));
    if (pw != pixelW_ || ph != pixelH_) emscripten_set_canvas_element_size(options_.canvas.c_str(), pw, ph);
    pixelW_ = pw;
    pixelH_ = ph;
    cssW_ = cw;
    cssH_ = ch;
    input_.SetCanvasSize(cw, ch, pw, ph);
    Screen::SetSize(pw, ph);
}

void WebDriver::Start() {
    if (running_) return;
    running_ = true;
    lastMs_ = -1;
    // 0 frames per second: paced by requestAnimationFrame. main() may return; the loop goes on.
    emscripten_set_main_loop_arg(&WebDriver::FrameThunk, this, 0, EM_FALSE);
    if (paused()) emscripten_pause_main_loop();
}

void WebDriver::Stop() {
    if (!running_) return;
    running_ = false;
    emscripten_cancel_main_loop();
}

void WebDriver::FrameThunk(void* self) { static_cast<WebDriver*>(self)->Frame(); }

void WebDriver::Frame() {
    if (fatal_ || paused()) return;
    const double now = emscripten_get_now();
    // The first frame, and the first after a pause, advance by one nominal frame: the time the tab
    // was hidden is not game time.
    float dt = lastMs_ < 0 ? 1.0f / 60.0f : static_cast<float>((now - lastMs_) / 1000.0);
    if (options_.fixedFrameTime > 0) dt = options_.fixedFrameTime;
    lastMs_ = now;
    try {
        // Layout changes (rotation, browser bars, zoom) do not all raise a resize event.
        UpdateSize();
        if (beforeTick) beforeTick(engine_.world().time().frameCount + 1, dt);
        engine_.Tick(dt);
        if (onFrame) onFrame(engine_.world().time().frameCount);
    } catch (const std::exception& e) {
        fatal_ = true;
        Stop();
        if (onFatal) onFatal(e.what());
        return;
    }
    Publish();
}

void WebDriver::Publish() {
    const auto& t = engine_.world().time();
    gw_publish_frame(static_cast<double>(t.frameCount), static_cast<double>(t.time), pixelW_, pixelH_, cssW_,
                     cssH_, paused() ? 1 : 0);
    gw_publish_input(counts_.touchStart, counts_.touchMove, counts_.touchEnd, counts_.mouseDown,
                     counts_.mouseUp);
}

void WebDriver::OnVisibility(bool hidden) {
    if (hidden == hidden_) return;
    const bool wasPaused = paused();
    hidden_ = hidden;
    if (hidden) {
        // No event can reach the game while hidden: fingers and buttons held now would stay held.
        input_.CancelAll(engine_.input());
        // The tab may be closed from here without another chance to write.
        PersistentStorage::RequestFlush();
    }
    if (!running_) return;
    if (paused() && !wasPaused) {
        emscripten_pause_main_loop();
        Publish();
    } else if (!paused() && wasPaused) {
        lastMs_ = -1;
        emscripten_resume_main_loop();
    }
}

void WebDriver::OnContextLost() {
    if (contextLost_) return;
    const bool wasPaused = paused();
    contextLost_ = true;
    input_.CancelAll(engine_.input());
    Log::Warn("web: the WebGL context was lost; the game waits for it to come back");
    if (running_ && !wasPaused) emscripten_pause_main_loop();
    Publish();
}

void WebDriver::OnContextRestored() {
    if (!contextLost_) return;
    contextLost_ = false;
    // Every GL object died with the context: a new backend builds its shaders and uploads again.
    render_->SetBackend(nullptr);
    try {
        CreateBackend();
    } catch (const std::exception& e) {
        fatal_ = true;
        Stop();
        if (onFatal) onFatal(std::string("the WebGL context came back unusable: ") + e.what());
        return;
    }
    Log::Info("web: the WebGL context is back");
    if (running_ && !paused()) {
        lastMs_ = -1;
        emscripten_resume_main_loop();
    }
}

} // namespace eng
