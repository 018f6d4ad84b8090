/*
 * Reader takes typed values out of a parsed document and stops at the first one that does not fit.
 * The Required methods fail when the key is absent; the Optional ones use their fallback only in
 * that case, so a key that is present with the wrong type, null included, still fails. Callers
 * pass the place in the document as `where`, which goes into the message, and should call
 * RequireObject before asking for keys.
 */
#pragma once
// Checked reading of animation asset documents (internal to the module). Every fault throws one
// AnimAssetError: "<file>: <where>: <what>".
#include "platform/anim/AnimationClip.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng::animjson {

// Prints up to six significant digits without trailing zeros, so 0.5 stays "0.5" where
// std::to_string would give "0.500000".
inline std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Marked noreturn, so code after a failed check may rely on the checked condition without an
    // else. An empty `where` drops its part: "a.json: curve 0: has no keys" against "a.json: has
    // no keys".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw AnimAssetError(file_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    void RequireObject(const nlohmann::json& j, const std::string& where) const {
        if (!j.is_object())
            Fail(where, where.empty() ? "the document must be a JSON object" : "must be a JSON object");
    }

    // Keys starting with "//" are comments.
    void OnlyKeys(const nlohmann::json& j, const std::string& where,
                  std::initializer_list<std::string_view> known) const {
        // Refusing unknown keys turns a misspelt optional key into an error; otherwise its
        // fallback would be used in silence. The iterator's key() works only on objects.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k.rfind("//", 0) == 0) continue;
            bool ok = false;
            for (std::string_view n : known) ok = ok || k == n;
            if (!ok) Fail(where, "unknown key \"" + k + "\"");
        }
    }

    std::string RequiredString(const nlohmann::json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) Fail(where, std::string("needs \"") + key + "\"");
        if (!j[key].is_string()) Fail(where, std::string("\"") + key + "\" must be text");
        return j[key].get<std::string>();
    }
    std::string OptionalString(const nlohmann::json& j, const char* key, const std::string& where,
                               std::string fallback) const {
        return j.contains(key) ? RequiredString(j, key, where) : fallback;
    }
    float RequiredNumber(const nlohmann::json& j, const char* key, const std::string& where) const {
        if (!j.contains(key)) Fail(where, std::string("needs \"") + key + "\"");
        return Number(j[key], where, std::string("\"") + key + "\"");
    }
    float OptionalNumber(const nlohmann::json& j, const char* key, const std::string& where,
                         float fallback) const {
        return j.contains(key) ? RequiredNumber(j, key, where) : fallback;
    }
    bool OptionalBool(const nlohmann::json& j, const char* key, const std::string& where,
                      bool fallback) const {
        if (!j.contains(key)) return fallback;
        // Numbers are not taken as truth values: 0 and 1 fail here.
        if (!j[key].is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
        return j[key].get<bool>();
    }
    Vector4 RequiredVector(const nlohmann::json& j, const char* key, const std::string& where,
                           size_t arity) const {
        if (!j.contains(key)) Fail(where, std::string("needs \"") + key + "\"");
        const auto& v = j[key];
        // The count must match exactly, so [1, 2] fails for an arity of 3, and so does a list of
        // four.
        if (!v.is_array() || v.size() != arity)
            Fail(where,
                 std::string("\"") + key + "\" must be a list of " + std::to_string(arity) + " numbers");
        Vector4 out;
        // Components past the arity keep what Vector4's default constructor gave them. The arity
        // must not exceed four.
        for (size_t i = 0; i < arity; ++i)
            out[static_cast<int>(i)] = Number(v[i], where, std::string("\"") + key + "\"");
        return out;
    }
    // A finite number that fits a float.
    float Number(const nlohmann::json& v, const std::string& where, const std::string& what) const {
        if (!v.is_number()) Fail(where, what + " must be a number");
        const double d = v.get<double>();
        // The limit lies a little below the largest float, about 3.4e38, so the cast below cannot
        // overflow.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail(where, what + " is out of range");
        return static_cast<float>(d);
    }
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

} // namespace eng::animjson
