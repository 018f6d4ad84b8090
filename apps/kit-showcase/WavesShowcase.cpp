/*
 * Moves a rider round a circle and lays it on a wave surface. Each scene update advances the
 * stored angle, finds the spot and heading on the circle, samples the waves at five points under
 * the hull, and turns their mean height and tilt into the object's position and rotation. The same
 * code serves sea and sand through the template parameter, and both forms are instantiated and
 * registered here.
 */
#include "apps/kit-showcase/WavesShowcase.h"

#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace showcase {

template <class IWaves>
void SurfaceRider<IWaves>::Do(float timeDelta) {
    angle += speed * timeDelta;
    const float a = angle * eng::Mathf::Deg2Rad;
    const eng::Vector3 pos = centre + eng::Vector3(std::sin(a), 0, std::cos(a)) * radius;
    // Heading along the circle, clockwise seen from above.
    const eng::Vector3 forward = eng::Vector3(std::cos(a), 0, -std::sin(a)) * (speed >= 0 ? 1.0f : -1.0f);
    const eng::Vector3 side = eng::Vector3::Cross(eng::Vector3::up(), forward);

    const eng::Vector3 samples[] = {pos + forward * halfLength, pos - forward * halfLength,
                                    pos + side * halfWidth, pos - side * halfWidth, pos};
    float height = 0;
    eng::Vector3 normal;
    for (const eng::Vector3& s : samples) {
        height += waves->Get_PosWave(s).y;
        normal = normal + waves->Get_Normal(s);
    }
    height /= static_cast<float>(std::size(samples));
    // The hull spans several cells: the line from stern to bow and from side to side tilt it, and
    // the surface normals under it steady that.
    const eng::Vector3 along =
        forward * (2 * halfLength) +
        eng::Vector3::up() * (waves->Get_PosWave(samples[0]).y - waves->Get_PosWave(samples[1]).y);
    const eng::Vector3 across =
        side * (2 * halfWidth) +
        eng::Vector3::up() * (waves->Get_PosWave(samples[2]).y - waves->Get_PosWave(samples[3]).y);
    const eng::Vector3 up =
        (eng::Vector3::Cross(along, across).normalized() + normal.normalized()).normalized();

    const eng::Quaternion heading = eng::Quaternion::LookRotation(forward);
    const eng::Quaternion target = eng::Quaternion::FromToRotation(eng::Vector3::up(), up) * heading;
    eng::Transform& t = transform();
    // The first update snaps to the target rotation, since there is no earlier pose to ease from.
    // After that the step depends on elapsed time and not on frame rate: with settle 0.25, a step
    // of 0.25 s gives 1 - e^-1, about 0.63. A settle of zero also snaps, which avoids the
    // division.
    const float k = placed && settle > 0 ? 1.0f - std::exp(-timeDelta / settle) : 1.0f;
    t.SetPositionAndRotation(eng::Vector3(pos.x, height - draft, pos.z),
                             eng::Quaternion::Slerp(t.rotation(), target, k));
    placed = true;
}

using SeaBoat = SurfaceRider<Groundwork::ISeaManager>;
using SandRover = SurfaceRider<Groundwork::ISandManager>;
// Do is defined in this source file, so other files can link only to the forms instantiated here.
template class SurfaceRider<Groundwork::ISeaManager>;
template class SurfaceRider<Groundwork::ISandManager>;

void RegisterWavesShowcase(eng::ComponentRegistry& registry) {
    registry.Register<SeaBoat>("SeaBoat");
    registry.Register<SandRover>("SandRover");
}

} // namespace showcase
