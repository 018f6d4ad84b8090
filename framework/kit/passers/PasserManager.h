#pragma once
// Crowds of pooled passers: runners sent from zone to zone, strollers wandering inside a walk zone,
// the visibility child that sends unseen passers back, and the service that hands them out and
// blows them up.
#include "framework/core/AbstractBehaviour.h"
#include "framework/data/DataMainManager.h"
#include "framework/kit/coins/WinCoinManager.h"
#include "framework/kit/counters/DeadManager.h"
#include "framework/pools/Pooled.h"
#include "framework/states/ISceneState.h"
#include "platform/anim/Animator.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Groundwork {

class ZonaPasser;
class ZonaPasserWalk;

// The wall clock (UTC) the zones space their spawns by; tests replace it.
struct PasserClock {
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now() { return now ? now() : std::chrono::system_clock::now(); }
    // 1 January 2001, the time of "never spawned".
    static TimePoint Never();
    static inline std::function<TimePoint()> now;
};

class AbstractPasser : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractPasser> {};

    void OnDespawned() override = 0;
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    void Dispose() override = 0;
    // Runs from a point in fromZP to a point in toZP, and on from zone to zone.
    virtual void Run(ZonaPasser* fromZP, ZonaPasser* toZP) = 0;
    // Wanders inside ZPW.
    virtual void Walk(ZonaPasserWalk* ZPW) = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    eng::IMemoryPool* pool = nullptr;
    PoolHome home;
};

class Passer : public AbstractPasser, public IOnUpdate {
public:
    enum class Bonus : int32_t { not_ = 0, sword = 1, spear = 2, axe = 3 };
    enum class Doing : int32_t { stand = 10, walk = 20, run = 30 };

    static constexpr float SPEED_RUN_MIN = 5, SPEED_RUN_MAX = 9;
    static constexpr float SPEED_WALK_MIN = 1, SPEED_WALK_MAX = 3;
    static constexpr int32_t COUNT_ANIM_STAND = 4;
    static constexpr int32_t COUNT_ANIM_WALK = 1;
    static constexpr int32_t COUNT_ANIM_WALKSHIT = 1;
    static constexpr int32_t COUNT_ANIM_RUN = 6;
    static constexpr const char* kLeftHand =
        "BN_Hip/BN_Spine01/BN_Spine02/BN_L_Shoulder/BN_L_UpperArm/BN_L_ForeArm/BN_L_Hand/ND_L_HandEnd";
    static constexpr const char* kRightHand =
        "BN_Hip/BN_Spine01/BN_Spine02/BN_R_Shoulder/BN_R_UpperArm/BN_R_ForeArm/BN_R_Hand/ND_R_HandEnd";

    float SPEED_RUN = 0;
    float SPEED_WALK = 0;
    ISceneState* sceneState = nullptr;
    eng::Prefab PrefabBonusSword, PrefabBonusSpear, PrefabBonusAxe, PrefabBonusShit;
    eng::Ref<eng::GameObject> Bonus1;
    eng::Ref<eng::GameObject> BonusShit;
    Bonus bonus = Bonus::not_;
    bool isBonusShit = false;
    Doing doing = Doing::stand;
    bool isDoingRun = false, isDoingWalk = false;
    std::vector<eng::Prefab> ModelS;
    eng::Ref<eng::Animator> passer_animator;
    eng::Ref<ZonaPasser> I_TO_ZonaPasser;
    eng::Ref<ZonaPasserWalk> I_ZonaPasserWalk;
    eng::Vector3 pointFinish;
    // The model chosen when created.
    eng::Ref<eng::GameObject> model;

    void Fields(eng::FieldVisitor& f) override {
        f("PrefabBonusSword", PrefabBonusSword);
        f("PrefabBonusSpear", PrefabBonusSpear);
        f("PrefabBonusAxe", PrefabBonusAxe);
        f("PrefabBonusShit", PrefabBonusShit);
        f("ModelS", ModelS);
    }
    void Inject(eng::Injector& in) override { in(sceneState); }
    void Awake() override;
    void OnEnable() override;

    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Dispose() override;
    void Run(ZonaPasser* fromZP, ZonaPasser* toZP) override;
    void Walk(ZonaPasserWalk* ZPW) override;
    void Do(float timeDelta) override;

private:
    void Anim();
    void ShowItems(bool show);
};

