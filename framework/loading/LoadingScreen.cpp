#include "framework/loading/LoadingScreen.h"

#include "platform/io/Fields.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void LoadingScreen::Fields(eng::FieldVisitor& f) {
    f("image", image);
    f("content", content);
    f("progressBar", progressBar);
}

void LoadingScreen::Inject(eng::Injector& in) { in(manager); }

void LoadingScreen::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnBeginSceneLoad>(manager->OnBeginSceneLoad());
    Observe<IOnEndSceneLoad>(manager->OnEndSceneLoad());
    Observe<IOnSceneLoadProgress>(manager->OnSceneLoadProgress());
    Sync();
}

eng::Task LoadingScreen::Handle(Event<IOnBeginSceneLoad>) {
    covering_ = true;
    SetProgress(0);
    // A load asked for before the first frame (the game's start) shows the cover at once rather
    // than fading it in over a blank screen.
    if (!drawn_ && image) {
        eng::Color c = image->color();
        c.a = 1;
        image->SetColor(c);
    }
    Sync();
    return Fade(1.0f);
}

eng::Task LoadingScreen::Handle(Event<IOnEndSceneLoad>) {
    SetProgress(1);
    covering_ = false;
    return Fade(0.0f);
}

void LoadingScreen::LateUpdate() {
    // The last hook before the frame is drawn.
    drawn_ = true;
    Sync();
}

void LoadingScreen::Sync() {
    if (!image) return;
    const float alpha = image->color().a;
    image->SetRaycastTarget(covering_ || alpha > 0);
    if (content) {
        content->SetAlpha(alpha);
        content->SetBlocksRaycasts(false);
    }
}

void LoadingScreen::SetProgress(float progress) {
    if (progressBar) progressBar->SetFillAmount(progress);
}

eng::Task LoadingScreen::Fade(float alpha) {
    eng::TaskSource done;
    if (!image) {
        done.SetResult();
        return done.GetTask();
    }
    // One fade at a time on the image; the one cut short completes its task through OnKill.
    eng::DOKill(image);
    // Unscaled time: a load must also finish while the game is paused (time scale 0).
    // OnKill also fires on completion, so the loader never waits for a fade that was cut short.
    eng::DOFade(image, alpha, kFadeSeconds).SetUpdate(true).OnKill([done]() mutable { done.SetResult(); });
    return done.GetTask();
}

} // namespace Groundwork
