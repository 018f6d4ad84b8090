#pragma once
// Fades a full-screen image in before a scene switch and out after it, one second each way
// of unscaled time.
// While the cover shows (fading in, opaque, fading out) it takes every pointer hit, so nothing
// behind it can be clicked; once it is clear it lets every hit through. Optional content (a
// title, a progress bar) fades with it, and the bar follows the load's progress.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/Observes.h"
#include "framework/loading/SceneManager.h"
#include "platform/scene/Ref.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace Groundwork {

class LoadingScreen : public AbstractBehaviour,
                      public Observes<IOnBeginSceneLoad>,
                      public Observes<IOnSceneLoadProgress>,
                      public Observes<IOnEndSceneLoad> {
public:
    static constexpr float kFadeSeconds = 1.0f;

    eng::Ref<eng::Image> image;
    // Shown over the image with the image's alpha; never takes pointer hits itself.
    eng::Ref<eng::CanvasGroup> content;
    // A filled image whose fill is the load's progress.
    eng::Ref<eng::Image> progressBar;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void LateUpdate() override;

    eng::Task Handle(Event<IOnBeginSceneLoad>) override;
    void Handle(Event<IOnSceneLoadProgress>, float progress) override { SetProgress(progress); }
    eng::Task Handle(Event<IOnEndSceneLoad>) override;

private:
    // Tweens the image's alpha on unscaled time, killing its running fade, and completes the task
    // when the tween ends (or is killed).
    eng::Task Fade(float alpha);
    // The content and the image's pointer blocking follow the image's alpha.
    void Sync();
    void SetProgress(float progress);

    ISceneManager* manager = nullptr;
    // From a begin until its end: the cover is on its way in or up.
    bool covering_ = false;
    // A frame has been drawn since this screen started; before that there is nothing to fade from.
    bool drawn_ = false;
};

} // namespace Groundwork
