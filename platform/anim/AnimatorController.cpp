/*
 * Turns a parsed JSON document into a controller and finds its parameters and states by id, name
 * or hash. Parse reads the sections in a fixed order, because transitions refer to parameters and
 * states by name and store them as indices into lists that must already be filled. The readers all
 * append to one controller and report faults through the same Reader, relying on Fail not to
 * return. They also refuse two names with equal hashes in one list, which is what makes a search
 * by hash alone unambiguous.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/AnimJson.h"

#include <nlohmann/json.hpp>

namespace eng {

// Returns a position in `parameters`, or -1. Conditions store that position, so the order of the
// list must not change once transitions have been read.
int AnimatorController::FindParameter(int id) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id) return static_cast<int>(i);
    return -1;
}

// Searches by hash, then compares the text, so an unknown name that happens to share a state's
// hash yields -1 instead of the wrong state. There is no second candidate to try, as ReadStates
// rejects equal hashes.
int AnimatorController::FindState(std::string_view name) const {
    const int i = FindStateByHash(AnimatorNameHash(name));
    return i >= 0 && states[static_cast<size_t>(i)].name == name ? i : -1;
}

// Compares the hash only; a caller that still has the name gets the stricter check from FindState.
int AnimatorController::FindStateByHash(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

namespace {

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "float";
    case AnimatorParameterType::Int:
        return "int";
    case AnimatorParameterType::Bool:
        return "bool";
    case AnimatorParameterType::Trigger:
        return "trigger";
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a string.
    return "?";
}

// Fills the parameter list in file order. The section is optional, and without it any condition
// fails later as naming an undeclared parameter.
void ReadParameters(const nlohmann::json& doc, animjson::Reader& r, AnimatorController& c) {
    if (!doc.contains("parameters")) return;
    const auto& list = doc["parameters"];
    if (!list.is_array()) r.Fail("", "\"parameters\" must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& jp = list[i];
        // Faults are located by index until the name is known, and by name from then on.
        std::string where = "parameter " + std::to_string(i);
        r.RequireObject(jp, where);
        r.OnlyKeys(jp, where, {"name", "type", "default"});
        AnimatorParameter p;
        p.name = r.RequiredString(jp, "name", where);
        if (p.name.empty()) r.Fail(where, "the name is empty");
        where = "parameter '" + p.name + "'";
        p.id = AnimatorNameHash(p.name);
        // Comparing with the earlier entries is enough, since each pair meets when its later
        // member is read. Different names can share a 32-bit hash, and a lookup by id could not
        // tell them apart.
        for (const auto& other : c.parameters) {
            if (other.name == p.name) r.Fail(where, "is declared twice");
            if (other.id == p.id) r.Fail(where, "has the same hash as '" + other.name + "'; rename one");
        }
        const std::string type = r.RequiredString(jp, "type", where);
        const bool hasDefault = jp.contains("default");
        // Null means the file gives no default, and the zero or false from the struct's
        // initialisers stands.
        const nlohmann::json* d = hasDefault ? &jp["default"] : nullptr;
        if (type == "float") {
            p.type = AnimatorParameterType::Float;
            if (d) p.defaultFloat = r.Number(*d, where, "the default");
        } else if (type == "int") {
            p.type = AnimatorParameterType::Int;
            if (d) {
                // The test is on how the number is written: 3 passes, while 3.0 is parsed as a
                // floating-point value and fails.
                if (!d->is_number_integer()) r.Fail(where, "the default of an int must be a whole number");
                // Read as 64 bits so that the range is tested before narrowing: 3000000000 is
                // refused here instead of turning into a negative int.
                const auto v = d->get<int64_t>();
                if (v < INT32_MIN || v > INT32_MAX) r.Fail(where, "the default is out of range");
                p.defaultInt = static_cast<int>(v);
            }
        } else if (type == "bool") {
            p.type = AnimatorParameterType::Bool;
            if (d) {
                if (!d->is_boolean()) r.Fail(where, "the default of a bool must be true or false");
                p.defaultBool = d->get<bool>();
            }
        } else if (type == "trigger") {
            p.type = AnimatorParameterType::Trigger;
            if (d) r.Fail(where, "a trigger has no default");
        } else {
            r.Fail(where, "type '" + type + "' is not int, float, bool or trigger");
        }
        c.parameters.push_back(std::move(p));
    }
}

// Fills the state list in file order. At least one state is required, so the controller's initial
// default index of 0 is valid once this returns.
void ReadStates(const nlohmann::json& doc, animjson::Reader& r, AnimatorController& c,
                const AnimatorController::ClipLoader& loadClip) {
    if (!doc.contains("states")) r.Fail("", "has no \"states\" list");
    const auto& list = doc["states"];
    if (!list.is_array()) r.Fail("", "\"states\" must be a list");
    if (list.empty()) r.Fail("", "\"states\" is empty");
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& js = list[i];
        std::string where = "state " + std::to_string(i);
        r.RequireObject(js, where);
        r.OnlyKeys(js, where, {"name", "clip", "speed"});
        AnimatorState s;
        s.name = r.RequiredString(js, "name", where);
        if (s.name.empty()) r.Fail(where, "the name is empty");
        // Transitions write '*' as their source to mean any state, so a state of that name could
        // not be told apart from it.
        if (s.name == "*") r.Fail(where, "'*' is reserved for any state");
        where = "state '" + s.name + "'";
        s.nameHash = AnimatorNameHash(s.name);
        for (const auto& other : c.states) {
            if (other.name == s.name) r.Fail(where, "is declared twice");
            if (other.nameHash == s.nameHash)
                r.Fail(where, "has the same hash as '" + other.name + "'; rename one");
        }
        s.speed = r.OptionalNumber(js, "speed", where, 1);
        const std::string clip = r.RequiredString(js, "clip", where);
        // A loader's exception is reported again through Fail, which adds the state that asked for
        // the clip. A loader that returns null instead is caught just below.
        try {
            s.clip = loadClip(clip);
        } catch (const std::exception& e) {
            r.Fail(where, e.what());
        }
        if (!s.clip) r.Fail(where, "clip '" + clip + "' could not be loaded");
        c.states.push_back(std::move(s));
    }
}

// Resolves the parameter's name to an index, then accepts only the operators that suit its type.
// Float conditions fill `threshold`, int conditions fill `intThreshold`, and bools and triggers
// leave both at zero.
AnimatorCondition ReadCondition(const nlohmann::json& jc, const std::string& where, animjson::Reader& r,
                                const AnimatorController& c) {
    r.RequireObject(jc, where);
    r.OnlyKeys(jc, where, {"param", "op", "value"});
    const std::string name = r.RequiredString(jc, "param", where);
    AnimatorCondition cond;
    cond.parameter = c.FindParameter(AnimatorNameHash(name));
    // FindParameter matches hashes only, so the name is compared as well. The index test comes
    // first because -1 must not reach the list.
    if (cond.parameter < 0 || c.parameters[static_cast<size_t>(cond.parameter)].name != name)
        r.Fail(where, "parameter '" + name + "' is not declared");
    const AnimatorParameter& p = c.parameters[static_cast<size_t>(cond.parameter)];
    // Only a trigger may leave the operator out. Other types get an empty string, which the next
    // check refuses, just as it refuses an operator written as "".
    const std::string op =
        r.OptionalString(jc, "op", where, p.type == AnimatorParameterType::Trigger ? "set" : "");
    if (op.empty()) r.Fail(where, "needs \"op\"");
    const std::string bad = "operator '" + op + "' does not apply to " + TypeName(p.type) + " '" + name + "'";
    auto noValue = [&] {
        if (jc.contains("value")) r.Fail(where, "operator '" + op + "' takes no value");
    };
    switch (p.type) {
    case AnimatorParameterType::Trigger:
        if (op != "set") r.Fail(where, bad);
        noValue();
        // A set trigger is stored with the same operator as a true bool; the parameter's type
        // still tells the two apart.
        cond.op = ConditionOp::True;
        break;
    case AnimatorParameterType::Bool:
        if (op == "true")
            cond.op = ConditionOp::True;
        else if (op == "false")
            cond.op = ConditionOp::False;
        else
            r.Fail(where, bad);
        noValue();
        break;
    case AnimatorParameterType::Float:
        if (op == "greater")
            cond.op = ConditionOp::Greater;
        else if (op == "less")
            cond.op = ConditionOp::Less;
        else
            r.Fail(where, bad);
        cond.threshold = r.RequiredNumber(jc, "value", where);
        break;
    case AnimatorParameterType::Int: {
        if (op == "equals")
            cond.op = ConditionOp::Equals;
        else if (op == "notEqual")
            cond.op = ConditionOp::NotEqual;
        else if (op == "greater")
            cond.op = ConditionOp::Greater;
        else if (op == "less")
            cond.op = ConditionOp::Less;
        else
            r.Fail(where, bad);
        if (!jc.contains("value")) r.Fail(where, "needs \"value\"");
        const auto& v = jc["value"];
        // Whole numbers only, so that "equals" and "notEqual" compare exactly; floats are offered
        // neither operator.
        if (!v.is_number_integer()) r.Fail(where, "the value for int '" + name + "' must be a whole number");
        const auto iv = v.get<int64_t>();
        if (iv < INT32_MIN || iv > INT32_MAX) r.Fail(where, "the value is out of range");
        cond.intThreshold = static_cast<int>(iv);
        break;
    }
    }
    return cond;
}

// Reads transitions after the states and parameters they name, and files each one under its source
// state or under any state.
void ReadTransitions(const nlohmann::json& doc, animjson::Reader& r, AnimatorController& c) {
    // Sized before the early return, so every state has a list even when the file has no
    // transitions: three states give three empty lists, and indexing by state stays valid.
    c.stateTransitions.assign(c.states.size(), {});
    if (!doc.contains("transitions")) return;
    const auto& list = doc["transitions"];
    if (!list.is_array()) r.Fail("", "\"transitions\" must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& jt = list[i];
        const std::string where = "transition " + std::to_string(i);
        r.RequireObject(jt, where);
        r.OnlyKeys(jt, where, {"from", "to", "duration", "exitTime", "canTransitionToSelf", "conditions"});
        AnimatorTransition t;
        const std::string from = r.RequiredString(jt, "from", where);
        const std::string to = r.RequiredString(jt, "to", where);
        // For '*' the source keeps its initial -1, which marks an any-state transition in the
        // checks below.
        if (from != "*") {
            t.from = c.FindState(from);
            if (t.from < 0) r.Fail(where, "\"from\" names no state: '" + from + "'");
        }
        t.to = c.FindState(to);
        if (t.to < 0) r.Fail(where, "\"to\" names no state: '" + to + "'");
        t.duration = r.OptionalNumber(jt, "duration", where, 0.25f);
        if (t.duration < 0) r.Fail(where, "\"duration\" is negative");
        if (jt.contains("exitTime")) {
            // A separate flag is needed because 0 is a valid exit time and cannot stand for
            // "none". There is no upper limit here: 1.5 is accepted as one and a half clip
            // lengths.
            t.hasExitTime = true;
            t.exitTime = r.RequiredNumber(jt, "exitTime", where);
            if (t.exitTime < 0) r.Fail(where, "\"exitTime\" is negative");
        }
        t.canTransitionToSelf = r.OptionalBool(jt, "canTransitionToSelf", where, false);
        // Only an explicit true is refused on a named source; writing false there is harmless.
        if (t.canTransitionToSelf && t.from >= 0)
            r.Fail(where, "\"canTransitionToSelf\" is for any-state transitions");
        if (jt.contains("conditions")) {
            const auto& conds = jt["conditions"];
            if (!conds.is_array()) r.Fail(where, "\"conditions\" must be a list");
            for (size_t k = 0; k < conds.size(); ++k)
                t.conditions.push_back(
                    ReadCondition(conds[k], where + ": condition " + std::to_string(k), r, c));
        }
        // It would fire on every check: from its state at once, from any state every frame.
        if (t.conditions.empty() && !t.hasExitTime) r.Fail(where, "has neither conditions nor an exit time");
        // Appending keeps file order within each list, and that order decides which of several
        // transitions that hold fires first.
        if (t.from < 0)
            c.anyStateTransitions.push_back(std::move(t));
        else
            c.stateTransitions[static_cast<size_t>(t.from)].push_back(std::move(t));
    }
}

} // namespace

// Returns a controller only when the whole document has been accepted; if a reader throws, the
// partly filled one is released with its shared pointer. The result is const, so its users can
// share it.
std::shared_ptr<const AnimatorController>
AnimatorController::Parse(const nlohmann::json& doc, const std::string& file, const ClipLoader& loadClip) {
    animjson::Reader r(file);
    r.RequireObject(doc, "");
    r.OnlyKeys(doc, "", {"parameters", "states", "defaultState", "transitions"});
    auto c = std::make_shared<AnimatorController>();
    c->file = file;
    ReadParameters(doc, r, *c);
    ReadStates(doc, r, *c, loadClip);
    // Without this key the index stays 0, the first state in the file.
    if (doc.contains("defaultState")) {
        const std::string name = r.RequiredString(doc, "defaultState", "");
        c->defaultState = c->FindState(name);
        if (c->defaultState < 0) r.Fail("", "\"defaultState\" names no state: '" + name + "'");
    }
    ReadTransitions(doc, r, *c);
    return c;
}

} // namespace eng
