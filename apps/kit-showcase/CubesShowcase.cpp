/*
 * Plays the cube scene through injected managers: a touch launches the held cube, the frame update
 * counts down to the next one, and manager events feed the log and labels. The Do overloads differ
 * only in their parameters, so each Observe call names the interface it subscribes. `held` ties
 * the launcher's steps together: while it is set the countdown stands still, and while it is null
 * touches do nothing.
 */
#include "apps/kit-showcase/CubesShowcase.h"

#include "framework/core/Rand.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"

#include <fmt/format.h>

namespace showcase {

using eng::Vector2;
using eng::Vector3;

void ShowcaseCubeLauncher::Fields(eng::FieldVisitor& f) {
    f("hand", hand);
    f("status", status);
    f("reload", reload);
    f("maxLevel", maxLevel);
}

void ShowcaseCubeLauncher::Inject(eng::Injector& in) {
    in(touchManager);
    in(cubeManager);
    in(sceneState);
}

void ShowcaseCubeLauncher::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnTouchBegin>(touchManager->OnTouchBegin());
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
    Observe<Groundwork::IOnCubeStopFar>(cubeManager->OnCubeStopFar());
}

void ShowcaseCubeLauncher::Start() { Reload(); }

void ShowcaseCubeLauncher::Reload() {
    eng::Transform* h = hand.get();
    if (!h) return;
    // With maxLevel 3 the call is Int(1, 4), the upper bound being exclusive, which gives levels 1
    // to 3.
    held = cubeManager->Creat(Groundwork::Rand::Int(1, maxLevel + 1));
    // When no cube comes, `held` stays null and `wait` stays at or below zero, so the next update
    // tries again.
    if (!held) return;
    held->InHold(h);
    held->ShowSize(0.25f);
}

void ShowcaseCubeLauncher::Do(Vector2 screenPoint, bool isUI) {
    eng::Transform* h = hand.get();
    eng::Camera* camera = eng::Camera::main();
    if (isUI || !held || !h || !camera) return;
    // Aim at the touched point of the field's plane at the hand's height.
    const eng::Ray ray = camera->ScreenPointToRay(screenPoint);
    // A level or rising ray is dropped, which also keeps the divisor below away from zero.
    if (ray.direction.y > -1e-4f) return;
    // With the camera at y 10, the hand at 1 and a direction y of -0.6, this is (1 - 10) / -0.6 =
    // 15.
    const float along = (h->position().y - ray.origin.y) / ray.direction.y;
    Vector3 at = ray.origin + ray.direction * along;
    // Removes any rounding error in the height, so LookAt turns the hand without tilting it.
    at.y = h->position().y;
    // A point within 0.1 units of the hand gives no usable direction, and one beside or behind it
    // in z is refused.
    if ((at - h->position()).sqrMagnitude() < 0.01f || at.z <= h->position().z) return;
    h->LookAt(at);
    const int level = held->levelCube;
    held->GoForward();
    held = nullptr;
    wait = reload;
    ++shots;
    const std::string line = fmt::format("shot {}: a level {} cube towards ({:.1f}, {:.1f})", shots, level, at.x, at.z);
    eng::Log::Info("cubes: " + line);
    if (status) status->SetText(line);
}

void ShowcaseCubeLauncher::Do(float timeDelta) {
    if (held) return;
    wait -= timeDelta;
    if (wait <= 0) Reload();
}

void ShowcaseCubeLauncher::Do() {
    ++farStops;
    eng::Log::Info(fmt::format("cubes: a cube came to rest far out ({} so far)", farStops));
}

void ShowcaseCubeSeed::Start() {
    if (Groundwork::AbstractCube* c = cubeManager->Creat(level)) c->transform().SetPosition(transform().position());
}

void ShowcaseFigurCount::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnChangeCountFigur>(figurManager->OnChangeCountFigur());
    Observe<Groundwork::IOnAllFigursDie>(figurManager->OnAllFigursDie());
}

// Reads the count once directly, so the label is filled before any change event arrives.
void ShowcaseFigurCount::Start() { Do(figurManager->GetCountFigur()); }

void ShowcaseFigurCount::Do(int32_t CountFigur) {
    eng::Log::Info(fmt::format("cubes: {} figures left", CountFigur));
    if (label) label->SetText(fmt::format("FIGURES LEFT: {}", CountFigur));
}

void ShowcaseFigurCount::Do() {
    eng::Log::Info("cubes: every figure is down");
    if (label) label->SetText("ALL FIGURES DOWN!");
}

void RegisterCubesShowcase(eng::ComponentRegistry& registry) {
    registry.Register<ShowcaseCubeLauncher>("ShowcaseCubeLauncher");
    registry.Register<ShowcaseCubeSeed>("ShowcaseCubeSeed");
    registry.Register<ShowcaseFigurCount>("ShowcaseFigurCount");
}

} // namespace showcase
