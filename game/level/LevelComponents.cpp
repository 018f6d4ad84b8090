/*
 * Ties the level's component classes to the names they are registered under, one call per class.
 * Each string repeats the class name exactly. The work is done in one function that takes the
 * registry from its caller and keeps no state of its own.
 */
#include "game/level/LevelComponents.h"

#include "game/level/BreakKinds.h"
#include "game/level/ChalkManager.h"
#include "game/level/MoverCar.h"
#include "game/level/ObjSubject.h"
#include "game/level/GroundShadow.h"
#include "game/level/PosY.h"
#include "game/level/SubjectKinds.h"
#include "game/level/SubjectManager.h"
#include "game/level/SubjectPeople.h"
#include "game/level/SubjectPeople_RagBoll.h"
#include "game/level/SubjectPeople_anim.h"
#include "game/level/SubjectPeople_model.h"
#include "game/level/SubjectPeople_view.h"
#include "game/level/SubjectWhite.h"
#include "game/level/ZoneBasic.h"

namespace Runner {

// The string and the template argument are independent: renaming a class leaves its registered
// name as it was, and a mistyped string still compiles. A new component needs both its include
// above and a line here.
void RegisterLevelComponents(eng::ComponentRegistry& r) {
    r.Register<SubjectManager>("SubjectManager");
    r.Register<SubjectWhite>("SubjectWhite");
    r.Register<ZoneBasic>("ZoneBasic");
    r.Register<SubjectStandart>("SubjectStandart");
    r.Register<SubjectCar>("SubjectCar");
    r.Register<SubjectHouse>("SubjectHouse");
    r.Register<Subject_Bak>("Subject_Bak");
    r.Register<Subject_Ball>("Subject_Ball");
    r.Register<Subject_Bottle>("Subject_Bottle");
    r.Register<Subject_Cola>("Subject_Cola");
    r.Register<Subject_Hydrant>("Subject_Hydrant");
    r.Register<Subject_Pasta>("Subject_Pasta");
    r.Register<Subject_TirePile>("Subject_TirePile");
    r.Register<Subject_Tomato>("Subject_Tomato");
    // Just the concrete obstacle is listed: its base ObjSubject has a pure virtual Del and cannot
    // be instantiated. The same holds for Subject, the base of the edible kinds.
    r.Register<ObjSubject_Std>("ObjSubject_Std");
    r.Register<MoverCar>("MoverCar");
    r.Register<PosY>("PosY");
    r.Register<GroundShadow>("GroundShadow");
    r.Register<BreakManager>("BreakManager");
    r.Register<Break_standart>("Break_standart");
    r.Register<Break_ball_1>("Break_ball_1");
    r.Register<Break_house_1>("Break_house_1");
    r.Register<Break_objLamp>("Break_objLamp");
    r.Register<Break_car_1>("Break_car_1");
    r.Register<ChalkManager>("ChalkManager");
    r.Register<SubjectPeople>("SubjectPeople");
    r.Register<SubjectPeople_anim>("SubjectPeople_anim");
    r.Register<SubjectPeople_RagBoll>("SubjectPeople_RagBoll");
    r.Register<SubjectPeople_view>("SubjectPeople_view");
    r.Register<SubjectPeople_model>("SubjectPeople_model");
}

} // namespace Runner
