/*
 * Gives the left and right limits of the track at the player's current position, as X values for
 * PL_Move's clamp. Start collects the tagged markers of both sides, Do moves a side's index
 * forward as the player passes its markers, and the getters read the X of the marker at that
 * index. The sides advance independently, so their markers need not match in number or position.
 */
#include "game/player/PL_X.h"

#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <limits>

namespace Runner {

namespace {

void Collect(std::string_view tag, std::vector<eng::Ref<eng::GameObject>>& points, bool& isWork) {
    points.clear();
    std::vector<eng::GameObject*> found = eng::World::Current().FindGameObjectsWithTag(tag);
    // A single marker leaves nothing to sort or advance to. An empty result takes the other
    // branch, and the first Advance then switches that side off.
    if (found.size() == 1) {
        isWork = false;
    } else {
        // Advance relies on rising Z. The stable sort keeps markers at equal Z in the order they
        // were found.
        std::stable_sort(found.begin(), found.end(), [](const eng::GameObject* a, const eng::GameObject* b) {
            return a->transform().position().z < b->transform().position().z;
        });
        isWork = true;
    }
    points.assign(found.begin(), found.end());
}

// One side: passes at most one marker per frame.
void Advance(float z, const std::vector<eng::Ref<eng::GameObject>>& points, int32_t& index, bool& isWork) {
    if (!isWork) return;
    const auto next = static_cast<size_t>(index) + 1;
    if (next >= points.size()) {
        isWork = false;
        return;
    }
    const eng::GameObject* marker = points[next].get();
    // With markers at Z 0, 20 and 40 and index 0, a player at 25 moves to index 1 and stays there
    // until past 40. A destroyed marker is stepped over, since waiting for it would block the
    // index for good.
    if (!marker || z > marker->transform().position().z) {
        ++index;
        if (static_cast<size_t>(index) + 1 >= points.size()) isWork = false;
    }
}

float XOf(const std::vector<eng::Ref<eng::GameObject>>& points, int32_t index, float missing) {
    // An empty side has no valid index and gets the missing value. The getters pass an infinity
    // for it, which a finite target in PL_Move does not reach.
    if (index < 0 || static_cast<size_t>(index) >= points.size()) return missing;
    const eng::GameObject* marker = points[static_cast<size_t>(index)].get();
    return marker ? marker->transform().position().x : missing;
}

} // namespace

void PL_X::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(gameManager);
}

void PL_X::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_X::Start() {
    // Markers are gathered once, so those created later do not take part.
    Collect(kTagLeft, pointS_left, isWork_left);
    Collect(kTagRight, pointS_right, isWork_right);
}

void PL_X::Do(float) {
    if (!gameManager->isStatusGame_Game) return;
    const float z = pl_Main->transform().position().z;
    Advance(z, pointS_left, index_left, isWork_left);
    Advance(z, pointS_right, index_right, isWork_right);
}

// A marker destroyed during play no longer bounds its side.
float PL_X::Get_X_left() const {
    return XOf(pointS_left, index_left, -std::numeric_limits<float>::infinity());
}
float PL_X::Get_X_right() const {
    return XOf(pointS_right, index_right, std::numeric_limits<float>::infinity());
}

void PL_X::CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const {
    bool left = false, right = false;
    scene.ForEachObject([&](eng::GameObject& go) {
        // Inactive markers do not count, so a side whose markers are all switched off is reported
        // as lacking one.
        if (!go.activeInHierarchy()) return;
        left = left || go.CompareTag(kTagLeft);
        right = right || go.CompareTag(kTagRight);
    });
    if (!left)
        problems.push_back(std::string("the level has no active track-edge marker tagged \"") + kTagLeft +
                           "\"");
    if (!right)
        problems.push_back(std::string("the level has no active track-edge marker tagged \"") + kTagRight +
                           "\"");
}

} // namespace Runner
