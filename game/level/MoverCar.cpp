#include "game/level/MoverCar.h"

namespace Runner {

// The follower arrives with the animation module; until then a car stays where it stands.
void MoverCar::Start() {}

} // namespace Runner
