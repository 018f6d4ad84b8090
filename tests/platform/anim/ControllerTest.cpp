// Controller files: what a good one reads as, and one clear message for each kind of bad one.
#include "AnimTestSupport.h"

#include "platform/anim/Animator.h"

namespace animtest {
namespace {

const char* kClip =
    R"({"length":1,"curves":[{"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]}]}]})";

// A controller around the given parameters, states and transitions (JSON list bodies).
std::string
Controller(const std::string& params, const std::string& transitions,
           const std::string& states =
               R"({"name":"A","clip":"anim/a.clip.json"},{"name":"B","clip":"anim/a.clip.json"})") {
    // The bodies go between the brackets as they stand, so several entries need their own commas
    // and an empty string gives an empty list: Controller("", "") writes empty "parameters" and
    // "transitions" around the two states A and B. No "defaultState" is written.
    return R"({"parameters":[)" + params + R"(],"states":[)" + states + R"(],"transitions":[)" + transitions +
           "]}";
}

// Loads one file that uses every parameter type and both kinds of transition source, then checks
// the values that are written out as well as those that are left to defaults.
TEST(AnimatorController, ReadsParametersStatesAndTransitions) {
    TempDir dir;
    dir.Write("anim/a.clip.json", kClip);
    dir.Write("anim/c.controller.json", R"({
      "// ": "comments are keys starting with //",
      "parameters": [ {"name":"i","type":"int","default":3}, {"name":"f","type":"float","default":0.5},
                      {"name":"b","type":"bool","default":true}, {"name":"go","type":"trigger"} ],
      "defaultState": "B",
      "states": [ {"name":"A","clip":"anim/a.clip.json"}, {"name":"B","clip":"anim/a.clip.json","speed":2} ],
      "transitions": [
        {"from":"A","to":"B","duration":0.1,"exitTime":0.5},
        {"from":"*","to":"A","conditions":[{"param":"go"},{"param":"i","op":"notEqual","value":0}]} ] })");
    // The root is shared by the whole AnimAssets class. The controller path and the clip paths
    // inside it are relative to this root, so it has to be set before the load.
    AnimAssets::SetRoot(dir.root());
    std::string error;
    auto c = AnimAssets::LoadController("anim/c.controller.json", "test", &error);
    // Stops here if the file is refused, since the checks below dereference c.
    ASSERT_TRUE(c) << error;
    ASSERT_EQ(c->parameters.size(), 4u);
    EXPECT_EQ(c->parameters[0].defaultInt, 3);
    EXPECT_FLOAT_EQ(c->parameters[1].defaultFloat, 0.5f);
    EXPECT_TRUE(c->parameters[2].defaultBool);
    EXPECT_EQ(c->parameters[3].type, AnimatorParameterType::Trigger);
    // The id is the hash of the name, so a caller that hashes "go" for itself addresses this same
    // parameter.
    EXPECT_EQ(c->parameters[3].id, Animator::StringToHash("go"));
    // The default state is kept as an index in file order: B is the second entry, hence 1.
    EXPECT_EQ(c->defaultState, 1);
    EXPECT_FLOAT_EQ(c->states[1].speed, 2);
    EXPECT_EQ(c->states[0].clip, c->states[1].clip); // one clip asset, read once
    // Transitions are grouped by the index of the state they leave, so A's single one is at
    // [0][0]. The one from "*" has no source state and goes to anyStateTransitions instead.
    ASSERT_EQ(c->stateTransitions[0].size(), 1u);
    EXPECT_TRUE(c->stateTransitions[0][0].hasExitTime);
    EXPECT_FLOAT_EQ(c->stateTransitions[0][0].duration, 0.1f);
    ASSERT_EQ(c->anyStateTransitions.size(), 1u);
    EXPECT_FLOAT_EQ(c->anyStateTransitions[0].duration, 0.25f); // the default cross-fade
    // The trigger condition names just its parameter, while the int condition also carries an
    // operator and a value. Both forms have to be kept.
    EXPECT_EQ(c->anyStateTransitions[0].conditions.size(), 2u);
    AnimAssets::SetRoot({});
}

// One file that must be refused. The name labels the row in a failure trace, the text is the whole
// controller file, and the fault is a part of the message that has to appear.
struct BadController {
    const char* name;
    // Owns its text, unlike the two literals beside it, because many rows build theirs at run time
    // with Controller().
    std::string text;
    const char* fault;
};

// One declaration for each parameter type: int i, float f, bool b and trigger go. Rows pass them
// to Controller(), and the duplicate row joins kI to itself with a comma.
const std::string kI = R"({"name":"i","type":"int"})";
const std::string kF = R"({"name":"f","type":"float"})";
const std::string kB = R"({"name":"b","type":"bool"})";
const std::string kT = R"({"name":"go","type":"trigger"})";

