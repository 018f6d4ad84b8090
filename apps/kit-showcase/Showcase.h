#pragma once
// The kit showcase's own components: menu buttons that load the kit's scenes, breakable meshes built
// in code, and the mesh-breaking scene's director.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"
#include "framework/kit/meshbreak/BreakObManager.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/math/Ray.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Ref.h"

#include <string>

namespace eng {
class Button;
class Mesh;
class TextLabel;
} // namespace eng

namespace showcase {

// On a UI button: loads a scene of the showcase's build list when clicked. The showcase has no
// project-wide scene loader, so it asks the engine directly.
class KitSceneButton : public eng::Component {
public:
    std::string SceneName;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
};

// Fills the object's mesh filter, when created, with a mesh fine enough to break: a "wall" (a box of
// cells about `cell` wide, standing on its base) or a "statue" (a pedestal and a turned figure whose
// head is a second submesh).
class ShowcaseMesh : public eng::Component {
public:
    std::string kind = "wall";
    eng::Vector3 size{4, 3, 0.4f};
    float cell = 0.2f;

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
};

// The first hit of a ray on a mesh's triangles, in world space; false when it misses.
bool RaycastMesh(const eng::Mesh& mesh, const eng::Transform& transform, const eng::Ray& ray,
                 eng::Vector3& hit, float& distance);

// Breaks the breakable object under a touch that begins off the UI, where it was touched: at once,
// or spread over frames and shown `finishDelay` seconds later (as a thrown thing would land). A
// button switches between the two; each break is reported on the status label and in the log.
class MeshBreakDemo : public Groundwork::AbstractBehaviour, public Groundwork::IOnTouchBegin {
public:
    eng::Ref<eng::Button> spreadToggle;
    eng::Ref<eng::TextLabel> spreadLabel;
    eng::Ref<eng::TextLabel> status;
    bool isSpread = false;
    float finishDelay = 0.3f;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Do(eng::Vector2 screenPoint, bool isUI) override;

private:
    void ShowMode();
    void Report(const std::string& line);
    int PiecesOut() const;
    eng::Routine FinishLater(Groundwork::HandleLazyBreakObPtr handle, std::string name, int piecesBefore);

    Groundwork::ITouchManager* touchManager = nullptr;
    Groundwork::IBreakObManager* breakObManager = nullptr;
};

void RegisterShowcaseComponents(eng::ComponentRegistry& registry);

} // namespace showcase
