/*
 * Turns a clip document into checked curves and gives their values at any time. Parse goes through
 * the curves in order, checks every key as it is stored, settles the length, and then works out
 * the slopes of smooth curves. Playback comes in through ClipTime, which maps elapsed time into
 * the clip, and EvaluateChannel, which turns the raw result of Evaluate into what a transform
 * takes. The sampling code checks little itself: it relies on Parse for strictly rising key times
 * and equally long lists.
 */
#include "platform/anim/AnimationClip.h"

#include "platform/anim/AnimJson.h"
#include "platform/math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace eng {
namespace {

// Tangents are slopes per second, so they are multiplied by the segment length h to fit s, which
// runs from 0 to 1. Halfway, at s = 0.5, the weights are 0.5 for both values, 0.125 for m0 and
// -0.125 for m1.
Vector4 Hermite(const Vector4& v0, const Vector4& m0, const Vector4& v1, const Vector4& m1, float h,
                float s) {
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return v0 * h00 + m0 * (h10 * h) + v1 * h01 + m1 * (h11 * h);
}

// A quaternion too short to have a direction becomes the identity rotation instead of dividing by
// almost zero.
Vector4 Normalized(const Vector4& q) {
    const float n = std::sqrt(Vector4::Dot(q, q));
    return n > 1e-12f ? q / n : Vector4(0, 0, 0, 1);
}

// Catmull-Rom style slopes; flat at the ends unless a looping curve closes on itself, whose ends
// then share one slope so the cycle has no kink.
void ComputeTangents(ClipCurve& c, bool loop, float length) {
    const size_t n = c.times.size();
    // Linear curves get zero tangents too, so the three lists keep the same length.
    c.tangents.assign(n, Vector4::zero());
    if (c.interpolation != CurveInterpolation::Smooth || n < 2) return;
    // The slope at an inner key is that of the line between its neighbours: values 0 and 30 at
    // times 0 and 3 give 10 per second, whatever the middle value is.
    for (size_t i = 1; i + 1 < n; ++i)
        c.tangents[i] = (c.values[i + 1] - c.values[i - 1]) / (c.times[i + 1] - c.times[i - 1]);
    const bool closes = loop && n >= 3 && c.times.front() == 0 &&
                        Mathf::Approximately(c.times.back(), length, 1e-6f) &&
                        c.values.front() == c.values.back();
    if (closes) {
        // The time from the last key but one, across the seam, to the second key. With keys at 0,
        // 0.25, 0.75 and 1 in a clip of length 1 it is 0.25 + 0.25 = 0.5.
        const float span = c.times[1] + (length - c.times[n - 2]);
        c.tangents.front() = c.tangents.back() = (c.values[1] - c.values[n - 2]) / span;
    }
}

} // namespace

Quaternion ClipCurve::EulerRotation(const Vector4& degrees) {
    // The same turn as Quaternion::Euler (y, then x, then z), in float: clips are sampled for every
    // animated bone every frame, and the double sine and cosine switch the rounding mode each call.
    constexpr float kHalfRadian = 3.14159265358979f / 360.0f;
    // Quaternions are built from half angles, which the constant already includes: 90 degrees
    // becomes a quarter of pi.
    const float hx = degrees.x * kHalfRadian, hy = degrees.y * kHalfRadian, hz = degrees.z * kHalfRadian;
    const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    const float px = cy * sx, py = sy * cx, pz = -sy * sx, pw = cy * cx; // y then x
    return {px * cz + py * sz, py * cz - px * sz, pw * sz + pz * cz, pw * cz - pz * sz};
}

Vector4 ClipCurve::Evaluate(float t) const {
    const size_t n = times.size();
    if (n == 0) return Vector4::zero();
    // These two returns also cover a curve with a single key, and they leave i between 1 and n - 1
    // below, so both i - 1 and i are valid.
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // First key after t; no allocation, a handful of keys per curve.
    const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const float t0 = times[i - 1], t1 = times[i];
    const float h = t1 - t0;
    const float s = (t - t0) / h;
    if (interpolation == CurveInterpolation::Smooth)
        return Hermite(values[i - 1], tangents[i - 1], values[i], tangents[i], h, s);
    return Vector4::LerpUnclamped(values[i - 1], values[i], s);
}

// Blending two unit quaternions linearly gives a shorter one, about 0.92 long midway between keys
// a quarter turn apart, so the result is normalized again. Euler curves blend their angles first
// and are converted afterwards.
Vector4 ClipCurve::EvaluateChannel(float t) const {
    const Vector4 v = Evaluate(t);
    if (channel != AnimChannel::Rotation) return v;
    if (euler) {
        const Quaternion q = EulerRotation(v);
        return {q.x, q.y, q.z, q.w};
    }
    return Normalized(v);
}

// For a length of 1.5, a time of 4 gives 1 when looping and 1.5 otherwise.
float AnimationClip::ClipTime(float time) const {
    if (length <= 0) return 0;
    if (loop) return Mathf::Repeat(time, length);
    return Mathf::Clamp(time, 0.0f, length);
}

