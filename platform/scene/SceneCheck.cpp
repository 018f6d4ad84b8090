/*
 * Walks the scene, asks each component that implements ISceneCheck for its problems and merges the
 * answers into one list, where a repeated line keeps its first place.
 */
#include "platform/scene/SceneCheck.h"

#include "platform/scene/Scene.h"

#include <algorithm>

namespace eng {

std::vector<std::string> CollectSceneProblems(const Scene& scene) {
    std::vector<std::string> problems;
    std::vector<std::string> found;
    scene.ForEachObject([&](GameObject& go) {
        for (const auto& c : go.components()) {
            const auto* check = dynamic_cast<const ISceneCheck*>(c.get());
            if (!check) continue;
            // CheckScene appends, so the buffer shared between components must be emptied, or
            // earlier lines would be gone through again.
            found.clear();
            check->CheckScene(scene, found);
            // Several components may name the same scene-wide problem.
            for (auto& p : found)
                if (std::find(problems.begin(), problems.end(), p) == problems.end())
                    problems.push_back(std::move(p));
        }
    });
    return problems;
}

} // namespace eng
