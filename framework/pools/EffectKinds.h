#pragma once
// The effect kinds. Every kind places its object at the given world position in Show and returns to
// its pool only from Hide; the timed kinds stop their own timers there, so a timer left over from
// one use never hides the next one.
#include "framework/pools/AbstractEffect.h"
#include "platform/render/Material.h"
#include "platform/tween/Tween.h"

namespace eng {
class ParticleSystem;
class Renderer;
} // namespace eng

namespace Groundwork {

// The spinning highlight ring under an edible subject. It stays out until its owner hides it.
class Effect_CanEat : public AbstractEffect {
public:
    // Seconds per quarter turn.
    const float speedTwist = 0.7f;
    // Seconds from nothing to full size.
    static constexpr float kGrowSeconds = 1;

    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    // Places the ring at pos, shrunk to nothing until Go_NewScale grows it.
    void Show(eng::Vector3 pos) override;
    // Stops (pauses) the spin and returns.
    void Hide() override;

    // Grows from nothing to scale over kGrowSeconds (the default ease) and spins about the vertical
    // axis forever, a quarter turn per speedTwist. The spin is built once and resumed on later uses.
    void Go_NewScale(float scale);
    // For a ring that is out and spinning, handed from one owner to the next: grows afresh from
    // nothing to scale, and the spin goes on as it is.
    void Regrow(float scale);

    // The spin: one float tween of the yaw, 0 to 360 degrees per loop, that also grows the ring.
    const eng::Tween& spin() const { return spin_; }

private:
    // The spin's step: sets the yaw and, while growing, the scale for the time the yaw moved on.
    void Turn(float yaw);

    eng::Tween spin_;
    float growTo = 0;
    // Seconds grown so far; below 0 when not growing.
    float grownFor = -1;
    float lastYaw = 0;
};

// A particle burst that returns 3 s of real time after it starts, even while the game is paused.
class Effect_magic : public AbstractEffect {
public:
    static constexpr float kLifeReal = 3;
    eng::ParticleSystem* _particleSystem = nullptr;

    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Show(eng::Vector3 pos) override;
    void Hide() override;

    // Sets the scale, plays the particles and schedules the return.
    void Go_NewScale(float scale);

private:
    eng::Tween hideCall;
};

// Flies 200 units backwards (against world forward) over 5 s, then returns.
class Effect_Pulj : public AbstractEffect {
public:
    static constexpr float kDistance = 200;
    static constexpr float kDuration = 5;

    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Show(eng::Vector3 pos) override;
    void Hide() override;

private:
    eng::Tween move;
};

// Stays where it was shown until something hides it.
class Effect_balloon : public AbstractEffect {
public:
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Show(eng::Vector3 pos) override;
    void Hide() override;
};

// Rises to world height 10 over 2 s and returns after 2 s of game time.
class Effect_balloonUp : public AbstractEffect {
public:
    static constexpr float kTopY = 10;
    static constexpr float kDuration = 2;
    eng::Renderer* _renderer = nullptr;

    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Show(eng::Vector3 pos) override;
    // Kills every tween of its transform, then returns.
    void Hide() override;

    // Gives the balloon's renderer this material.
    void SetMat(eng::MaterialPtr material);
};

// A plain effect that returns after 10 s of game time.
class Effect_std : public AbstractEffect {
public:
    static constexpr float kLife = 10;

    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Show(eng::Vector3 pos) override;
    void Hide() override;

private:
    eng::Tween hideCall;
};

} // namespace Groundwork
