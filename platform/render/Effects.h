#pragma once
// Renderers whose geometry is built every frame facing the camera: trails behind moving objects,
// lines through points, and particle systems. Their simulation runs in the render pass on scaled
// time, headless as well, so counts and bounds are the same with or without a window.
#include "platform/math/Random.h"
#include "platform/render/Renderer.h"

#include <vector>

namespace eng {

enum class LineTextureMode { Stretch = 0, Tile = 1 };

// Camera-facing geometry in world space, rebuilt per camera.
struct RibbonGeometry {
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    std::vector<Color> colors;
    std::vector<int> indices;
    void Clear() {
        positions.clear();
        uv.clear();
        colors.clear();
        indices.clear();
    }
};

class DynamicRenderer : public Renderer {
public:
    DynamicRenderer() { updatesEachFrame_ = true; }
    // Advances the simulation by dt seconds of scaled time (the render system calls it once a frame).
    virtual void Simulate(float dt) = 0;
    void FrameUpdate(float dt) override { Simulate(dt); }
    // Appends this renderer's geometry, facing a camera at cameraPos, to out.
    virtual void BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const = 0;
};

class TrailRenderer : public DynamicRenderer {
public:
    // Seconds a point lives.
    float time = 1;
    float startWidth = 1;
    float endWidth = 0;
    Color startColor = Color::white();
    Color endColor = Color::white();
    // A new point is laid once the object has moved this far from the last one.
    float minVertexDistance = 0.1f;
    // While false no new points are laid; the old ones fade out as they age.
    bool emitting = true;
    LineTextureMode textureMode = LineTextureMode::Tile;

    void Clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 GetPosition(int i) const { return points_.at(static_cast<size_t>(i)).pos; }

    void Simulate(float dt) override;
    void BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const override;
    Bounds bounds() const override;
    void Fields(FieldVisitor& f) override;
    void OnEnable() override;

protected:
    const char* typeName() const override { return "TrailRenderer"; }

private:
    struct Point {
        Vector3 pos;
        float born;
    };
    std::vector<Point> points_; // oldest first
    float clock_ = 0;
};

class LineRenderer : public DynamicRenderer {
public:
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1;
    Color startColor = Color::white();
    Color endColor = Color::white();
    // Points in world space, else in the object's local space.
    bool useWorldSpace = true;
    bool loop = false;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositionCount(int n) { positions_.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
    void SetPosition(int i, const Vector3& p) {
        if (i >= 0 && i < positionCount()) positions_[static_cast<size_t>(i)] = p;
    }
    Vector3 GetPosition(int i) const {
        return i >= 0 && i < positionCount() ? positions_[static_cast<size_t>(i)] : Vector3::zero();
    }
    void SetPositions(std::vector<Vector3> p) { positions_ = std::move(p); }
    const std::vector<Vector3>& positions() const { return positions_; }

    void Simulate(float) override {}
    void BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const override;
    Bounds bounds() const override;
    void Fields(FieldVisitor& f) override;

protected:
    const char* typeName() const override { return "LineRenderer"; }

private:
    std::vector<Vector3> WorldPoints() const;
    std::vector<Vector3> positions_;
};

struct ParticleBurst {
    float time = 0;
    int count = 10;
    void Fields(FieldVisitor& f) {
        f("time", time);
        f("count", count);
    }
};

enum class ParticleShape { Sphere = 0, Hemisphere = 1, Cone = 2, Box = 3 };
enum class ParticleSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

// A simple emitter: particles start on a shape with a speed along its normal, fall with gravity,
// shrink or grow and fade over their lifetime, and face the camera.
class ParticleSystem : public DynamicRenderer {
public:
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float startLifetime = 2;
    float startSpeed = 3;
    // Random spread of the start speed, as a fraction of it.
    float speedVariation = 0.3f;
    float startSize = 0.3f;
    Color startColor = Color::white();
    // Colour a particle reaches at the end of its life (times its start colour).
    Color endColor{1, 1, 1, 0};
    float endSizeFactor = 1;
    float gravityModifier = 0;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.2f;
    float shapeAngle = 25;
    Vector3 shapeBox{1, 1, 1};
    int maxParticles = 1000;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    // 0 takes a seed from the object's id; runs are reproducible either way.
    int randomSeed = 0;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Emits count particles at once.
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }

    void Simulate(float dt) override;
    void BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const override;
    Bounds bounds() const override;
    void Fields(FieldVisitor& f) override;
    void Prepare() override;
    void Awake() override;
    void OnEnable() override;

protected:
    const char* typeName() const override { return "ParticleSystem"; }

private:
    struct Particle {
        Vector3 pos, vel;
        float age, life, size;
        Color color;
    };
    void SpawnOne();
    Vector3 ToWorld(const Vector3& p) const;
    std::vector<Particle> particles_;
    Random random_;
    bool seeded_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float emitAccumulator_ = 0;
    size_t nextBurst_ = 0;
};

} // namespace eng

ENG_ENUM_NAMES(eng::LineTextureMode, {"Stretch", 0}, {"Tile", 1});
ENG_ENUM_NAMES(eng::ParticleShape, {"Sphere", 0}, {"Hemisphere", 1}, {"Cone", 2}, {"Box", 3});
ENG_ENUM_NAMES(eng::ParticleSimulationSpace, {"Local", 0}, {"World", 1});
