#pragma once
// A breakable object: tells the break manager how to break it.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/meshbreak/MeshSlicer.h"

#include <cstdint>

namespace Groundwork {

enum class TypeBreakOb : int32_t {
    part = 0, // a cluster of boxes around the impact breaks out; the rest stays as the stand
    all = 10, // the whole object falls apart along a grid
};

class IBreakObTarget {
public:
    virtual ~IBreakObTarget() = default;
    // Destroy the object after breaking it.
    virtual bool IS_NEED_DEL_OB() const = 0;
    virtual TypeBackWall TYPE_BACK_WALL_OSKOL() const = 0;
    virtual TypeBackWall TYPE_BACK_WALL_STAND() const = 0;
    // Thickness of a fat back wall, in mesh units.
    virtual float WIDTH_WALL() const = 0;
    virtual TypeBreakOb TYPE_BREAK_OB() const = 0;
    // Size of a local break's cluster of boxes.
    virtual int32_t COUNT_POWER_BOX() const = 0;
    // Box edge in world units.
    virtual float LENGTH_POWER_BOX() const = 0;
};

// The object also needs a mesh filter whose mesh has UV channel 0, and a renderer. A local break
// that leaves it standing sets both back-wall kinds to not.
class BreakObTarget : public AbstractBehaviour, public IBreakObTarget {
public:
    bool isNeedDelOb = true;
    TypeBackWall typeBackWallOskol = TypeBackWall::fat;
    TypeBackWall typeBackWallStand = TypeBackWall::thin;
    float widthWall = 0.2f;
    TypeBreakOb typeBreakOb = TypeBreakOb::part;
    int32_t countPowerBox = 5;
    float lengthPowerBox = 1.5f;

    void Fields(eng::FieldVisitor& f) override {
        f("isNeedDelOb", isNeedDelOb);
        f("typeBackWallOskol", typeBackWallOskol);
        f("typeBackWallStand", typeBackWallStand);
        f("widthWall", widthWall);
        f("typeBreakOb", typeBreakOb);
        f("countPowerBox", countPowerBox);
        f("lengthPowerBox", lengthPowerBox);
    }

    bool IS_NEED_DEL_OB() const override { return isNeedDelOb; }
    TypeBackWall TYPE_BACK_WALL_OSKOL() const override { return typeBackWallOskol; }
    TypeBackWall TYPE_BACK_WALL_STAND() const override { return typeBackWallStand; }
    float WIDTH_WALL() const override { return widthWall; }
    TypeBreakOb TYPE_BREAK_OB() const override { return typeBreakOb; }
    int32_t COUNT_POWER_BOX() const override { return countPowerBox; }
    float LENGTH_POWER_BOX() const override { return lengthPowerBox; }
};

} // namespace Groundwork

ENG_ENUM_NAMES(Groundwork::TypeBreakOb, {"part", 0}, {"all", 10});
