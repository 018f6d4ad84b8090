#include "framework/pools/EffectKinds.h"

#include "platform/render/Effects.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

namespace {
// Timers are targeted at the effect's transform, so they die with its object.
eng::Tween HideLater(AbstractEffect& effect, float seconds, bool realTime) {
    eng::Tween t = eng::Tweens::DelayedCall(
        seconds, [&effect] { effect.Hide(); }, realTime);
    t.SetTarget(&effect.transform());
    return t;
}
} // namespace

// ---- Effect_CanEat ----

void Effect_CanEat::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_CanEat::OnDespawned() { ReleasePool(); }

void Effect_CanEat::Show(eng::Vector3 pos) {
    // A growth left running by the previous use would otherwise show through.
    grownFor = -1;
    transform().SetPosition(pos);
    transform().SetLocalScale(eng::Vector3::zero());
}

void Effect_CanEat::Hide() {
    if (!isOut()) return;
    // The spin stops here and waits, paused, for the next use: building it again on every show
    // would cost a tween each time a ring comes and goes.
    spin_.Pause();
    Despawn();
}

void Effect_CanEat::Regrow(float scale) {
    eng::Transform& t = transform();
    growTo = scale;
    grownFor = 0;
    if (t.localScale() != eng::Vector3::zero()) t.SetLocalScale(eng::Vector3::zero());
}

void Effect_CanEat::Go_NewScale(float scale) {
    Regrow(scale);
    eng::Transform& t = transform();

    // One spin per ring: a second call, or a later use, plays the one there is. The growth rides
    // on it rather than on a tween of its own, so that a show starts no tween once the ring has
    // been out before.
    if (spin_.IsActive()) {
        spin_.Play();
        return;
    }
    lastYaw = 0;
    spin_ = eng::Tweens::To<float>([] { return 0.0f; }, [this](const float& yaw) { Turn(yaw); }, 360.0f,
                                   4 * speedTwist);
    spin_.SetEase(eng::Ease::Linear).SetLoops(-1).SetTarget(&t);
}

void Effect_CanEat::Turn(float yaw) {
    eng::Transform& t = transform();
    t.SetLocalRotation(eng::Quaternion::Euler(0, yaw, 0));
    if (grownFor >= 0) {
        // The yaw moves on at a steady rate and starts a new turn at 360.
        float turned = yaw - lastYaw;
        if (turned < 0) turned += 360;
        grownFor += turned * (4 * speedTwist / 360);
        // A tolerance far below a frame, so that a second of frames ends the growth on its last one
        // whatever the rounding of the yaw.
        constexpr float kDone = kGrowSeconds - 1e-3f;
        if (grownFor >= kDone) {
            t.SetLocalScale(eng::Vector3(growTo, growTo, growTo));
            grownFor = -1;
        } else {
            const float k = growTo * eng::EaseValue(eng::kDefaultEase, grownFor / kGrowSeconds);
            t.SetLocalScale(eng::Vector3(k, k, k));
        }
    }
    lastYaw = yaw;
}

// ---- Effect_magic ----

void Effect_magic::Awake() { _particleSystem = GetComponent<eng::ParticleSystem>(); }

void Effect_magic::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_magic::OnDespawned() {
    hideCall.Kill();
    // The next use starts without the particles of this one.
    if (_particleSystem) _particleSystem->Stop(true, eng::ParticleSystemStopBehavior::StopEmittingAndClear);
    ReleasePool();
}

void Effect_magic::Show(eng::Vector3 pos) { transform().SetPosition(pos); }

void Effect_magic::Hide() {
    if (!isOut()) return;
    hideCall.Kill();
    Despawn();
}

void Effect_magic::Go_NewScale(float scale) {
    transform().SetLocalScale(eng::Vector3(scale, scale, scale));
    if (_particleSystem) _particleSystem->Play();
    hideCall.Kill();
    hideCall = HideLater(*this, kLifeReal, true);
}

// ---- Effect_Pulj ----

void Effect_Pulj::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_Pulj::OnDespawned() {
    move.Kill();
    ReleasePool();
}

void Effect_Pulj::Show(eng::Vector3 pos) {
    eng::Transform& t = transform();
    t.SetPosition(pos);
    move.Kill();
    move = eng::DOMove(t, pos - eng::Vector3::forward() * kDistance, kDuration);
    move.SetEase(eng::Ease::Linear).OnComplete([this] { Hide(); });
}

void Effect_Pulj::Hide() {
    if (!isOut()) return;
    move.Kill();
    Despawn();
}

// ---- Effect_balloon ----

void Effect_balloon::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_balloon::OnDespawned() { ReleasePool(); }

void Effect_balloon::Show(eng::Vector3 pos) { transform().SetPosition(pos); }

void Effect_balloon::Hide() {
    if (isOut()) Despawn();
}

// ---- Effect_balloonUp ----

void Effect_balloonUp::Awake() { _renderer = GetComponentInChildren<eng::Renderer>(); }

void Effect_balloonUp::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_balloonUp::OnDespawned() { ReleasePool(); }

void Effect_balloonUp::Show(eng::Vector3 pos) {
    eng::Transform& t = transform();
    t.SetPosition(pos);
    eng::DOMoveY(t, kTopY, kDuration);
    HideLater(*this, kDuration, false);
}

void Effect_balloonUp::Hide() {
    if (!isOut()) return;
    eng::DOKill(transform());
    Despawn();
}

void Effect_balloonUp::SetMat(eng::MaterialPtr material) {
    if (_renderer) _renderer->SetMaterial(std::move(material));
}

// ---- Effect_std ----

void Effect_std::OnSpawned(eng::IMemoryPool* from) { TakePool(from); }

void Effect_std::OnDespawned() {
    hideCall.Kill();
    ReleasePool();
}

void Effect_std::Show(eng::Vector3 pos) {
    transform().SetPosition(pos);
    hideCall.Kill();
    hideCall = HideLater(*this, kLife, false);
}

void Effect_std::Hide() {
    if (!isOut()) return;
    hideCall.Kill();
    Despawn();
}

} // namespace Groundwork
