#include "game/level/SubjectManager.h"

#include "framework/pools/EffectKinds.h"
#include "game/flow/GameManager.h"
#include "game/level/Subject.h"
#include "game/player/PL_Main.h"
#include "platform/math/Mathf.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/tween/Shortcuts.h"

#include <algorithm>

namespace Runner {

namespace {
// A subject that is gone (deleted, or its object destroyed) takes part in no walk.
Subject* Live(const eng::Ref<Subject>& ref) {
    Subject* s = ref.get();
    return s && !s->isDel ? s : nullptr;
}

// Asks for every cache line of *p without waiting for any.
template <class T>
void Prefetch(const T* p) {
    constexpr uintptr_t kLine = 64;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + sizeof(T);
    for (uintptr_t a = begin; a < end; a += kLine) __builtin_prefetch(reinterpret_cast<const void*>(a));
}

// Subjects are changed a few at a time, with what the few read asked for just before. Asked for
// all at once, the first ones' lines would have been pushed out again by the time their turn came.
constexpr size_t kFew = 8;

// What a colour change reads and writes: first the subjects, then (once their pointers have come
// in) their objects and renderers.
void WarmColours(Subject* const* first, size_t count) {
    for (size_t i = 0; i < count; ++i) Prefetch(first[i]);
    for (size_t i = 0; i < count; ++i) {
        const Subject* s = first[i];
        Prefetch(&s->gameObject());
        if (const eng::Renderer* r = s->_renderer.get()) Prefetch(r);
    }
}

// What showing or hiding a ring reads: the subject's object and transform, where the ring will
// hang (the transform's list of children), and for a shown ring its own object and transform.
// Each pass reads only pointers that the pass before it asked for.
void WarmRings(Subject* const* first, size_t count) {
    const Groundwork::Effect_CanEat* rings[kFew];
    const eng::Transform* transforms[kFew];
    for (size_t i = 0; i < count; ++i) Prefetch(first[i]);
    for (size_t i = 0; i < count; ++i) {
        const Subject* s = first[i];
        Prefetch(&s->gameObject());
        rings[i] = s->effect_CanEat.get();
        if (rings[i]) Prefetch(rings[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        transforms[i] = &first[i]->transform();
        Prefetch(transforms[i]);
        if (rings[i]) Prefetch(&rings[i]->gameObject());
    }
    for (size_t i = 0; i < count; ++i) {
        __builtin_prefetch(transforms[i]->children().data());
        if (rings[i]) {
            Prefetch(&rings[i]->transform());
            __builtin_prefetch(rings[i]->gameObject().components().data());
        }
    }
    // A shown ring is switched off when hidden: each of its components is told.
    for (size_t i = 0; i < count; ++i)
        if (rings[i])
            for (const auto& c : rings[i]->gameObject().components()) __builtin_prefetch(c.get());
}

// Runs change(subject, index) on every subject of batch in order, a few at a time, each few
// warmed first.
template <class Change>
void InFews(const std::vector<Subject*>& batch, void (*warm)(Subject* const*, size_t), Change change) {
    for (size_t b = 0; b < batch.size(); b += kFew) {
        const size_t count = std::min(kFew, batch.size() - b);
        warm(&batch[b], count);
        for (size_t i = b; i < b + count; ++i) change(batch[i], i);
    }
}

} // namespace

void SubjectManager::Inject(eng::Injector& in) {
    in(sceneState);
    in(gameManager);
}

void SubjectManager::OnEnable() {
    AbstractService::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void SubjectManager::Reg_Subject(Subject* subject) {
    if (!subject) return;
    subject->manager = this;
    subjectS.emplace_back(subject);
    subjectS_distance.emplace_back(subject);
}

void SubjectManager::Remove_Subject(Subject* subject) {
    if (!subject) return;
    subject->isDel = true;
    subject->isMeCanEat = false;
    subject->Off_LightCanEat();
    subject->Changed();
}

void SubjectManager::SubjectChanged(int k) {
    // Entries not yet looked at get their first look anyway.
    if (k < 0 || k >= examinedEnd || isChanged[static_cast<size_t>(k)]) return;
    isChanged[static_cast<size_t>(k)] = true;
    changedS.push_back(k);
}

float SubjectManager::PlayerSize() const {
    const PL_Main* p = gameManager ? gameManager->pl_Main.get() : nullptr;
    return p ? p->sizePlayer : cash_sizePlayer;
}

float SubjectManager::PlayerZ() const {
    const PL_Main* p = gameManager ? gameManager->pl_Main.get() : nullptr;
    return p ? p->transform().position().z : 0.0f;
}

void SubjectManager::Start() {
    // Subjects destroyed before the start have nothing left to sort by.
    auto gone = [](const eng::Ref<Subject>& r) { return r.get() == nullptr; };
    std::erase_if(subjectS, gone);
    std::erase_if(subjectS_distance, gone);
    std::stable_sort(subjectS.begin(), subjectS.end(),
                     [](const eng::Ref<Subject>& a, const eng::Ref<Subject>& b) { return a->scaleSize < b->scaleSize; });
    std::stable_sort(subjectS_distance.begin(), subjectS_distance.end(),
                     [](const eng::Ref<Subject>& a, const eng::Ref<Subject>& b) {
                         return a->transform().position().z < b->transform().position().z;
                     });
    cash_sizePlayer = PlayerSize();
    countSubjectS = static_cast<int>(subjectS.size());
    for (int k = 0; k < countSubjectS; ++k) subjectS_distance[static_cast<size_t>(k)]->distanceIndex = k;
    // Room for every subject once, so that noting changes never allocates in play.
    changedS.reserve(static_cast<size_t>(countSubjectS));
    isChanged.assign(static_cast<size_t>(countSubjectS), false);
    batch.reserve(static_cast<size_t>(countSubjectS));
    shows.reserve(static_cast<size_t>(countSubjectS));
    spare.reserve(static_cast<size_t>(countSubjectS));
    fades.reserve(static_cast<size_t>(countSubjectS));
    OBHOD_subjectS_first();
    subjectS_isEffect.assign(static_cast<size_t>(countSubjectS), false);
    Check_na_light(true);
}

void SubjectManager::FadeTint(const eng::Ref<eng::Renderer>& r, const eng::Color& c, float sec) {
    fades.push_back({r, {}, c, sec, 0, false});
    // The stepper runs for as long as the service lives; it is looked for only when fades start
    // again after none.
    if (fades.size() > 1 || fader.IsActive()) return;
    // Steps with the tweens, in game time, every frame for as long as the service lives.
    fader = eng::Tweens::To<float>([] { return 0.0f; }, [this](const float&) { StepFades(); }, 1.0f, 1.0f);
    // Targeted at the service, so that it goes with it.
    fader.SetLoops(-1).SetTarget(static_cast<const eng::Object*>(this));
}

void SubjectManager::StepFades() {
    if (fades.empty()) return;
    // The step a tween of the colour would take: the same time, ease and end.
    const float dt = scene().world().time().deltaTime;
    constexpr float kReached = 1e-5f;
    size_t kept = 0;
    for (size_t i = 0; i < fades.size(); ++i) {
        Fade& f = fades[i];
        eng::Renderer* r = f.renderer.get();
        if (!r) continue;
        eng::Material* m = r->material();
        if (!f.started) {
            f.from = m->GetColor(kSpecColor);
            f.started = true;
        }
        f.elapsed += dt;
        const bool done = f.elapsed >= f.seconds - kReached;
        const float t = done || f.seconds <= 0 ? 1.0f : eng::Mathf::Clamp01(f.elapsed / f.seconds);
        const float e = eng::EaseValue(eng::kDefaultEase, t);
        m->SetColor(kSpecColor, eng::Color(f.from.r + (f.to.r - f.from.r) * e, f.from.g + (f.to.g - f.from.g) * e,
                                           f.from.b + (f.to.b - f.from.b) * e, f.from.a + (f.to.a - f.from.a) * e));
        if (!done) {
            if (kept != i) fades[kept] = std::move(f);
            ++kept;
        }
    }
    fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(kept), fades.end());
}

void SubjectManager::OBHOD_subjectS_first() {
    const float S = cash_sizePlayer;
    const int n = countSubjectS;
    int i = 0;
    for (; i < n; ++i) {
        Subject* s = subjectS[static_cast<size_t>(i)].get();
        if (!s) continue;
        if (s->scaleSize >= S / 5) break;
        s->Color_OFF(0, true);
    }
    // Past the end every subject is too small; the bound stands there, so no later walk passes
    // them again.
    OBHOD_left = i;

    for (int k = n - 1; k >= 0; --k) {
        Subject* s = subjectS[static_cast<size_t>(k)].get();
        if (!s) continue;
        if (s->scaleSize <= S * 0.5f) {
            OBHOD_right = k + 1;
            break;
        }
        s->Color_OFF(0, false);
    }

    const float far = PlayerZ() + kAhead * S;
    for (int k = 0; k < n; ++k) {
        Subject* s = subjectS_distance[static_cast<size_t>(k)].get();
        if (s && s->transform().position().z > far) {
            OBHOD_distance_right = k;
            break;
        }
    }
}

void SubjectManager::OBHOD_subjectS() {
    const float S = cash_sizePlayer;
    const int n = countSubjectS;
    // Both walks find their subjects first and change them after: a change reads nothing that
    // decides a walk, and calls nothing back.
    batch.clear();
    int i = OBHOD_left;
    for (; i < n; ++i) {
        Subject* s = Live(subjectS[static_cast<size_t>(i)]);
        if (!s) continue;
        if (s->scaleSize >= S / 5) break;
        batch.push_back(s);
    }
    OBHOD_left = i;
    const size_t tooSmall = batch.size();

    // A jump in size can take subjects from too big straight to too small; the walk above has
    // already classed those, so this one starts at the lower bound at the earliest.
    i = std::max(OBHOD_right, OBHOD_left);
    for (; i < n; ++i) {
        Subject* s = Live(subjectS[static_cast<size_t>(i)]);
        if (!s) continue;
        if (s->scaleSize > S * 0.5f) break;
        batch.push_back(s);
    }
    OBHOD_right = i;

    InFews(batch, WarmColours, [tooSmall](Subject* s, size_t k) {
        if (k < tooSmall)
            s->Color_OFF(1, true);
        else
            s->Color_ON(1);
    });
    batch.clear();

    Check_na_light(true);
}

void SubjectManager::Check_na_light(bool isMastCheck) {
    ++i_light;
    if (i_light < kLightPeriod && !isMastCheck) return;
    i_light = 0;

    const int n = countSubjectS;
    if (n == 0) return;
    const float z = PlayerZ();
    const float S = cash_sizePlayer;

    // Subjects left behind lose their rings; they are found first and changed after, as in the
    // reclassification, and only those with a ring out are touched again.
    const float back = z - kBehind * S;
    batch.clear();
    int i = OBHOD_distance_left;
    for (; i < n; ++i) {
        Subject* s = Live(subjectS_distance[static_cast<size_t>(i)]);
        if (!s) continue;
        if (s->transform().position().z >= back) break;
        if (s->isLightCanEat) batch.push_back(s);
    }
    // Once every subject is behind, the window stays empty instead of lighting old ones again.
    OBHOD_distance_left = i;
    InFews(batch, WarmRings, [this](Subject* s, size_t) { Release(s); });
    batch.clear();

    const float far = z + kAhead * S;
    for (int k = OBHOD_distance_right; k < n; ++k) {
        Subject* s = Live(subjectS_distance[static_cast<size_t>(k)]);
        if (!s) continue;
        if (s->transform().position().z >= far) {
            OBHOD_distance_right = k;
            break;
        }
    }

    // Every entry from the left index to the last one is brought in line with its subject. Both
    // ends only move up, so an entry already looked at was in the window at the last check and
    // left in line then; it needs another look only if its subject changed since. In index order:
    // first those, then the entries the window reaches for the first time.
    // Deciding an entry reads nothing that showing or hiding another one changes, so the entries
    // are all decided first and the rings shown and hidden after, in the same order.
    const int first = OBHOD_distance_left;
    const int last = std::min(OBHOD_distance_right, n - 1);
    const int seenEnd = examinedEnd;
    if (!changedS.empty()) {
        std::sort(changedS.begin(), changedS.end());
        for (size_t i = 0; i < changedS.size(); ++i) {
            const int k = changedS[i];
            isChanged[static_cast<size_t>(k)] = false;
            if (k >= first && k <= last) LightOrNot(k);
        }
        changedS.clear();
    }
    for (int k = std::max(first, seenEnd); k <= last; ++k) LightOrNot(k);
    examinedEnd = std::max(seenEnd, last + 1);
    // Rings taken off first, so that every one can go to a subject lit after.
    InFews(batch, WarmRings, [this](Subject* s, size_t) { Release(s); });
    batch.clear();
    InFews(shows, WarmRings, [this](Subject* s, size_t) {
        if (s->isLightCanEat) return;
        if (spare.empty()) {
            s->Go_LightCanEat();
            return;
        }
        s->HangRing(spare.back(), true);
        spare.pop_back();
    });
    shows.clear();
    for (const Subject::HeldRing& held : spare) Subject::ReturnRing(held);
    spare.clear();
}

void SubjectManager::Release(Subject* s) {
    const Subject::HeldRing held = s->TakeRing();
    if (!held.ring) return;
    // Nothing moves out of a subtree that is being destroyed.
    if (held.ring->gameObject().destroying() || s->gameObject().destroying()) {
        Subject::ReturnRing(held);
        return;
    }
    spare.push_back(held);
}

void SubjectManager::LightOrNot(int k) {
    const auto idx = static_cast<size_t>(k);
    Subject* s = subjectS_distance[idx].get();
    const bool edible = s && s->isMeCanEat;
    if (edible && !subjectS_isEffect[idx]) {
        subjectS_isEffect[idx] = true;
        shows.push_back(s);
    } else if (!edible && subjectS_isEffect[idx]) {
        subjectS_isEffect[idx] = false;
        if (s) batch.push_back(s);
    }
}

void SubjectManager::Do(float) {
    if (!gameManager || !gameManager->isStatusGame_Game) return;
    const float S = PlayerSize();
    if (S != cash_sizePlayer) {
        cash_sizePlayer = S;
        OBHOD_subjectS();
    }
    Check_na_light(false);
}

} // namespace Runner
