/*
 * Drives the runner's demo scene and logs what it does. The director listens to both the running
 * and the paused updates of its scene state; one shared frame counter tells it when to push the
 * pause state and when to pop it again, while a tween and a routine run beside it. Two smaller
 * components log touch events and count button clicks. The components need their injected services
 * before they are enabled, since that is when they subscribe.
 */
#include "apps/runner/Demo.h"

#include "framework/states/SceneStateManager.h"
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/tween/Shortcuts.h"

#include <cstdio>
#include <fmt/format.h>

namespace {
// A state is known here only by its interface, so the cast crosses over to the component side to
// reach the object's name. A null state, or one that is not a component, gives "none".
std::string NameOf(Groundwork::ISceneState* state) {
    auto* c = dynamic_cast<eng::Component*>(state);
    return c ? c->gameObject().name() : std::string("none");
}
} // namespace

void DemoDirector::Fields(eng::FieldVisitor& f) {
    f("pauseState", pauseState);
    f("mover", mover);
    f("pushAtFrame", pushAtFrame);
    f("popAfterFrames", popAfterFrames);
    f("reportEvery", reportEvery);
}

void DemoDirector::Inject(eng::Injector& in) {
    in(sceneState);
    in(manager);
}

// Both streams are needed: the normal one leads to the push, and the one sent during a pause leads
// to the pop.
void DemoDirector::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
    Observe(sceneState->OnUpdateDuringPause());
}

void DemoDirector::OnDisable() {
    AbstractBehaviour::OnDisable();
    // The tween loops without end, so it has to be stopped by hand when the director is switched
    // off.
    moveTween.Kill();
}

void DemoDirector::Start() {
    if (mover) {
        moveTween = eng::DOMove(*mover, eng::Vector3(0, 0, 10), 2.0f).SetLoops(-1, eng::LoopType::Yoyo);
        std::printf("demo: tween moves '%s' to z=10 and back, 2 s each way\n", mover->gameObject().name().c_str());
    }
    // Passing this ties the routine to the director as its owner.
    eng::Engine::Current().StartRoutine(Ticker(), this);
}

// Prints four ticks half a second apart, so it is done after about two seconds of the time that
// WaitForSeconds counts.
eng::Routine DemoDirector::Ticker() {
    for (int i = 1; i <= 4; ++i) {
        co_await eng::WaitForSeconds{0.5f};
        std::printf("demo: routine tick %d at t=%.2f s\n", i, static_cast<double>(eng::Time::time()));
    }
    std::printf("demo: routine done\n");
}

void DemoDirector::Report(const char* what) {
    const float z = mover ? mover->position().z : 0.0f;
    std::printf("demo: frame %3d  %-8s top=%-6s mover z=%5.2f  running=%d paused=%d\n", frames, what,
                NameOf(manager->CurrentState()).c_str(), static_cast<double>(z), runningFrames, pausedFrames);
}

// With the defaults the log reads: running at 30, push at 60, paused at 90 and 120, pop at 150.
// Without a pause state nothing is pushed and the running reports go on.
void DemoDirector::Handle(Groundwork::Event<Groundwork::IOnUpdate>, float) {
    ++frames;
    ++runningFrames;
    if (frames == pushAtFrame && pauseState) {
        manager->Push(pauseState.get());
        pausedAt = frames;
        Report("push");
        // Frame 60 is also a multiple of 30, so returning here keeps it to one line.
        return;
    }
    // reportEvery is a divisor and must not be zero.
    if (frames % reportEvery == 0) Report("running");
}

void DemoDirector::Handle(Groundwork::Event<Groundwork::IOnUpdateDuringPause>, float) {
    ++frames;
    ++pausedFrames;
    // pausedAt is -1 unless this director has pushed the pause, so a pause begun by something else
    // is counted but not popped here.
    if (pausedAt >= 0 && frames - pausedAt >= popAfterFrames) {
        manager->Pop(pauseState.get());
        pausedAt = -1;
        Report("pop");
        return;
    }
    if (frames % reportEvery == 0) Report("paused");
}

void TouchLog::Inject(eng::Injector& in) { in(touchManager); }

void TouchLog::OnEnable() {
    AbstractBehaviour::OnEnable();
    // The flag is read only at this moment; setting it later takes effect the next time the
    // component is enabled.
    if (!enabled) return;
    Observe<Groundwork::IOnTouchBegin>(touchManager->OnTouchBegin());
    Observe<Groundwork::IOnTouchEnd>(touchManager->OnTouchEnd());
    Observe<Groundwork::IOnTouchBeginHorizontal>(touchManager->OnTouchBeginHorizontal());
    Observe<Groundwork::IOnTouchEndHorizontal>(touchManager->OnTouchEndHorizontal());
    Observe<Groundwork::IOnTouchBeginVertical>(touchManager->OnTouchBeginVertical());
    Observe<Groundwork::IOnTouchEndVertical>(touchManager->OnTouchEndVertical());
}

void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchBegin>, eng::Vector2 p, bool isUI) {
    eng::Log::Info(fmt::format("touch: begin at ({:.0f}, {:.0f}) isUI={}", p.x, p.y, isUI));
}
void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchEnd>, eng::Vector2 p) {
    eng::Log::Info(fmt::format("touch: end at ({:.0f}, {:.0f})", p.x, p.y));
}
void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchBeginHorizontal>, bool isToRight) {
    eng::Log::Info(std::string("touch: horizontal drag begins, to the ") + (isToRight ? "right" : "left"));
}
void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchEndHorizontal>) {
    eng::Log::Info("touch: horizontal drag ends");
}
void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchBeginVertical>, bool isToTop) {
    eng::Log::Info(std::string("touch: vertical drag begins, ") + (isToTop ? "up" : "down"));
}
void TouchLog::Handle(Groundwork::Event<Groundwork::IOnTouchEndVertical>) {
    eng::Log::Info("touch: vertical drag ends");
}

void ClickCounter::Fields(eng::FieldVisitor& f) {
    f("label", label);
    f("clickedColor", clickedColor);
}

// The button must be on the same object, and a missing one is an error at creation. The image and
// the label are optional, and clicks are counted without them.
void ClickCounter::Awake() {
    auto* button = GetComponent<eng::Button>();
    if (!button) throw eng::NullReferenceError("ClickCounter needs a Button on its object");
    // The listener belongs to the button and may be called after this component is gone, so it
    // holds a reference it can test and not a bare this.
    eng::Ref<ClickCounter> self = this;
    button->onClick.AddListener([self] {
        ClickCounter* me = self.get();
        if (!me) return;
        ++me->clicks;
        if (auto* image = me->GetComponent<eng::Image>()) image->SetColor(me->clickedColor);
        if (me->label) me->label->SetText(fmt::format("CLICKS {0}", me->clicks));
    });
}

void RegisterDemoComponents(eng::ComponentRegistry& registry) {
    registry.Register<DemoDirector>("DemoDirector");
    registry.Register<TouchLog>("TouchLog");
    registry.Register<ClickCounter>("ClickCounter");
}