// Rows that test one entry keep the rest of the file valid, so that the fault they name is the one
// reported. The transition to 'Z', for instance, carries a condition, because a transition with
// neither conditions nor an exit time is a fault of its own.
std::vector<BadController> BadControllers() {
    // The row with "state" in place of "states" has no states list either, so it also fixes that
    // the unknown key is what gets reported. The row for a clip outside the assets stops after the
    // path and colon, which leaves the wording of the reason open.
    return {
        {"not JSON", "{", "not valid JSON"},
        {"misspelt key", R"({"state":[]})", "unknown key \"state\""},
        {"no states", R"({"parameters":[]})", "has no \"states\" list"},
        {"empty states", R"({"states":[]})", "\"states\" is empty"},
        {"state without clip", R"({"states":[{"name":"A"}]})", "state 'A': needs \"clip\""},
        {"clip missing", R"({"states":[{"name":"A","clip":"anim/none.clip.json"}]})",
         "state 'A': anim/none.clip.json: file not found"},
        {"clip broken", R"({"states":[{"name":"A","clip":"anim/broken.clip.json"}]})",
         "state 'A': anim/broken.clip.json: curve 0: needs \"property\""},
        {"clip outside assets", R"({"states":[{"name":"A","clip":"../a.clip.json"}]})",
         "state 'A': ../a.clip.json: "},
        {"duplicate state",
         Controller("", "",
                    R"({"name":"A","clip":"anim/a.clip.json"},{"name":"A","clip":"anim/a.clip.json"})"),
         "state 'A': is declared twice"},
        {"reserved state name", Controller("", "", R"({"name":"*","clip":"anim/a.clip.json"})"),
         "'*' is reserved for any state"},
        {"unknown parameter type", Controller(R"({"name":"x","type":"double"})", ""),
         "parameter 'x': type 'double' is not int, float, bool or trigger"},
        {"duplicate parameter", Controller(kI + "," + kI, ""), "parameter 'i': is declared twice"},
        {"int default not whole", Controller(R"({"name":"i","type":"int","default":1.5})", ""),
         "the default of an int must be a whole number"},
        {"trigger with default", Controller(R"({"name":"t","type":"trigger","default":true})", ""),
         "a trigger has no default"},
        {"unknown default state", R"({"defaultState":"Z","states":[{"name":"A","clip":"anim/a.clip.json"}]})",
         "\"defaultState\" names no state: 'Z'"},
        {"transition to nowhere",
         Controller(kB, R"({"from":"A","to":"Z","conditions":[{"param":"b","op":"true"}]})"),
         "transition 0: \"to\" names no state: 'Z'"},
        {"transition from nowhere",
         Controller(kB, R"({"from":"Z","to":"A","conditions":[{"param":"b","op":"true"}]})"),
         "transition 0: \"from\" names no state: 'Z'"},
        {"undeclared parameter",
         Controller(kB, R"({"from":"A","to":"B","conditions":[{"param":"nope","op":"true"}]})"),
         "transition 0: condition 0: parameter 'nope' is not declared"},
        {"float equals",
         Controller(kF, R"({"from":"A","to":"B","conditions":[{"param":"f","op":"equals","value":1}]})"),
         "operator 'equals' does not apply to float 'f'"},
        {"bool greater",
         Controller(kB, R"({"from":"A","to":"B","conditions":[{"param":"b","op":"greater","value":1}]})"),
         "operator 'greater' does not apply to bool 'b'"},
        {"bool with a value",
         Controller(kB, R"({"from":"A","to":"B","conditions":[{"param":"b","op":"true","value":1}]})"),
         "operator 'true' takes no value"},
        {"trigger with op",
         Controller(kT, R"({"from":"A","to":"B","conditions":[{"param":"go","op":"true"}]})"),
         "operator 'true' does not apply to trigger 'go'"},
        {"int value not whole",
         Controller(kI, R"({"from":"A","to":"B","conditions":[{"param":"i","op":"equals","value":1.5}]})"),
         "the value for int 'i' must be a whole number"},
        {"int without value",
         Controller(kI, R"({"from":"A","to":"B","conditions":[{"param":"i","op":"less"}]})"),
         "condition 0: needs \"value\""},
        {"no op", Controller(kF, R"({"from":"A","to":"B","conditions":[{"param":"f"}]})"),
         "condition 0: needs \"op\""},
        {"fires forever", Controller("", R"({"from":"*","to":"B"})"),
         "transition 0: has neither conditions nor an exit time"},
        {"negative duration",
         Controller(kB, R"({"from":"A","to":"B","duration":-1,"conditions":[{"param":"b","op":"true"}]})"),
         "\"duration\" is negative"},
        {"self flag on a state transition",
         Controller(
             kB,
             R"({"from":"A","to":"A","canTransitionToSelf":true,"conditions":[{"param":"b","op":"true"}]})"),
         "\"canTransitionToSelf\" is for any-state transitions"},
    };
}

// Loads each bad file twice under different owners. Both loads return null, but the second adds no
// line to the log, so the message is given once per file and carries the first owner's name.
TEST(AnimatorController, BadFilesGiveOneMessageNamingTheFileAndTheFault) {
    TempDir dir;
    dir.Write("anim/a.clip.json", kClip);
    // Curve 0 has no property. The "clip broken" row points at this file and expects the clip's
    // own message to come through behind the state's name.
    dir.Write("anim/broken.clip.json", R"({"curves":[{"path":"A","keys":[]}]})");
    AnimAssets::SetRoot(dir.root());
    // Numbers the files bad0, bad1 and so on. A second load of one path is expected to stay
    // silent, so rows that shared a path could hide each other's messages.
    int n = 0;
    for (const auto& bad : BadControllers()) {
        SCOPED_TRACE(bad.name);
        const std::string file = "anim/bad" + std::to_string(n++) + ".controller.json";
        dir.Write(file, bad.text);
        // Made anew for each row, so the line count below covers these two loads alone.
        LogCapture log;
        std::string error;
        EXPECT_EQ(AnimAssets::LoadController(file, "Animator on 'P'", &error), nullptr);
        EXPECT_EQ(AnimAssets::LoadController(file, "Animator on 'Q'"), nullptr);
        // A search with rfind from position 0 can match only at the very start, so this asks that
        // the message begins with the file's path.
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(bad.fault), std::string::npos) << error;
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "Animator on 'P': " + error);
    }
    // Cleared so that later tests in the same process do not resolve their paths under this test's
    // folder.
    AnimAssets::SetRoot({});
}

} // namespace
} // namespace animtest
