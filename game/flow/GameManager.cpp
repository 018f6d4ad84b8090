/*
 * Drives one level from the start screen to a single result. A touch begin reaches GameBegin, and
 * Win or Lost end the run; each checks statusGame first, so a call in the wrong state does
 * nothing. The new status is set before observers are told, and a result is saved and reported
 * only after they return. MoveUIManager keeps its hint screen on the same scene state manager and
 * is told to hide by all three transitions.
 */
#include "game/flow/GameManager.h"

#include "framework/data/DataMainManager.h"
#include "framework/states/SceneStateManager.h"
#include "game/player/PL_Main.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"
#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <string>

namespace Runner {

using Groundwork::DataMainPeremen;

// A slow run recovers in larger steps: 0.5 goes to 0.8, then to 1.1, then by the smaller step to
// 1.2, where the clamp holds it.
float GameManager::SpeedAfterWin(float speed) {
    const float next = speed < 0.9f ? speed + 0.3f : speed + 0.1f;
    return std::clamp(next, 0.5f, 1.2f);
}

// At the lower end the clamp takes over: 0.55 would become 0.45 and is stored as 0.5.
float GameManager::SpeedAfterLost(float speed) { return std::clamp(speed - 0.1f, 0.5f, 1.2f); }

void GameManager::Fields(eng::FieldVisitor& f) { f("StateBegin", StateBegin); }

void GameManager::Inject(eng::Injector& in) {
    in(touchManager);
    in(dataMainManager);
    in(sceneStateManager);
    in(moveUIManager);
}

void GameManager::Awake() { pl_Main = eng::World::Current().FindObjectOfType<PL_Main>(); }

void GameManager::OnEnable() {
    AbstractService::OnEnable();
    Observe<Groundwork::IOnTouchBegin>(touchManager->OnTouchBegin());
}

void GameManager::Start() {
    // Room for every tween and sequence a level runs at once, so play never grows the pool.
    eng::TweenManager::Current().SetCapacity(500, 200);
    // The status must be beginScena before a touch arrives, since GameBegin accepts no other.
    // StateBegin pushed here is the state GameBegin pops.
    statusGame = StatusGame::beginScena;
    isStatusGame_Game = false;
    sceneStateManager->Push(StateBegin.get());
    eng::Analytics::GameStarted(std::to_string(ReadLevel()));
}

void GameManager::Do(eng::Vector2, bool) { GameBegin(); }

void GameManager::GameBegin() {
    // Touch begins keep arriving during the run and on the result screen; this check lets only the
    // first one start the level.
    if (statusGame != StatusGame::beginScena) return;
    statusGame = StatusGame::Game;
    isStatusGame_Game = true;
    sceneStateManager->Pop(StateBegin.get());
    onGameBegin.Dispatch();
    moveUIManager->HideMove();
}

void GameManager::Win() {
    if (statusGame != StatusGame::Game) return;
    statusGame = StatusGame::Win;
    isStatusGame_Game = false;
    // Read before the counter goes up, so observers and analytics get the level just played: with
    // 4 stored, they receive 4 while the store moves on to 5.
    const int32_t nOldLevel = ReadLevel();
    dataMainManager->PlusDataMain(DataMainPeremen::nLevel, int32_t{1}, false);
    onGameWin.Dispatch(nOldLevel);
    moveUIManager->HideMove();
    // Follows the dispatch, so a win observer that reads the store still finds the speed factor of
    // the run just played.
    dataMainManager->SetDataMain(DataMainPeremen::speed, SpeedAfterWin(ReadSpeed()), false);
    SaveResult();
    eng::Analytics::GameFinished(true, kScore, std::to_string(nOldLevel));
}

void GameManager::Lost() {
    if (statusGame != StatusGame::Game) return;
    statusGame = StatusGame::Lost;
    isStatusGame_Game = false;
    // A loss leaves the level counter alone, so the same level number is used next time; only the
    // speed factor changes.
    const int32_t nOldLevel = ReadLevel();
    onGameLost.Dispatch(nOldLevel);
    moveUIManager->HideMove();
    dataMainManager->SetDataMain(DataMainPeremen::speed, SpeedAfterLost(ReadSpeed()), false);
    SaveResult();
    eng::Analytics::GameFinished(false, kScore, std::to_string(nOldLevel));
}

void GameManager::SaveResult() {
    // A save that cannot be written must not cut the result short: the values stay in the store,
    // the next save writes them, and the analytics event still goes out.
    try {
        dataMainManager->Save();
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("game flow: the result was not saved: ") + e.what());
    }
}

int32_t GameManager::ReadLevel() const {
    const auto v = dataMainManager->GetDataMain(DataMainPeremen::nLevel);
    // The type is checked before std::get, which would throw on a mismatch. A missing value or one
    // of another type counts as level 1.
    return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : 1;
}

float GameManager::ReadSpeed() const {
    const auto v = dataMainManager->GetDataMain(DataMainPeremen::speed);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : 1.0f;
}

void MoveUIManager::Fields(eng::FieldVisitor& f) { f("StateMoveUI", StateMoveUI); }

void MoveUIManager::Inject(eng::Injector& in) { in(sceneStateManager); }

void MoveUIManager::Start() { ShowMove(); }

void MoveUIManager::ShowMove() {
    if (isShow) return;
    sceneStateManager->Push(StateMoveUI.get());
    isShow = true;
}

void MoveUIManager::HideMove() {
    // GameBegin hides the hint and the result asks again; isShow turns the second call into a
    // no-op, so each push is matched by one pop.
    if (!isShow) return;
    sceneStateManager->Pop(StateMoveUI.get());
    isShow = false;
}

} // namespace Runner
