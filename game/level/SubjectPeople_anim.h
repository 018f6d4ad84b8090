#pragma once
// A person's animation: a standing person picks one of ten idle motions every two seconds of game
// time, a walker or runner plays its gait (and starts at a random point of its path). The idle
// sequence stops when the person is eaten or the game is won or lost.
#include "framework/core/AbstractBehaviour.h"
#include "game/flow/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/io/Fields.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

#include <cstdint>

namespace Runner {

class SubjectPeople_anim : public Groundwork::AbstractBehaviour, public IOnGameLost, public IOnGameWin {
public:
    enum class WhatDo : int32_t { stand = 0, walk = 1, run = 2 };

    // The animator parameters, identified once for the class.
    static constexpr int Static_b = eng::Animator::StringToHash("Static_b");
    static constexpr int Animation_int = eng::Animator::StringToHash("Animation_int");
    static constexpr int Speed_f = eng::Animator::StringToHash("Speed_f");
    // Idle motions to pick from, and the seconds between two picks.
    static constexpr int kIdleCount = 10;
    static constexpr float kIdlePeriod = 2;

    GameManager* gameManager = nullptr;
    // On the object or above it.
    eng::Ref<eng::Animator> animator;
    // The idle sequence of a standing person.
    eng::Sequence mySequence;
    WhatDo whatDo = WhatDo::stand;

    // Stops the idle sequence; for animation events.
    void EndAnim();
    // Game lost or won: the idle sequence stops; the level is ignored.
    void Do(int32_t nOldLevel) override;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // A person that goes without being eaten takes its sequence along.
    void OnDestroy() override;
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::SubjectPeople_anim::WhatDo, {"stand", 0}, {"walk", 1}, {"run", 2});
