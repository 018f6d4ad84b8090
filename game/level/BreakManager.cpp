/*
 * Maps a break type to its debris object and lets that object take over the source's place.
 * Creat_break chooses the object, drops the material for some types and then makes one virtual
 * call, so the effect itself belongs to the BreakOne classes. The lamp index is the only state
 * that changes from call to call.
 */
#include "game/level/BreakManager.h"

namespace Runner {

void BreakManager::Fields(eng::FieldVisitor& f) {
    f("break_ball_1", break_ball_1);
    f("break_bottle_1", break_bottle_1);
    f("break_car_1", break_car_1);
    f("break_car_2", break_car_2);
    f("break_car_3", break_car_3);
    f("break_car_4", break_car_4);
    f("break_car_5", break_car_5);
    f("break_house_1", break_house_1);
    f("break_house_2", break_house_2);
    f("break_house_3", break_house_3);
    f("break_house_4", break_house_4);
    f("break_obj_Lamp", break_obj_Lamp);
    f("break_obj_TraficLight", break_obj_TraficLight);
}

void BreakManager::Creat_break(TypeBreak typeBreak, eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) {
    BreakOne* one = nullptr;
    switch (typeBreak) {
    case TypeBreak::ball_1:
        one = break_ball_1.get();
        // Clearing the local parameter leaves the caller's own pointer as it was.
        material = nullptr;
        break;
    case TypeBreak::bottle_1:
        one = break_bottle_1.get();
        material = nullptr;
        break;
    case TypeBreak::car_1: one = break_car_1.get(); break;
    case TypeBreak::car_2: one = break_car_2.get(); break;
    case TypeBreak::car_3: one = break_car_3.get(); break;
    case TypeBreak::car_4: one = break_car_4.get(); break;
    case TypeBreak::car_5: one = break_car_5.get(); break;
    case TypeBreak::house_1: one = break_house_1.get(); break;
    case TypeBreak::house_2: one = break_house_2.get(); break;
    case TypeBreak::house_3: one = break_house_3.get(); break;
    case TypeBreak::house_4: one = break_house_4.get(); break;
    case TypeBreak::obj_Lamp: {
        const int n = static_cast<int>(break_obj_Lamp.size());
        if (n == 0) return;
        // Brings an index outside the list back to the start before it is used, for instance 3
        // with only two lamps.
        if (n_break_obj_Lamp < 0 || n_break_obj_Lamp >= n) n_break_obj_Lamp = 0;
        one = break_obj_Lamp[static_cast<size_t>(n_break_obj_Lamp)].get();
        // With three lamps the calls use 0, 1, 2 and then 0 again. The index also moves on past an
        // empty entry, so that call breaks nothing and the next one tries the following lamp.
        if (++n_break_obj_Lamp == n) n_break_obj_Lamp = 0;
        break;
    }
    case TypeBreak::obj_TraficLight: one = break_obj_TraficLight.get(); break;
    default: return;
    }
    // A field the scene left empty breaks nothing.
    if (one && gameObject_Oreg) one->Creat_break(gameObject_Oreg, std::move(material));
}

} // namespace Runner
