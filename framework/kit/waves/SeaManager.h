#pragma once
// The sea: a wave field whose patch vertices bob through endless shake tweens, refreshed into the
// mesh on every update of its state. SeaCenWave drags the patch along with its own object.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/waves/WaveField.h"
#include "framework/states/ISceneState.h"
#include "platform/math/Vector.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Ref.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <vector>

namespace Groundwork {

class ISeaManager {
public:
    virtual ~ISeaManager() = default;
    // Moves the patch to the whole-unit point nearest (x, z) (halves to even); nothing if it is
    // there already.
    virtual void NewCenter(float x, float z) = 0;
    // pos with y on the surface under it; y = 0 outside the patch.
    virtual eng::Vector3 Get_PosWave(eng::Vector3 pos) = 0;
    // The surface normal under pos; up outside the patch.
    virtual eng::Vector3 Get_Normal(eng::Vector3 pos) = 0;
};

class SeaManager : public AbstractService<ISeaManager>,
                   public ISeaManager,
                   public IOnUpdate,
                   public WaveField {
public:
    // Shake of every vertex of the first build: gentle and regular.
    static constexpr float kWaveDuration = 1000;
    static constexpr eng::Vector3 kWaveStrength{0, 0.1f, 0};
    static constexpr float kWaveRandomness = 0;
    // Shake of a vertex moved by the patch: stronger and random.
    static constexpr eng::Vector3 kMovedWaveStrength{0, 0.15f, 0};
    static constexpr float kMovedWaveRandomness = 90;
    static constexpr int kWaveVibrato = 1;
    // Where the background plane goes when the sea is created.
    static constexpr eng::Vector3 kBackgroundPos{0, -0.2f, 0};

    // Its child holds the surface's mesh filter and renderer.
    eng::Ref<eng::GameObject> GOB_seaMain;
    eng::Ref<eng::GameObject> GOB_seaBG;
    float WIDTH_POl_SEA = 500;
    // Queries assume whole-unit cells; 1 is the size they are made for.
    float SIZE_WAVE = 1;
    int32_t COUNT_WIDTH_WAVE = 10;

    eng::Ref<eng::MeshFilter> _meshFilter;
    eng::Ref<eng::MeshRenderer> _meshRenderer;
    eng::Mesh* _mesh = nullptr;
    // One running shake per vertex, at the vertex's index.
    std::vector<eng::Tween> waveTweens;
    ISceneState* sceneState = nullptr;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override { in(sceneState); }
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void NewCenter(float x, float z) override;
    eng::Vector3 Get_PosWave(eng::Vector3 pos) override { return HeightAt(pos, 1.0f); }
    eng::Vector3 Get_Normal(eng::Vector3 pos) override { return NormalAt(pos, 1.0f); }

    // Mesh refresh, each update of the state.
    void Do(float timeDelta) override;
    // Copies the vertex lists into the mesh now.
    void My_Update();

protected:
    float Width() const override { return WIDTH_POl_SEA; }
    float HalfPatch() const override { return SIZE_WAVE * static_cast<float>(COUNT_WIDTH_WAVE) * 0.5f; }
    void ForEachCell(const QuadSink& sink) const override;
    void PointAdded(int i, bool isPatch) override;
    void PointMoved(int i, float x, float z, bool isPatch) override;

private:
    eng::Tween StartWave(int i, const eng::Vector3& strength, float randomness);
    void KillWaves();
    bool built = false;
};

// Keeps the sea's patch under its own object.
class SeaCenWave : public AbstractBehaviour, public IOnUpdate {
public:
    ISeaManager* seaManager = nullptr;
    ISceneState* sceneState = nullptr;

    void Inject(eng::Injector& in) override {
        in(seaManager);
        in(sceneState);
    }
    void OnEnable() override;
    void Do(float timeDelta) override;
};

} // namespace Groundwork
