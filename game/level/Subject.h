#pragma once
// An edible level object. The subject service decides, against the blob's size, whether the blob can
// eat it; every concrete kind says how it vanishes in Del.
#include "framework/core/AbstractBehaviour.h"
#include "game/flow/GameManager.h"
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"

#include <cstdint>

namespace eng {
class Renderer;
}
namespace Groundwork {
class IEffectManager;
class Effect_CanEat;
} // namespace Groundwork

namespace Runner {

class PL_Main;
class SubjectManager;

// Tags and physics layers of the three classes a subject can be in.
inline constexpr const char* kTagSubject = "Subject";
inline constexpr const char* kTagSubjectLeft = "Subject_left";
inline constexpr const char* kTagSubjectRight = "Subject_right";
inline constexpr int kLayerSubject = 6;
inline constexpr int kLayerSubjectLeft = 8;
inline constexpr int kLayerSubjectRight = 9;
// Loose bodies (knocked-aside props, debris) take part only in plain physics.
inline constexpr int kLayerLoose = 10;
inline constexpr const char* kSpecColor = "_SpecColor";

class Subject : public Groundwork::AbstractBehaviour, public IOnGameLost, public IOnGameWin {
public:
    GameManager* gameManager = nullptr;
    Groundwork::IEffectManager* effectManager = nullptr;
    // Set by the kind when created; compared with the blob's size.
    float scaleSize = 0.2f;
    // Eaten or knocked away: takes part in nothing any more.
    bool isDel = false;
    // The highlight ring is shown.
    bool isLightCanEat = false;
    float plusSize = 0.1f;
    float koff_width_LightCanEat = 1;
    float koff_pawerJump = 1;
    bool isMeCanEat = true;
    eng::Color colorOff{0.5f, 0.5f, 0.5f, 1};
    eng::Color colorOn{0, 0, 0, 1};
    // First active renderer on the subject or below it.
    eng::Ref<eng::Renderer> _renderer;
    // The ring while it is shown.
    eng::Ref<Groundwork::Effect_CanEat> effect_CanEat;

    // needBoom: eaten (true) or run over as too small (false). True when the blob ate it.
    virtual bool Del(bool needBoom) = 0;

    void Go_LightCanEat();
    void Off_LightCanEat();
    // Not edible: too small (isLeft) or too big; sec is the colour change's duration, 0 for at once.
    void Color_OFF(float sec, bool isLeft);
    void Color_ON(float sec);

    // Game won or lost: the ring goes off.
    void Do(int32_t nOldLevel) override;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    // A subject destroyed while lit sends its ring back to the pool first.
    void OnDestroy() override;

    // The scene's player, or null before the flow found it.
    PL_Main* pl_Main() const;

protected:
    // What every kind does first when created: take the renderer and register.
    void CreatSubject(SubjectManager& subjectManager);
    // The material the kind passes to its debris: the renderer's own one.
    eng::MaterialPtr OwnMaterial() const;

private:
    friend class SubjectManager;
    // Sets "_SpecColor" on the renderer's own material, tweened over sec or at once.
    void SetSpecColor(const eng::Color& c, float sec);
    // Tells the service that this subject's edibility changed or that it is going away.
    void Changed();
    // A ring out of its pool, with the place it waits at in the pool.
    struct HeldRing {
        Groundwork::Effect_CanEat* ring = nullptr;
        eng::Transform* home = nullptr;
    };
    // Hangs a ring that is out under this subject and grows it to this subject's size; a ring
    // handed over from another subject keeps spinning as it was.
    void HangRing(const HeldRing& held, bool handedOver);
    // The ring off without sending it back: the caller hangs it under another subject in the same
    // step, or sends it back with ReturnRing. Nothing when no ring is shown.
    HeldRing TakeRing();
    static void ReturnRing(const HeldRing& held);

    eng::Ref<SubjectManager> manager;
    // Where the shown ring waited before it was hung under this subject: its pool's place.
    eng::Ref<eng::Transform> ringHome;
    // This subject's entry in the service's list by distance; -1 when it has none.
    int distanceIndex = -1;
};

} // namespace Runner
