#include "game/level/Subject.h"

#include "framework/pools/EffectKinds.h"
#include "game/level/SubjectManager.h"
#include "game/player/PL_Main.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

#include <typeinfo>

namespace Runner {


void Subject::Fields(eng::FieldVisitor& f) {
    f("plusSize", plusSize);
    f("koff_width_LightCanEat", koff_width_LightCanEat);
    f("koff_pawerJump", koff_pawerJump);
}

void Subject::Inject(eng::Injector& in) {
    in(gameManager);
    in(effectManager);
}

void Subject::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<IOnGameLost>(gameManager->OnGameLost());
    Observe<IOnGameWin>(gameManager->OnGameWin());
}

void Subject::OnDestroy() {
    // The ring is a child of this subject while shown, so it has to be released before the subject
    // goes.
    Off_LightCanEat();
    Changed();
}

void Subject::Changed() {
    // The service is told by list index, not by pointer; the index is -1 when the subject has no
    // entry.
    if (SubjectManager* m = manager.get()) m->SubjectChanged(distanceIndex);
}

PL_Main* Subject::pl_Main() const { return gameManager ? gameManager->pl_Main.get() : nullptr; }

void Subject::CreatSubject(SubjectManager& subjectManager) {
    _renderer = GetComponentInChildren<eng::Renderer>();
    // The ring hangs under the subject while shown; its slot is made now rather than in play.
    transform().ReserveChildren(transform().childCount() + 1);
    subjectManager.Reg_Subject(this);
}

eng::MaterialPtr Subject::OwnMaterial() const {
    eng::Renderer* r = _renderer.get();
    return r ? r->instanceMaterial() : nullptr;
}

void Subject::Go_LightCanEat() {
    if (isLightCanEat) return;
    Groundwork::AbstractEffect* shown = effectManager->Show(Groundwork::TypeEffect::CanEat, transform().position());
    // The pool hands out rings of exactly this kind; the cast's walk of the class tree is left for
    // anything else it might have been set up with.
    Groundwork::Effect_CanEat* ring = nullptr;
    if (shown && typeid(*shown) == typeid(Groundwork::Effect_CanEat))
        ring = static_cast<Groundwork::Effect_CanEat*>(shown);
    else
        ring = dynamic_cast<Groundwork::Effect_CanEat*>(shown);
    if (!ring) {
        // A pool of the wrong kind: give the effect back rather than leave it out for good.
        if (shown) shown->Hide();
        return;
    }
    HangRing({ring, ring->transform().parent()}, false);
}

void Subject::HangRing(const HeldRing& held, bool handedOver) {
    Groundwork::Effect_CanEat* ring = held.ring;
    effect_CanEat = ring;
    const float size = koff_width_LightCanEat * scaleSize * 2.5f;
    if (handedOver)
        ring->Regrow(size);
    else
        ring->Go_NewScale(size);
    // The ring sits at the subject's origin and its scale starts at nothing, so its local values
    // under the subject are known: no need to work them out of the world pose through an inverse.
    // Its rotation is the spin's, which sets it in the subject's frame from the next step on.
    eng::Transform& t = ring->transform();
    ringHome = held.home;
    t.SetParent(&transform(), false);
    t.SetLocalPosition(eng::Vector3::zero());
    isLightCanEat = true;
}

Subject::HeldRing Subject::TakeRing() {
    if (!isLightCanEat) return {};
    isLightCanEat = false;
    HeldRing held{effect_CanEat.get(), ringHome.get()};
    effect_CanEat = nullptr;
    return held;
}

void Subject::ReturnRing(const HeldRing& held) {
    Groundwork::Effect_CanEat* ring = held.ring;
    if (!ring) return;
    // Back under the pool first, keeping its local values: a ring that waits in the pool is
    // switched off and placed afresh when shown, so its world pose need not be kept through an
    // inverse. Nothing moves out of a subtree that is being destroyed.
    eng::Transform& t = ring->transform();
    eng::Transform* home = held.home;
    if (home && t.parent() != home && !t.gameObject().destroying() && !home->gameObject().destroying())
        t.SetParent(home, false);
    ring->Hide();
}

void Subject::Off_LightCanEat() { ReturnRing(TakeRing()); }

void Subject::SetSpecColor(const eng::Color& c, float sec) {
    const PL_Main* player = pl_Main();
    if (player && player->isNotWhite_SET) return;
    eng::Renderer* r = _renderer.get();
    if (!r) return;
    if (sec == 0) {
        r->material()->SetColor(kSpecColor, c);
        return;
    }
    // The service steps every fade in one go, and the fade ends by itself once the subject is gone.
    // Its first step reads the material, as a tween's start would.
    if (SubjectManager* m = manager.get()) {
        m->FadeTint(_renderer, c, sec);
        return;
    }
    eng::Material* own = r->material();
    // Capturing only the handle keeps the callbacks in place: recolouring allocates nothing.
    const eng::Ref<eng::Renderer> ref = _renderer;
    eng::Tweens::To<eng::Color>(
        [ref]() -> eng::Color {
            eng::Renderer* p = ref.get();
            return p ? p->material()->GetColor(kSpecColor) : eng::Color{};
        },
        [ref](const eng::Color& v) {
            if (eng::Renderer* p = ref.get()) p->material()->SetColor(kSpecColor, v);
        },
        c, sec)
        .SetTarget(own)
        .SetLink([ref] { return ref.get() != nullptr; });
}

namespace {
// Made once: a tag set from its characters would be measured and copied into a new string first.
const std::string& TagString(int which) {
    static const std::string tags[] = {kTagSubject, kTagSubjectLeft, kTagSubjectRight};
    return tags[which];
}
} // namespace

void Subject::Color_OFF(float sec, bool isLeft) {
    if (isDel) return;
    if (isMeCanEat) {
        isMeCanEat = false;
        Changed();
    }
    if (isLeft) {
        gameObject().SetLayer(kLayerSubjectLeft);
        gameObject().SetTag(TagString(1));
        return;
    }
    gameObject().SetLayer(kLayerSubjectRight);
    gameObject().SetTag(TagString(2));
    SetSpecColor(colorOff, sec);
}

void Subject::Color_ON(float sec) {
    if (isDel) return;
    if (!isMeCanEat) {
        isMeCanEat = true;
        Changed();
    }
    SetSpecColor(colorOn, sec);
    gameObject().SetLayer(kLayerSubject);
    gameObject().SetTag(TagString(0));
}

void Subject::Do(int32_t) { Off_LightCanEat(); }

} // namespace Runner
