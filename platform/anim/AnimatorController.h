#pragma once
// Animator controllers: parameters, states that play clips, and the transitions between them.
//
// Controller file (assets/anim/<name>.controller.json):
//   { "parameters": [ { "name": "Speed_f", "type": "float", "default": 0 },       // int | float | bool |
//   trigger
//                     { "name": "toBegin", "type": "trigger" } ],
//     "defaultState": "Idle",                                                     // optional: the first
//     state "states": [ { "name": "Idle", "clip": "anim/person/idle0.clip.json", "speed": 1 } ],
//     "transitions": [
//       { "from": "Idle", "to": "Walk", "duration": 0.25,                        // "from": "*" is any state
//         "exitTime": 0.9,                                                        // optional, normalised
//         time "canTransitionToSelf": false,                                           // optional, any-state
//         only "conditions": [ { "param": "Speed_f", "op": "greater", "value": 0.25 } ] } ] }
// Condition operators: int "equals" | "notEqual" | "greater" | "less" (integer value); float
// "greater" | "less"; bool "true" | "false" (no value); trigger "set" (the default; no value).
// A transition without conditions needs an exit time.
#include "platform/anim/AnimationClip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// 32-bit FNV-1a of a parameter or state name; Animator::StringToHash is the public name of it.
constexpr int AnimatorNameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorParameter {
    std::string name;
    int id = 0; // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionOp { True, False, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = 0; // index into the controller's parameters
    ConditionOp op = ConditionOp::True;
    float threshold = 0;
    int intThreshold = 0;
};

struct AnimatorTransition {
    int from = -1; // a state index, or -1 for any state
    int to = 0;
    float duration = 0.25f; // seconds of cross-fade
    bool hasExitTime = false;
    float exitTime = 0; // normalised time of the source state
    bool canTransitionToSelf = false;
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    ClipPtr clip;
    float speed = 1;
};

class AnimatorController {
public:
    std::string file;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    int defaultState = 0;
    // Checked in this order: any-state transitions first, then those of the current state, each in
    // file order; the first whose conditions hold fires.
    std::vector<AnimatorTransition> anyStateTransitions;
    std::vector<std::vector<AnimatorTransition>> stateTransitions; // by source state

    int FindParameter(int id) const;
    int FindState(std::string_view name) const;
    int FindStateByHash(int hash) const;

    // Loads the clip a state names (an asset path); throws AnimAssetError on failure.
    using ClipLoader = std::function<ClipPtr(const std::string& path)>;
    // Reads a controller document. Throws AnimAssetError naming `file` (or the clip's file) and the fault.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& doc, const std::string& file,
                                                           const ClipLoader& loadClip);
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

} // namespace eng
