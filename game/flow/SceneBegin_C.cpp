/*
 * Chooses the level scene that follows the boot scene and starts loading it. Start counts the
 * level scenes, reads the saved level, wraps it with LevelSceneIndex and hands the index to the
 * scene manager.
 */
#include "game/flow/SceneBegin_C.h"

#include "game/flow/GameManager.h"
#include "platform/app/Engine.h"

#include <cmath>

namespace Runner {

// A floored remainder with 0 mapped to n. With n = 5, level 7 gives 2, level 5 gives 5 and level
// -1 gives 4. n must be at least 1, which Start checks first.
int32_t SceneBegin_C::LevelSceneIndex(int32_t level, int32_t n) {
    // Double keeps the floored division exact over the whole int32 range.
    const auto q = static_cast<int64_t>(std::floor(static_cast<double>(level) / static_cast<double>(n)));
    auto index = static_cast<int32_t>(static_cast<int64_t>(level) - static_cast<int64_t>(n) * q);
    return index == 0 ? n : index;
}

void SceneBegin_C::Inject(eng::Injector& in) {
    in(dataMainManager);
    in(sceneManager);
}

void SceneBegin_C::Start() {
    // The boot scene takes one entry of the build list, so 6 scenes mean n = 5.
    const int32_t n = sceneManager->GetCountScenes() - 1;
    if (n < 1) {
        eng::Engine::Current().ReportSceneLoadFailure(
            "boot scene: the build list has no level scene after the boot scene");
        return;
    }
    const auto value = dataMainManager->GetDataMain(Groundwork::DataMainPeremen::nLevel);
    const int32_t level = value && std::holds_alternative<int32_t>(*value) ? std::get<int32_t>(*value) : 1;
    sceneManager->LoadSceneAsync(LevelSceneIndex(level, n));
}

void RegisterFlowComponents(eng::ComponentRegistry& registry) {
    registry.Register<SceneBegin_C>("SceneBegin_C");
    registry.Register<GameManager>("GameManager");
    registry.Register<MoveUIManager>("MoveUIManager");
}

} // namespace Runner
