#pragma once
// The body's look follows the size: PL_MeshMorf changes its shape through nine bands (the narrow
// R20 variant widening, a cross-fade to the R40 variant, the R40 variant widening), PL_MeshSize
// scales it uniformly, PL_MeshTwist rolls it while the blob runs.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"

#include <cstdint>

namespace Runner {

class PL_Main;

class PL_MeshMorf : public Groundwork::AbstractBehaviour,
                    public Groundwork::IOnUpdate,
                    public eng::ISceneCheck {
public:
    enum class StatusMarf : int32_t {
        not_ = 0, // "not" in scene files
        R20_ultra = 1,
        R20_ultra_min = 2,
        R20_min = 3,
        R20_min_norm = 4,
        R20 = 5,
        R20_R40 = 6,
        R40 = 7,
        R40_norm_max = 8,
        R40_max = 9,
    };

    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    // The two body variants. Scene-configured.
    eng::Ref<eng::Transform> transform_R20;
    eng::Ref<eng::Transform> transform_R40;
    float cash_sizePlayer = 0;
    // The body's current width factor, 0.5 to 1.6.
    float ScaleX = 1;
    StatusMarf statusMarf = StatusMarf::not_;

    const float finish__R20_ultra = 0.5f;
    const float finish__R20_ultra_min = 1.5f;
    const float finish__R20_min = 1.6f;
    const float finish__R20_min_norm = 3;
    const float finish__R20 = 3.5f;
    const float finish__R20_R40 = 7;
    const float finish__R40 = 15;
    const float finish__R40_norm_max = 20;
    const float finish__R40_max = 100;
    const float scaleX__R20_ultra = 0.5f;
    const float scaleX__R20_min = 0.8f;
    const float scaleX__R40_max = 1.6f;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Do(float timeDelta) override;

    // Chooses the band for the current size and applies it.
    void Set_R();
    void Set__R20_ultra();
    void Set__R20_ultra_min();
    void Set__R20_min();
    void Set__R20_min_norm();
    void Set__R20();
    void Set__R20_R40();
    void Set__R40();
    void Set__R40_norm_max();
    void Set__R40_max();

    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;

private:
    // Enters band s; false when already in it.
    bool Enter(StatusMarf s);
    void R20_on();
    void R40_on();
    void Both_on();
    float Size() const;
};

class PL_MeshSize : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pL_Main = nullptr;
    float cash_sizePlayer = 0;
    const float sizePlayer_1_localScale = 0.5f;
    // Set while a growth animation runs; size changes wait for it.
    bool isBlockUpdate = false;

    // Growth of more than this many units at once is animated over kGrowTime seconds.
    static constexpr float kGrowStep = 1;
    static constexpr float kGrowTime = 0.6f;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Do(float timeDelta) override;

private:
    eng::Tween growTween;
};

class PL_MeshTwist : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    // Degrees per second about the own local axes.
    eng::Vector3 plusRot;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void Do(float timeDelta) override;
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::PL_MeshMorf::StatusMarf, {"not", 0}, {"R20_ultra", 1}, {"R20_ultra_min", 2},
               {"R20_min", 3}, {"R20_min_norm", 4}, {"R20", 5}, {"R20_R40", 6}, {"R40", 7},
               {"R40_norm_max", 8}, {"R40_max", 9});