// On a child of the passer with a renderer: sends the passer back once it has been out of sight
// for SEC_FOR_DEL seconds, but never in its first SEC_FOR_DEL seconds.
class Passer_look : public eng::Component {
public:
    static constexpr float SEC_FOR_DEL = 10;
    eng::Ref<Passer> passer;
    bool isVisible = false;
    bool isCanDel = false;
    eng::Sequence mySequence;

    void Awake() override { passer = GetComponentInParent<Passer>(true); }
    void OnEnable() override;
    void OnDisable() override;
    void OnBecameVisible() override { isVisible = true; }
    void OnBecameInvisible() override;

private:
    void StartWait(bool first);
    void TryDel();
};

// A run zone (a trigger box): when the player's view enters it, a group of runners sets off from it
// to the friend farthest from the player.
class ZonaPasser : public eng::Component {
public:
    static constexpr float SEC_BETTWIN_CREATE = 20;
    class IPasserManager* passerManager = nullptr;
    std::vector<eng::Ref<ZonaPasser>> FriendZonaPasser;
    eng::Ref<ZonaPasser> Best_ZonaPasser;
    eng::Ref<eng::Transform> transformPlayer;
    eng::Vector3 posMin, posMax;
    bool isZonaEnd = false;
    PasserClock::TimePoint LastCreatPasser = PasserClock::Never();

    void Fields(eng::FieldVisitor& f) override {
        f("FriendZonaPasser", FriendZonaPasser);
        f("transformPlayer", transformPlayer);
    }
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void Start() override { Get_Best_ZonaPasser(); }
    void OnTriggerEnter(eng::Collider& other) override;

    ZonaPasser* Get_Best_ZonaPasser();
    void CreatPasser();
    // A point drawn inside the zone's bounds, on the ground.
    eng::Vector3 RanPos() const;
};

// A walk zone: its transform's position, axes and scale are the rectangle strollers wander in.
class ZonaPasserWalk : public eng::Component {
public:
    static constexpr float SEC_BETTWIN_CREATE = 20;
    class IPasserManager* passerManager = nullptr;
    bool isZonaDead = false;
    PasserClock::TimePoint LastCreatPasser = PasserClock::Never();

    void Inject(eng::Injector& in) override;
    void Awake() override { LastCreatPasser = PasserClock::Never(); }
    void OnTriggerEnter(eng::Collider& other) override;

    eng::Vector3 Get_RanPosMir() const;
    void CreatPasser();
};

// Binds AbstractPasser::Factory, backed by a pool of poolSize instances of PrefabPasser under this object.
class PasserFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabPasser;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabPasser", PrefabPasser);
    }
    void InstallBindings(eng::Container& container) override;
};

class IPasserManager {
public:
    virtual ~IPasserManager() = default;
    virtual AbstractPasser* Creat() = 0;
    // Unregisters and sends back a passer this manager handed out; others are ignored.
    virtual void Del(AbstractPasser* passer) = 0;
    // Turns the passers within RARIUS_VZRIVA of posMir into fly-offs and pays a coin for each.
    virtual void BigBoom(eng::Vector3 posMir) = 0;
};

class PasserManager : public AbstractService<IPasserManager>, public IPasserManager {
public:
    static constexpr int kHits = 20;
    float RARIUS_VZRIVA = 10;
    AbstractPasser::Factory* passerFactory = nullptr;
    IDeadManager* deadManager = nullptr;
    IWinCoinManager* winCoinManager = nullptr;
    IDataMainManager* dataMainManager = nullptr;
    std::vector<eng::RaycastHit> RaycastHitS;
    int intMask_ZonaPasser = 0;
    std::unordered_set<AbstractPasser*> ListPasser;

    void Fields(eng::FieldVisitor& f) override { f("RARIUS_VZRIVA", RARIUS_VZRIVA); }
    void Inject(eng::Injector& in) override {
        in(passerFactory);
        in(deadManager);
        in(winCoinManager);
        in(dataMainManager);
    }
    void Awake() override;
    AbstractPasser* Creat() override;
    void Del(AbstractPasser* passer) override;
    void BigBoom(eng::Vector3 posMir) override;
};

} // namespace Groundwork
