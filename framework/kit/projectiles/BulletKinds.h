#pragma once
// The five bullet kinds. Each reacts to a target's answer in its own way: the grenade explodes at
// anything, the colour bullets fade to white at walls and explode at enemies, the arrow sticks.
#include "framework/kit/projectiles/IBulletManager.h"
#include "platform/math/Color.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

#include <array>
#include <functional>
#include <vector>

namespace eng {
class Collider;
class GameObject;
class ParticleSystem;
class Renderer;
struct Collision;
} // namespace eng

namespace Groundwork {

// The materials of some renderers, each with the colour it had when it was remembered, and their
// fade to white.
class MaterialFade {
public:
    // Remembers every material of every renderer (each renderer's own copies); missing ones are skipped.
    void Remember(const std::vector<eng::Ref<eng::Renderer>>& renderers);
    // Tweens every remembered material to white over duration; onComplete runs when the first of
    // them completes (nothing when there are none).
    void ToWhite(float duration, std::function<void()> onComplete = nullptr);
    // Kills the fades and puts the remembered colours back.
    void Restore();
    // The remembered colours, in renderer and material order.
    std::vector<eng::Color> colorDefaunt() const;
    int count() const { return static_cast<int>(entries.size()); }

private:
    struct Entry {
        eng::Ref<eng::Renderer> renderer;
        int index = 0;
        eng::Color color;
    };
    std::vector<Entry> entries;
};

// Explodes at whatever it hits, once; its blast tells every target within RADIUS_VZRIVA.
class Bullet_granatomet : public AbstractBullet {
public:
    static constexpr int kMaxBlastHits = 10;
    float RADIUS_VZRIVA = 0.5f;
    // Reused by every blast, so gathering allocates nothing.
    std::array<eng::RaycastHit, kMaxBlastHits> resultsTargetS;

    void Fields(eng::FieldVisitor& f) override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    bool Order(WhereTargetBullet whereTargetBullet) override;

protected:
    bool FacesAim() const override { return true; }

private:
    // The collided object, then the other objects in the blast.
    std::array<eng::GameObject*, kMaxBlastHits + 1> targetS{};
};

// Fades to white at walls and at what it may not harm, explodes at enemies. Every renderer in the
// bullet and its children fades.
class Bullet_moreMat : public AbstractBullet {
public:
    static constexpr float kFadeTime = 1.5f;
    // Found on creation.
    std::vector<eng::Ref<eng::Renderer>> _rendererS;
    // The colour of each of their materials at creation.
    MaterialFade colorDefaunt;
    bool isProcesSetColor = false;
    eng::Sequence mySequence;

    void Awake() override;
    void OnDestroy() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    bool Order(WhereTargetBullet whereTargetBullet) override;

protected:
    // Fade: once at a time; the bullet is inert once it is over.
    virtual void SetColor();
    void Restore() override;
};

// A colour bullet that spins and sparks: its renderers are chosen in the scene, and its particle
// systems stop when it fades.
class Bullet_moreMat_iskra : public Bullet_moreMat {
public:
    static constexpr float kSpin = 20;
    // Found on creation; its _rendererS are scene-configured instead.
    std::vector<eng::Ref<eng::ParticleSystem>> _particleSystem;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;

protected:
    void Launched() override;
    void SetColor() override;
    void Restore() override;
};

// A colour bullet of one renderer and one material; its fade ends when the colour tween does.
class Bullet_oneMat : public AbstractBullet {
public:
    static constexpr float kFadeTime = 1.5f;
    eng::Ref<eng::Renderer> _renderer;
    eng::Color colorDefaunt;
    bool isProcesSetColor = false;

    void Awake() override;
    void OnDestroy() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    bool Order(WhereTargetBullet whereTargetBullet) override;

protected:
    void SetColor();
    void Restore() override;

private:
    eng::Tween colorTween;
};

// An arrow: a trigger that sticks, kinematic, in what it hits, its mesh sunk a little forward.
// Gravity stays off; an arrow that reaches its aim point untouched flies on and no longer reacts.
class Bullet_strela : public AbstractBullet {
public:
    static constexpr float kFadeTime = 1.5f;
    // Where the arrow's hits are measured and its fire booms play. Scene-configured.
    eng::Ref<eng::Transform> pointFire;
    // Scene-configured; every material of it fades.
    eng::Ref<eng::Renderer> _renderer;
    MaterialFade colorDefaunt;
    bool isProcesSetColor = false;
    // Carries the arrow's mesh. Scene-configured.
    eng::Ref<eng::GameObject> GameObject_meshStrela;
    eng::Vector3 GameObject_localPosition_forvord{0, 0, 0.2f};
    eng::Sequence mySequence;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Collider& other) override;
    bool Order(WhereTargetBullet whereTargetBullet) override;
    eng::Vector3 GetPos() override;
    // The steering's end without a hit: flies on, no longer active.
    void EndVelocity() override { EndVelocity(false); }
    // Detaches, stops acting on hits, and sinks the mesh forward; kinematic when it stuck.
    void EndVelocity(bool _isKinematic);

protected:
    bool Steered() const override { return isNeedVelosity && isActiv; }
    bool FacesAim() const override { return true; }
    bool GravityOffAtLaunch() const override { return false; }
    void Restore() override;
    void ResetBody() override;

private:
    void SetColor();
    // A fire boom at pointFire; the arrow stays where it is.
    void BoomHere();
};

} // namespace Groundwork
