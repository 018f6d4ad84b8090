#include "apps/runner/Demo.h"

#include "framework/states/SceneStateManager.h"
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/tween/Shortcuts.h"

#include <cstdio>

namespace {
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

void DemoDirector::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
    Observe(sceneState->OnUpdateDuringPause());
}

void DemoDirector::OnDisable() {
    AbstractBehaviour::OnDisable();
    moveTween.Kill();
}

void DemoDirector::Start() {
    if (mover) {
        moveTween = eng::DOMove(*mover, eng::Vector3(0, 0, 10), 2.0f).SetLoops(-1, eng::LoopType::Yoyo);
        std::printf("demo: tween moves '%s' to z=10 and back, 2 s each way\n", mover->gameObject().name().c_str());
    }
    eng::Engine::Current().StartRoutine(Ticker(), this);
}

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

void DemoDirector::Handle(Groundwork::Event<Groundwork::IOnUpdate>, float) {
    ++frames;
    ++runningFrames;
    if (frames == pushAtFrame && pauseState) {
        manager->Push(pauseState.get());
        pausedAt = frames;
        Report("push");
        return;
    }
    if (frames % reportEvery == 0) Report("running");
}

void DemoDirector::Handle(Groundwork::Event<Groundwork::IOnUpdateDuringPause>, float) {
    ++frames;
    ++pausedFrames;
    if (pausedAt >= 0 && frames - pausedAt >= popAfterFrames) {
        manager->Pop(pauseState.get());
        pausedAt = -1;
        Report("pop");
        return;
    }
    if (frames % reportEvery == 0) Report("paused");
}

void RegisterDemoComponents(eng::ComponentRegistry& registry) { registry.Register<DemoDirector>("DemoDirector"); }
