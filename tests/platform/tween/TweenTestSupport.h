/*
 * Lets tween tests step time by hand and animate plain value holders. The fixture makes its own
 * manager the current one, and that manager advances when Run or Step feeds it frames. The holders
 * keep what is written through their setters in public fields, so a test can start a tween, step
 * frames and read the result back.
 */
#pragma once
// Fixture and stand-ins for the engine objects the shortcuts animate.
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace eng::testing {

// A manager made current for the test, stepped with fixed frames.
class TweenFixture : public ::testing::Test {
protected:
    TweenFixture() { TweenManager::SetCurrent(&tweens); }
    // This body runs before the tweens member is destroyed, so the current pointer never refers to
    // a dead manager.
    ~TweenFixture() override { TweenManager::SetCurrent(nullptr); }

    // Runs whole frames of dt (scaled and unscaled alike) covering `seconds`.
    void Run(float seconds, float dt = 0.125f) {
        // Rounds to the nearest whole frame: 1 second at 0.125 gives 8 frames, while 0.3 gives
        // 2.4, so 2 frames and 0.25 seconds.
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) tweens.Update(dt, dt);
    }
    void Step(float dt) { tweens.Update(dt, dt); }

    TweenManager tweens;
};

struct FakeTransform {
    Vector3 localPos;
    Quaternion localRot;
    Vector3 scale{1, 1, 1};
    // World and local accessors share one field, as if the transform had no parent.
    Vector3 position() const { return localPos; }
    void SetPosition(const Vector3& v) { localPos = v; }
    Vector3 localPosition() const { return localPos; }
    void SetLocalPosition(const Vector3& v) { localPos = v; }
    Quaternion rotation() const { return localRot; }
    void SetRotation(const Quaternion& q) { localRot = q; }
    Quaternion localRotation() const { return localRot; }
    void SetLocalRotation(const Quaternion& q) { localRot = q; }
    Vector3 localScale() const { return scale; }
    void SetLocalScale(const Vector3& v) { scale = v; }
    Vector3 eulerAngles() const { return localRot.eulerAngles(); }
    Vector3 localEulerAngles() const { return localRot.eulerAngles(); }
};

struct FakeCanvasGroup {
    float a = 1;
    float alpha() const { return a; }
    void SetAlpha(float v) { a = v; }
};

struct FakeRectTransform {
    Vector2 anchored;
    Vector2 anchoredPosition() const { return anchored; }
    void SetAnchoredPosition(Vector2 v) { anchored = v; }
};

struct FakeImage {
    Color c = Color::white();
    Color color() const { return c; }
    void SetColor(const Color& v) { c = v; }
};

struct FakeMaterial {
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, Color, std::less<>> colors{{"_Color", Color::white()}, {"_SpecColor", Color::black()}};
    Color GetColor(std::string_view name) const {
        auto it = colors.find(name);
        // An unknown name reads as clear, while setting one adds it.
        return it == colors.end() ? Color::clear() : it->second;
    }
    void SetColor(std::string_view name, const Color& v) { colors.insert_or_assign(std::string(name), v); }
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& v) { SetColor("_Color", v); }
};

// A weak reference in the engine's style: get() reads null once the object is gone.
template <class T>
struct FakeRef {
    T* object = nullptr;
    // Must point at a flag before get() is called, because get() dereferences it unconditionally.
    const bool* alive = nullptr;
    T* get() const { return *alive ? object : nullptr; }
};

} // namespace eng::testing