std::shared_ptr<const AnimationClip> AnimationClip::Parse(const nlohmann::json& doc,
                                                          const std::string& file) {
    animjson::Reader r(file);
    r.RequireObject(doc, "");
    r.OnlyKeys(doc, "", {"length", "loop", "curves"});
    auto clip = std::make_shared<AnimationClip>();
    clip->file = file;
    clip->loop = r.OptionalBool(doc, "loop", "", false);

    const auto* curves = doc.contains("curves") ? &doc["curves"] : nullptr;
    // The lines after a Fail count on it having thrown: curves is dereferenced right below.
    if (!curves) r.Fail("", "has no \"curves\" list");
    if (!curves->is_array()) r.Fail("", "\"curves\" must be a list");
    if (curves->empty()) r.Fail("", "\"curves\" is empty");

    float lastKey = 0;
    for (size_t ci = 0; ci < curves->size(); ++ci) {
        const auto& jc = (*curves)[ci];
        std::string where = "curve " + std::to_string(ci);
        r.RequireObject(jc, where);
        r.OnlyKeys(jc, where, {"path", "property", "interpolation", "keys"});
        ClipCurve c;
        c.path = r.RequiredString(jc, "path", where);
        const std::string prop = r.RequiredString(jc, "property", where);
        size_t arity = 3;
        if (prop == "position") {
            c.channel = AnimChannel::Position;
        } else if (prop == "rotation") {
            c.channel = AnimChannel::Rotation;
            c.euler = true;
        } else if (prop == "quaternion") {
            c.channel = AnimChannel::Rotation;
            arity = 4;
        } else if (prop == "scale") {
            c.channel = AnimChannel::Scale;
        } else {
            r.Fail(where, "property '" + prop + "' is not one of position, rotation, quaternion, scale");
        }
        where += " ('" + c.path + "' " + prop + ")";
        const std::string interp = r.OptionalString(jc, "interpolation", where, "linear");
        if (interp == "linear")
            c.interpolation = CurveInterpolation::Linear;
        else if (interp == "smooth")
            c.interpolation = CurveInterpolation::Smooth;
        else
            r.Fail(where, "interpolation '" + interp + "' is not linear or smooth");

        // Both "rotation" and "quaternion" use the Rotation channel, so one path cannot have a
        // curve of each.
        for (const ClipCurve& other : clip->curves)
            if (other.path == c.path && other.channel == c.channel)
                r.Fail(where, "a second curve for the same path and channel");

        if (!jc.contains("keys") || !jc["keys"].is_array()) r.Fail(where, "needs a \"keys\" list");
        const auto& keys = jc["keys"];
        if (keys.empty()) r.Fail(where, "has no keys");
        for (size_t ki = 0; ki < keys.size(); ++ki) {
            const auto& k = keys[ki];
            const std::string kw = where + ": key " + std::to_string(ki);
            r.RequireObject(k, kw);
            r.OnlyKeys(k, kw, {"t", "v"});
            const float t = r.RequiredNumber(k, "t", kw);
            if (t < 0) r.Fail(kw, "time " + animjson::Num(t) + " is negative");
            // Equal times are refused as well, because Evaluate and ComputeTangents divide by the
            // difference between key times.
            if (!c.times.empty() && !(t > c.times.back()))
                r.Fail(kw, "time " + animjson::Num(t) + " does not come after the previous key's " +
                               animjson::Num(c.times.back()));
            Vector4 v = r.RequiredVector(k, "v", kw, arity);
            if (arity == 4) {
                // Only the direction counts, so (0, 0, 0, 2) is accepted and stored as (0, 0, 0,
                // 1).
                if (Vector4::Dot(v, v) < 1e-12f) r.Fail(kw, "a quaternion of length zero");
                v = Normalized(v);
                // Neighbouring keys on the same hemisphere, so blending takes the short way.
                if (!c.values.empty() && Vector4::Dot(c.values.back(), v) < 0) v = -v;
            }
            c.times.push_back(t);
            c.values.push_back(v);
        }
        lastKey = std::max(lastKey, c.times.back());
        clip->curves.push_back(std::move(c));
    }

    if (doc.contains("length")) {
        // The length need not match the keys. If it is longer, the last value is held; if shorter,
        // ClipTime never reaches the keys beyond it.
        const float length = r.RequiredNumber(doc, "length", "");
        if (!(length > 0)) r.Fail("", "\"length\" must be above zero");
        clip->length = length;
    } else {
        // Animator divides by the clip length, so it must never be zero.
        if (!(lastKey > 0)) r.Fail("", "no \"length\" and every key is at time 0");
        clip->length = lastKey;
    }
    // This waits until the length is known, since a looping curve closes only if its last key lies
    // at the end of the clip.
    for (ClipCurve& c : clip->curves) ComputeTangents(c, clip->loop, clip->length);
    return clip;
}

} // namespace eng
