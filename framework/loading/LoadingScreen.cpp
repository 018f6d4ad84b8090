#include "framework/loading/LoadingScreen.h"

#include "platform/io/Fields.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void LoadingScreen::Fields(eng::FieldVisitor& f) { f("image", image); }

void LoadingScreen::Inject(eng::Injector& in) { in(manager); }

void LoadingScreen::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnBeginSceneLoad>(manager->OnBeginSceneLoad());
    Observe<IOnEndSceneLoad>(manager->OnEndSceneLoad());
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
