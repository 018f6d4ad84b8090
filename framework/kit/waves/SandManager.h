#pragma once
// The sand: a wave field whose patch vertices get random fixed heights, the dunes, rebuilt into the
// mesh only when the patch moves. Its centre lies on multiples of the cell side. SandCenWave drags
// the patch along with its own object.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/waves/WaveField.h"
#include "framework/states/ISceneState.h"
#include "platform/math/Vector.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Ref.h"

#include <cstdint>

namespace Groundwork {

class ISandManager {
public:
    virtual ~ISandManager() = default;
    // Moves the patch to the multiple of the cell side nearest (x, z) (halves to even); when it
    // moved, rebuilds and refreshes the mesh.
    virtual void NewCenter(float x, float z) = 0;
    // pos with y on the surface under it; y = 0 outside the patch (the ring itself lies lower).
    virtual eng::Vector3 Get_PosWave(eng::Vector3 pos) = 0;
    // The surface normal under pos; up outside the patch.
    virtual eng::Vector3 Get_Normal(eng::Vector3 pos) = 0;
    // Whether pos lies strictly inside the patch (x and z).
    virtual bool IS_CenterSand(eng::Vector3 pos) = 0;
};

class SandManager : public AbstractService<ISandManager>, public ISandManager, public WaveField {
public:
    eng::Ref<eng::GameObject> GOB_sandMain;
    // Placed at (0, -Kolebanie_Y, 0) when the sand is created.
    eng::Ref<eng::GameObject> GOB_sandBG;
    float WIDTH_POl_SEA = 1000;
    // A whole number: vertex keys and the centre go by whole units.
    float SIZE_WAVE = 20;
    int32_t COUNT_WIDTH_WAVE = 10;
    // Height amplitude: patch heights are drawn in [-K, K], the ring lies at -K.
    float Kolebanie_Y = 3;

    eng::Ref<eng::MeshFilter> _meshFilter;
    eng::Ref<eng::MeshRenderer> _meshRenderer;
    eng::Mesh* _mesh = nullptr;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
    void Start() override;

    void NewCenter(float x, float z) override;
    eng::Vector3 Get_PosWave(eng::Vector3 pos) override { return HeightAt(pos, SIZE_WAVE); }
    eng::Vector3 Get_Normal(eng::Vector3 pos) override { return NormalAt(pos, SIZE_WAVE); }
    bool IS_CenterSand(eng::Vector3 pos) override { return InsidePatch(pos.x, pos.z); }

    // Copies the vertex lists into the mesh now.
    void My_Update();

protected:
    float Width() const override { return WIDTH_POl_SEA; }
    float HalfPatch() const override { return SIZE_WAVE * static_cast<float>(COUNT_WIDTH_WAVE) * 0.5f; }
    void ForEachCell(const QuadSink& sink) const override;
    void PointAdded(int i, bool isPatch) override;
    void PointMoved(int i, float x, float z, bool isPatch) override;

private:
    int32_t Step() const;
    float HeightFor(bool isPatch) const;
    bool built = false;
};

class SandCenWave : public AbstractBehaviour, public IOnUpdate {
public:
    ISandManager* sandManager = nullptr;
    ISceneState* sceneState = nullptr;

    void Inject(eng::Injector& in) override {
        in(sandManager);
        in(sceneState);
    }
    void OnEnable() override;
    void Do(float timeDelta) override;
};

} // namespace Groundwork
