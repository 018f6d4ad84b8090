#pragma once
// Classifies every subject against the blob's size (too small, edible, too big) and lights the
// edible ones in a window around the blob. Four indices only ever advance, so over a level each
// subject is passed at most once by each walk.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/math/Color.h"
#include "platform/scene/Ref.h"
#include "game/level/Subject.h"
#include "platform/tween/Tween.h"

#include <vector>

namespace eng {
class Renderer;
}

namespace Runner {

class GameManager;

class SubjectManager : public Groundwork::AbstractService<SubjectManager>, public Groundwork::IOnUpdate {
public:
    // Frames between two window checks that no size change forced.
    static constexpr int kLightPeriod = 20;
    // Window from kBehind x size behind the blob to the first subject kAhead x size ahead.
    static constexpr float kBehind = 5;
    static constexpr float kAhead = 30;

    Groundwork::ISceneState* sceneState = nullptr;
    GameManager* gameManager = nullptr;
    // Every registered subject; sorted by scaleSize at start.
    std::vector<eng::Ref<Subject>> subjectS;
    // The same subjects, sorted by world z at start.
    std::vector<eng::Ref<Subject>> subjectS_distance;
    // Per entry of subjectS_distance: a highlight was requested for it.
    std::vector<bool> subjectS_isEffect;
    // Subjects known at start; later registrations lie beyond and are never classified.
    int countSubjectS = 0;
    float cash_sizePlayer = 0;
    // subjectS: first subject that is not too small / first subject that is too big.
    int OBHOD_left = 0;
    int OBHOD_right = 0;
    // subjectS_distance: first subject not yet left behind / end of the window ahead.
    int OBHOD_distance_left = 0;
    int OBHOD_distance_right = 0;
    int i_light = 0;

    // From each kind's creation step, before any start step.
    void Reg_Subject(Subject* subject);
    // Deleted: takes part in nothing any more, ring off.
    void Remove_Subject(Subject* subject);

    // Initial classification against cash_sizePlayer.
    void OBHOD_subjectS_first();
    // Turns the tint of r's own material to c over sec seconds of game time on the default
    // ease, starting from the colour it has at the fade's first step: in the tween step of the
    // frame it was asked in. A fade ends early once r is gone; where two run on one material, the
    // later one writes last.
    void FadeTint(const eng::Ref<eng::Renderer>& r, const eng::Color& c, float sec);

    // Reclassification after a size change; bounds only move up.
    void OBHOD_subjectS();
    // The highlight window; runs every kLightPeriod-th call, or at once when isMastCheck.
    void Check_na_light(bool isMastCheck);

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void Do(float timeDelta) override;

private:
    friend class Subject;
    float PlayerSize() const;
    float PlayerZ() const;
    // The window loop's step for one entry of subjectS_distance: notes the entry's subject in
    // shows when its ring is to be shown, in batch when hidden.
    void LightOrNot(int k);
    // From a subject whose edibility changed, or that is going away: the window loop looks at it
    // again. Entries it has looked at before and that nothing changed since need no second look.
    void SubjectChanged(int distanceIndex);

    // One past the last entry of subjectS_distance the window loop has looked at.
    int examinedEnd = 0;
    // Entries looked at before whose subject changed since the last window check; each once.
    std::vector<int> changedS;
    std::vector<bool> isChanged;
    // The subjects one walk changes, gathered before any is changed: a change touches the
    // subject, its object, its renderer or its transform, each elsewhere in memory, and asking
    // for all of them at once costs about what waiting for one subject's costs.
    std::vector<Subject*> batch;
    // The subjects the window check lights, apart from those it darkens (in batch).
    std::vector<Subject*> shows;
    // Rings the window check took off subjects: each goes straight to a subject the same check
    // lights, rather than back to the pool and out again; the ones left over go back at its end.
    std::vector<Subject::HeldRing> spare;
    // Takes s's ring into spare, or sends it back at once where it cannot move.
    void Release(Subject* s);

    // Running colour fades, oldest first, all stepped by one tween: asking for one only notes it.
    struct Fade {
        eng::Ref<eng::Renderer> renderer;
        eng::Color from, to;
        float seconds = 0;
        float elapsed = 0;
        bool started = false;
    };
    std::vector<Fade> fades;
    eng::Tween fader;
    void StepFades();
};

} // namespace Runner
