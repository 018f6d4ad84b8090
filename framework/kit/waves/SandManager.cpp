/*
 * Lays out a square patch of randomly raised sand and moves it in whole cells. Start() builds the
 * vertices and copies them to the mesh; after that SandCenWave passes its position to NewCenter()
 * on scene updates. The overrides at the end supply the wave field with its cells and vertex
 * heights, and the shared vertex list is what My_Update() sends to the mesh.
 */
#include "framework/kit/waves/SandManager.h"

#include "framework/core/Rand.h"
#include "platform/io/Fields.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"

#include <cmath>

namespace Groundwork {

void SandManager::Fields(eng::FieldVisitor& f) {
    f("GOB_sandMain", GOB_sandMain);
    f("GOB_sandBG", GOB_sandBG);
    f("WIDTH_POl_SEA", WIDTH_POl_SEA);
    f("SIZE_WAVE", SIZE_WAVE);
    f("COUNT_WIDTH_WAVE", COUNT_WIDTH_WAVE);
    f("Kolebanie_Y", Kolebanie_Y);
    f("CenterWAVE_X", CenterWAVE_X);
    f("CenterWAVE_Z", CenterWAVE_Z);
}

void SandManager::Awake() {
    if (eng::GameObject* main = GOB_sandMain.get()) {
        _meshFilter = main->GetComponentInChildren<eng::MeshFilter>(true);
        _meshRenderer = main->GetComponentInChildren<eng::MeshRenderer>(true);
        if (eng::MeshFilter* filter = _meshFilter.get()) _mesh = filter->mesh();
    }
    if (eng::GameObject* bg = GOB_sandBG.get()) bg->transform().SetPosition(eng::Vector3(0, -Kolebanie_Y, 0));
}

// Truncates the cell side to whole units and keeps it at least 1, so NewCenter() cannot divide by
// zero: 20.7 gives 20, 0.5 gives 1.
int32_t SandManager::Step() const {
    const auto s = static_cast<int32_t>(SIZE_WAVE);
    return s > 0 ? s : 1;
}

void SandManager::Start() {
    AbstractService::Start();
    // The centre is limited before the build because ForEachCell() lays the cells around it.
    const int32_t limit = CenterLimit(Step());
    CenterWAVE_X = eng::Mathf::Clamp(CenterWAVE_X, -limit, limit);
    CenterWAVE_Z = eng::Mathf::Clamp(CenterWAVE_Z, -limit, limit);
    Raschet_Wave();
    built = true;
    My_Update();
}

void SandManager::NewCenter(float x, float z) {
    // A NaN would pass through the clamp and has no integer to round to, so such input leaves the
    // patch where it is.
    if (!std::isfinite(x) || !std::isfinite(z)) return;
    const int32_t s = Step();
    const auto limit = static_cast<float>(CenterLimit(s));
    const auto fs = static_cast<float>(s);
    // Within the limit and with a step of 20, x = 47 gives 2.35, rounds to 2 and puts the centre
    // at 40.
    const int32_t cx = eng::Mathf::RoundToInt(eng::Mathf::Clamp(x, -limit, limit) / fs) * s;
    const int32_t cz = eng::Mathf::RoundToInt(eng::Mathf::Clamp(z, -limit, limit) / fs) * s;
    if (cx == CenterWAVE_X && cz == CenterWAVE_Z) return;
    CenterWAVE_X = cx;
    CenterWAVE_Z = cz;
    if (!built) return;
    Raschet_Wave__Update();
    My_Update();
}

void SandManager::My_Update() {
    eng::MeshFilter* filter = _meshFilter.get();
    if (!filter) return;
    // Asked each time: the filter may have been given another mesh since.
    _mesh = filter->mesh();
    RefreshMesh(_mesh);
}

void SandManager::ForEachCell(const QuadSink& sink) const {
    const float s = SIZE_WAVE;
    if (!(s > 0.0f)) return;
    // With the defaults this is 20 * 5 = 100, so around centre 0 the cells start at -100 to 80,
    // ten per axis.
    const float d = s * static_cast<float>(COUNT_WIDTH_WAVE / 2);
    const auto cx = static_cast<float>(CenterWAVE_X);
    const auto cz = static_cast<float>(CenterWAVE_Z);
    for (float x = cx - d; x < cx + d; x += s)
        for (float z = cz - d; z < cz + d; z += s) sink(x, x + s, z, z + s, true);
}

float SandManager::HeightFor(bool isPatch) const {
    return isPatch ? Rand::Float(-Kolebanie_Y, Kolebanie_Y) : -Kolebanie_Y;
}

void SandManager::PointAdded(int i, bool isPatch) {
    newVertices[static_cast<size_t>(i)].y = HeightFor(isPatch);
}

// A moved patch vertex draws a new random height, so the dunes change shape instead of sliding
// along.
void SandManager::PointMoved(int i, float x, float z, bool isPatch) {
    newVertices[static_cast<size_t>(i)] = eng::Vector3(x, HeightFor(isPatch), z);
}

// ---- SandCenWave ----

void SandCenWave::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
}

void SandCenWave::Do(float) {
    const eng::Vector3 p = transform().position();
    // Cheap on most updates, since NewCenter() returns early while the snapped centre stays the
    // same.
    sandManager->NewCenter(p.x, p.z);
}

} // namespace Groundwork
