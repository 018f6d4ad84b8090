#pragma once
// A character's body as one skinned mesh built from primitives when the character is first shown.
// Every part follows one bone rigidly and takes its colour from one cell of a palette texture: the
// mesh samples the palette's first row, and each material of the character picks its row with the
// texture offset, so one material colours the whole character.
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

#include <cstdint>
#include <vector>

namespace Runner {

class SubjectPeople_model : public eng::Component {
public:
    enum class Shape : int32_t { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Cone = 4 };

    struct Part {
        // The bone it follows; without one it follows the renderer's own object.
        eng::Ref<eng::Transform> bone;
        Shape shape = Shape::Box;
        // Pose in the bone's space (Euler degrees).
        eng::Vector3 pos;
        eng::Vector3 rot;
        // Full extents: the box's sides, the sphere's diameters, the capsule's, cylinder's and
        // cone's width, height and depth.
        eng::Vector3 size{1, 1, 1};
        // Palette column.
        int cell = 0;

        void Fields(eng::FieldVisitor& f);
    };

    std::vector<Part> parts;
    int paletteColumns = 8;
    int paletteRows = 64;
    // Round shapes go around in this many steps: low, for the flat-shaded look.
    int segments = 8;

    void Fields(eng::FieldVisitor& f) override;
    // Builds into the SkinnedMeshRenderer on this object (once).
    void Awake() override;
    void Build();

private:
    bool built_ = false;
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::SubjectPeople_model::Shape, {"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3},
               {"Cone", 4});
