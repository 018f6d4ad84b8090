#pragma once
// Pre-built debris of eaten things. One hidden debris object per type stands in the scene (lamps
// come as a ring); breaking moves it to the source object and restarts it.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/render/Material.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <vector>

namespace eng {
class GameObject;
}

namespace Runner {

// One debris object. Hidden from its creation until Creat_break.
class BreakOne : public Groundwork::AbstractBehaviour {
public:
    // Takes over the source object's place; material is one of the source's, or null.
    virtual void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) = 0;
};

class BreakManager : public Groundwork::AbstractService<BreakManager> {
public:
    enum class TypeBreak : int32_t {
        ball_1 = 1,
        bottle_1 = 101,
        car_1 = 201,
        car_2 = 202,
        car_3 = 203,
        car_4 = 204,
        car_5 = 205,
        house_1 = 301,
        house_2 = 302,
        house_3 = 303,
        house_4 = 304,
        obj_Lamp = 401,
        obj_TraficLight = 402,
    };

    eng::Ref<BreakOne> break_ball_1;
    eng::Ref<BreakOne> break_bottle_1;
    eng::Ref<BreakOne> break_car_1;
    eng::Ref<BreakOne> break_car_2;
    eng::Ref<BreakOne> break_car_3;
    eng::Ref<BreakOne> break_car_4;
    eng::Ref<BreakOne> break_car_5;
    eng::Ref<BreakOne> break_house_1;
    eng::Ref<BreakOne> break_house_2;
    eng::Ref<BreakOne> break_house_3;
    eng::Ref<BreakOne> break_house_4;
    std::vector<eng::Ref<BreakOne>> break_obj_Lamp;
    eng::Ref<BreakOne> break_obj_TraficLight;
    // Next lamp entry; the oldest fallen lamp is reused.
    int n_break_obj_Lamp = 0;

    // Balls and bottles never receive a material. Values outside the enumeration are ignored.
    void Creat_break(TypeBreak typeBreak, eng::GameObject* gameObject_Oreg, eng::MaterialPtr material);

    void Fields(eng::FieldVisitor& f) override;
};

} // namespace Runner

ENG_ENUM_NAMES(Runner::BreakManager::TypeBreak, {"ball_1", 1}, {"bottle_1", 101}, {"car_1", 201}, {"car_2", 202},
               {"car_3", 203}, {"car_4", 204}, {"car_5", 205}, {"house_1", 301}, {"house_2", 302},
               {"house_3", 303}, {"house_4", 304}, {"obj_Lamp", 401}, {"obj_TraficLight", 402});
