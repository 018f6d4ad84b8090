#pragma once
// Fades a full-screen image in before a scene switch and out after it, one second each way of
// unscaled time.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/Observes.h"
#include "framework/loading/SceneManager.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"

namespace Groundwork {

class LoadingScreen : public AbstractBehaviour, public Observes<IOnBeginSceneLoad>, public Observes<IOnEndSceneLoad> {
public:
    static constexpr float kFadeSeconds = 1.0f;

    eng::Ref<eng::Image> image;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;

    eng::Task Handle(Event<IOnBeginSceneLoad>) override { return Fade(1.0f); }
    eng::Task Handle(Event<IOnEndSceneLoad>) override { return Fade(0.0f); }

private:
    // Tweens the image's alpha on unscaled time, killing its running fade, and completes the task
    // when the tween ends (or is killed).
    eng::Task Fade(float alpha);

    ISceneManager* manager = nullptr;
};

} // namespace Groundwork
