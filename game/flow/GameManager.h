#pragma once
// The state machine of one level scene: begin, run, and one result (win or loss). It raises the
// run start and the results, keeps the saved level counter and run-speed factor, and reports the
// start and end of each level to analytics.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/ObserverList.h"
#include "framework/input/ITouchManager.h"
#include "platform/io/Fields.h"
#include "platform/scene/Ref.h"

#include <cstdint>

namespace Groundwork {
class IDataMainManager;
class ISceneStateManager;
class SceneState;
} // namespace Groundwork

namespace Runner {

class PL_Main;
class MoveUIManager;

// Once, from GameBegin, after the status became Game and the start screen was popped.
class IOnGameBegin : public virtual Groundwork::IObserver {
public:
    virtual void Do() = 0;
};

// Once, from Win, after the status became Win and before the store is saved; nOldLevel is the
// level just played. Observers may read the store but must not save it.
class IOnGameWin : public virtual Groundwork::IObserver {
public:
    virtual void Do(int32_t nOldLevel) = 0;
};

// Once, from Lost, after the status became Lost and before the store is saved.
class IOnGameLost : public virtual Groundwork::IObserver {
public:
    virtual void Do(int32_t nOldLevel) = 0;
};

class GameManager : public Groundwork::AbstractService<GameManager>, public Groundwork::IOnTouchBegin {
public:
    enum class StatusGame : int32_t { beginScena = 0, Game = 5, Win = 10, Lost = 20 };

    Groundwork::ITouchManager* touchManager = nullptr;

    Groundwork::IObserverList<IOnGameBegin>& OnGameBegin() { return onGameBegin; }
    Groundwork::IObserverList<IOnGameWin>& OnGameWin() { return onGameWin; }
    Groundwork::IObserverList<IOnGameLost>& OnGameLost() { return onGameLost; }

    StatusGame statusGame = StatusGame::beginScena;
    // True exactly while statusGame is Game; per-frame components poll it.
    bool isStatusGame_Game = false;
    // The start screen state. Scene-configured.
    eng::Ref<Groundwork::SceneState> StateBegin;
    // The scene's active player root, looked up when created.
    eng::Ref<PL_Main> pl_Main;
    Groundwork::IDataMainManager* dataMainManager = nullptr;
    Groundwork::ISceneStateManager* sceneStateManager = nullptr;
    MoveUIManager* moveUIManager = nullptr;

    // Speed-factor rule of one result, in 32-bit floats: a win adds 0.3 below 0.9 and 0.1 from
    // there, a loss takes 0.1; either is clamped to [0.5, 1.2].
    static float SpeedAfterWin(float speed);
    static float SpeedAfterLost(float speed);
    // The score every finished level reports.
    static constexpr float kScore = 10;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;

    // Any touch begin starts the run, on the UI or not.
    void Do(eng::Vector2 screenPoint, bool isUI) override;

    void GameBegin();
    void Win();
    void Lost();

private:
    void SaveResult();
    int32_t ReadLevel() const;
    float ReadSpeed() const;

    Groundwork::ObserverList<IOnGameBegin> onGameBegin;
    Groundwork::ObserverList<IOnGameWin> onGameWin;
    Groundwork::ObserverList<IOnGameLost> onGameLost;
};

// Shows and hides the move-hint screen. Shown from the scene's first frame until the run starts.
class MoveUIManager : public Groundwork::AbstractService<MoveUIManager> {
public:
    Groundwork::ISceneStateManager* sceneStateManager = nullptr;
    // The move-hint screen. Scene-configured.
    eng::Ref<Groundwork::SceneState> StateMoveUI;
    bool isShow = false;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Start() override;

    void ShowMove();
    void HideMove();
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::GameManager::StatusGame, {"beginScena", 0}, {"Game", 5}, {"Win", 10}, {"Lost", 20});
