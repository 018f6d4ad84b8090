#pragma once
// Scene data that a component cannot work with is refused when the scene loads, not found out in
// play. After a scene file is built (objects, references and containers) and before any hook runs,
// the engine asks every component that implements ISceneCheck; each problem it names refuses the
// load, and the load error lists them all under the file's name.
#include <string>
#include <vector>

namespace eng {

class Scene;

class ISceneCheck {
public:
    virtual ~ISceneCheck() = default;
    // Appends one line per problem ("the level has no marker tagged \"PosX_left\""). The scene is
    // not active yet: look things up in `scene`, not through the world's searches.
    virtual void CheckScene(const Scene& scene, std::vector<std::string>& problems) const = 0;
};

// Every problem the scene's components name, in hierarchy order, each once.
std::vector<std::string> CollectSceneProblems(const Scene& scene);

} // namespace eng
