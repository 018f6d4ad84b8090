#include "framework/kit/waves/SeaManager.h"

#include "platform/io/Fields.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

#include <algorithm>
#include <cmath>

namespace Groundwork {

void SeaManager::Fields(eng::FieldVisitor& f) {
    f("GOB_seaMain", GOB_seaMain);
    f("GOB_seaBG", GOB_seaBG);
    f("WIDTH_POl_SEA", WIDTH_POl_SEA);
    f("SIZE_WAVE", SIZE_WAVE);
    f("COUNT_WIDTH_WAVE", COUNT_WIDTH_WAVE);
    f("CenterWAVE_X", CenterWAVE_X);
    f("CenterWAVE_Z", CenterWAVE_Z);
}

void SeaManager::Awake() {
    if (eng::GameObject* main = GOB_seaMain.get()) {
        _meshFilter = main->GetComponentInChildren<eng::MeshFilter>(true);
        _meshRenderer = main->GetComponentInChildren<eng::MeshRenderer>(true);
        if (eng::MeshFilter* filter = _meshFilter.get()) _mesh = filter->mesh();
    }
    if (eng::GameObject* bg = GOB_seaBG.get()) bg->transform().SetPosition(kBackgroundPos);
}

void SeaManager::Start() {
    AbstractService::Start();
    // A centre set in the scene outside the square would fold the ring quads over.
    const int32_t limit = CenterLimit(1);
    CenterWAVE_X = eng::Mathf::Clamp(CenterWAVE_X, -limit, limit);
    CenterWAVE_Z = eng::Mathf::Clamp(CenterWAVE_Z, -limit, limit);
    KillWaves();
    // One shake per vertex: 12 ring corners and the (N + 1)^2 grid, sharing 4. Room is made up
    // front so the tween storage does not grow vertex by vertex.
    if (eng::TweenManager* tweens = eng::TweenManager::CurrentOrNull()) {
        const int n = COUNT_WIDTH_WAVE + 1;
        const int needed = tweens->TotalActive() + 8 + std::max(n, 0) * std::max(n, 0) + 64;
        if (tweens->Capacity() < needed) tweens->SetCapacity(needed, 0);
    }
    Raschet_Wave();
    built = true;
}

void SeaManager::OnEnable() {
    AbstractService::OnEnable();
    Observe(sceneState->OnUpdate());
}

void SeaManager::OnDestroy() { KillWaves(); }

void SeaManager::NewCenter(float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return;
    // The patch stops at the edge of the square instead of folding the ring over.
    const auto limit = static_cast<float>(CenterLimit(1));
    const int32_t cx = eng::Mathf::RoundToInt(eng::Mathf::Clamp(x, -limit, limit));
    const int32_t cz = eng::Mathf::RoundToInt(eng::Mathf::Clamp(z, -limit, limit));
    if (cx == CenterWAVE_X && cz == CenterWAVE_Z) return;
    CenterWAVE_X = cx;
    CenterWAVE_Z = cz;
    // Before the first build the new centre is simply where it will start.
    if (built) Raschet_Wave__Update();
}

void SeaManager::Do(float) { My_Update(); }

void SeaManager::My_Update() {
    eng::MeshFilter* filter = _meshFilter.get();
    if (!filter) return;
    // Asked each time: the filter may have been given another mesh since.
    _mesh = filter->mesh();
    RefreshMesh(_mesh);
}

void SeaManager::ForEachCell(const QuadSink& sink) const {
    const int32_t half = COUNT_WIDTH_WAVE / 2;
    const float s = SIZE_WAVE;
    for (int32_t i = CenterWAVE_X - half; i <= CenterWAVE_X + half - 1; ++i)
        for (int32_t j = CenterWAVE_Z - half; j <= CenterWAVE_Z + half - 1; ++j) {
            const float x = s * static_cast<float>(i);
            const float z = s * static_cast<float>(j);
            sink(x, x + s, z, z + s, true);
        }
}

eng::Tween SeaManager::StartWave(int i, const eng::Vector3& strength, float randomness) {
    const auto at = static_cast<size_t>(i);
    eng::Tween t = eng::Tweens::Shake(
        [this, at] { return at < newVertices.size() ? newVertices[at] : eng::Vector3::zero(); },
        [this, at](const eng::Vector3& v) {
            if (at < newVertices.size()) newVertices[at] = v;
        },
        kWaveDuration, strength, kWaveVibrato, randomness, false);
    // Dies with the sea, so no shake ever writes into a destroyed list.
    t.SetTarget(static_cast<const eng::Object*>(this));
    return t;
}

void SeaManager::PointAdded(int i, bool) {
    const auto at = static_cast<size_t>(i);
    if (waveTweens.size() <= at) waveTweens.resize(at + 1);
    waveTweens[at] = StartWave(i, kWaveStrength, kWaveRandomness);
}

void SeaManager::PointMoved(int i, float x, float z, bool) {
    const auto at = static_cast<size_t>(i);
    if (waveTweens.size() <= at) waveTweens.resize(at + 1);
    waveTweens[at].Kill(false);
    newVertices[at] = eng::Vector3(x, 0.0f, z);
    waveTweens[at] = StartWave(i, kMovedWaveStrength, kMovedWaveRandomness);
}

void SeaManager::KillWaves() {
    for (eng::Tween& t : waveTweens) t.Kill(false);
    waveTweens.clear();
}

// ---- SeaCenWave ----

void SeaCenWave::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
}

void SeaCenWave::Do(float) {
    const eng::Vector3 p = transform().position();
    seaManager->NewCenter(p.x, p.z);
}

} // namespace Groundwork
