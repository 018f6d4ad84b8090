#pragma once
// The player root: the blob's run status and size, and the references to its parts that the other
// player components and the level objects read.
#include "framework/core/AbstractBehaviour.h"
#include "framework/core/Observes.h"
#include "framework/states/ISceneState.h"
#include "game/flow/GameManager.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"

#include <cstdint>

namespace Runner {

class PL_Mesh;
class PL_Control;
class PL_MeshMorf;
class PL_FindSub;
class PL_MeshJump;
class PL_Move;
class PL_Trail;
class PL_X;
class PL_Ememy;

class PL_Main : public Groundwork::AbstractService<PL_Main>,
                public Groundwork::IOnUpdate,
                public IOnGameBegin,
                public Groundwork::Observes<IOnGameWin>,
                public Groundwork::Observes<IOnGameLost>,
                public eng::ISceneCheck {
public:
    enum class DoStatus : int32_t { standStart = 0, run = 10, fall = 20, win = 30 };

    // The smallest size a subtracting gate leaves the blob: it keeps moving forward and stays
    // visible, and every size-proportional quantity stays positive.
    static constexpr float kMinSizePlayer = 0.1f;

    Groundwork::ISceneState* sceneState = nullptr;
    GameManager* gameManager = nullptr;
    eng::Ref<PL_Mesh> pl_Mesh;
    eng::Ref<PL_Control> pl_Control;
    eng::Ref<PL_MeshMorf> pl_MeshMorf;
    eng::Ref<PL_FindSub> pl_FindSub;
    eng::Ref<PL_MeshJump> pl_MeshJump;
    eng::Ref<PL_Move> pl_Move;
    eng::Ref<PL_Trail> pl_Trail;
    eng::Ref<PL_X> pl_X;
    eng::Ref<PL_Ememy> pl_Ememy;
    DoStatus doStatus = DoStatus::standStart;
    // True exactly while doStatus is run; every per-frame motion checks it.
    bool isDoStatus_run = false;
    float sizePlayer = 0.5f;
    // The size frozen at the start of the latest hop.
    float sizePlayerDurringJump = 0.5f;
    // pl_Mesh's world forward at the start of the latest hop.
    eng::Vector3 VectorMirForward{0, 0, 1};
    float sekJumping = 0.7f;
    // While set, eating does not change the size (gates still do). Key Z toggles it.
    bool isFixSizePlayer_SET = false;
    bool isNotWhite_SET = false;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;

    void Change_DoStatus(DoStatus newDoStatus);
    // At the start of every hop, while running: freezes the size and the body's forward.
    void JumpStart();
    // Adds delta to sizePlayer, never below kMinSizePlayer.
    void AddSize(float delta);

    void Do() override;                // run start
    void Do(float timeDelta) override; // frame
    void Handle(Groundwork::Event<IOnGameWin>, int32_t nOldLevel) override;
    void Handle(Groundwork::Event<IOnGameLost>, int32_t nOldLevel) override;

    // The parts every player component needs must be in the template.
    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;
};

void RegisterPlayerComponents(eng::ComponentRegistry& registry);

} // namespace Runner

ENG_ENUM_NAMES(Runner::PL_Main::DoStatus, {"standStart", 0}, {"run", 10}, {"fall", 20}, {"win", 30});
