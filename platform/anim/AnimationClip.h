#pragma once
// Keyframe clips: curves on transform paths relative to the animated object.
//
// Clip file (assets/anim/<name>.clip.json):
//   { "length": 1.0,                  // seconds; optional, defaults to the last key's time
//     "loop": true,                    // optional, false by default
//     "curves": [
//       { "path": "Hips/ArmL",         // child names below the animated object; "" is the object itself
//         "property": "rotation",      // "position" | "rotation" (Euler degrees) | "quaternion" [x, y, z, w]
//         | "scale" "interpolation": "smooth",   // "linear" (default) | "smooth" (cubic through the keys)
//         "keys": [ { "t": 0, "v": [0, 0, 30] }, { "t": 0.5, "v": [0, 0, -30] }, { "t": 1, "v": [0, 0, 30] }
//         ] } ] }
// Keys are in increasing time. Before the first key a curve holds the first value, after the last
// key the last value. Euler curves interpolate the angles themselves (so a key can turn more than
// half a turn); quaternion curves take the shorter way between keys.
#include "platform/math/Quaternion.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

// An animation asset that cannot be used; the message names the file and what is wrong.
class AnimAssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which part of a transform a curve drives. Euler and quaternion curves both drive the rotation.
enum class AnimChannel { Position = 0, Rotation = 1, Scale = 2 };

enum class CurveInterpolation { Linear = 0, Smooth = 1 };

struct ClipCurve {
    std::string path;
    AnimChannel channel = AnimChannel::Position;
    bool euler = false; // rotation keys are Euler degrees rather than quaternions
    CurveInterpolation interpolation = CurveInterpolation::Linear;
    std::vector<float> times;
    std::vector<Vector4> values;   // x, y, z (and w for quaternions)
    std::vector<Vector4> tangents; // per key, value change per second (smooth curves)

    // The curve's raw value at time t (Euler degrees for Euler curves).
    Vector4 Evaluate(float t) const;
    // The value as the transform takes it: a unit quaternion (x, y, z, w) for rotations.
    Vector4 EvaluateChannel(float t) const;
    // Euler degrees (x, y, z) as the rotation Quaternion::Euler gives, to float precision.
    static Quaternion EulerRotation(const Vector4& degrees);
};

class AnimationClip {
public:
    std::string file; // the asset path it was read from
    float length = 0;
    bool loop = false;
    std::vector<ClipCurve> curves;

    // Local clip time for a state that has played for `time` seconds: wrapped when looping,
    // held at the end otherwise.
    float ClipTime(float time) const;

    // Reads a clip document. Throws AnimAssetError naming `file` and the fault.
    static std::shared_ptr<const AnimationClip> Parse(const nlohmann::json& doc, const std::string& file);
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

} // namespace eng
