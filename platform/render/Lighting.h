#pragma once
// Scene-wide lighting: the directional light, ambient light and linear fog. RenderSettings is the
// global the game writes (fog distances follow the player); SceneLighting sets it from scene data.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

#include <vector>

namespace eng {

class RenderSettings {
public:
    static bool fog;
    static Color fogColor;
    // Linear fog: no fog before the start distance, full fog after the end distance (from the camera).
    static float fogStartDistance;
    static float fogEndDistance;
    static Color ambientLight;
    // Back to the defaults (a new scene, a test).
    static void Reset();
};

// A directional light: it shines along its transform's forward axis.
class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 1;

    void Fields(FieldVisitor& f) override {
        f("color", color);
        f("intensity", intensity);
    }
    ~Light() override { OnDisable(); }
    void OnEnable() override;
    void OnDisable() override;
    // The first enabled light, or null.
    static Light* main();

private:
    static std::vector<Light*> lights_;
};

// Applies its values to RenderSettings when enabled.
class SceneLighting : public Component {
public:
    bool fog = true;
    Color fogColor{0.75f, 0.85f, 0.95f, 1};
    float fogStartDistance = 30;
    float fogEndDistance = 50;
    Color ambientLight{0.35f, 0.38f, 0.45f, 1};

    void Fields(FieldVisitor& f) override {
        f("fog", fog);
        f("fogColor", fogColor);
        f("fogStartDistance", fogStartDistance);
        f("fogEndDistance", fogEndDistance);
        f("ambientLight", ambientLight);
    }
    void Awake() override { Apply(); }
    void Apply() const;
};

} // namespace eng
