/*
 * Simulates trails and particles and turns them, along with lines, into camera-facing triangles.
 * Simulate advances the stored state by dt; BuildGeometry then reads that state without changing
 * it and appends to a buffer that may already hold other geometry, so indices are offset by the
 * vertices already there. Trails and lines reduce to points, widths, colours and texture
 * coordinates and share Ribbon, while particles each emit their own quad. All geometry and bounds
 * come out in world space, so points kept in local space are transformed on the way.
 */
#include "platform/render/Effects.h"

#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// A strip two vertices wide through pts, each side offset across the view direction.
void Ribbon(const std::vector<Vector3>& pts, const std::vector<float>& widths, const std::vector<Color>& colors,
            const std::vector<float>& us, const Vector3& cameraPos, RibbonGeometry& out) {
    const size_t n = pts.size();
    if (n < 2) return;
    // Taken before anything is appended, so the indices stay right when out already holds
    // vertices.
    const int base = static_cast<int>(out.positions.size());
    for (size_t i = 0; i < n; ++i) {
        Vector3 tangent = i + 1 < n ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
        // Inner points use the line between both neighbours, which lets the strip turn smoothly at
        // a bend; the ends have only one segment to follow.
        if (i > 0 && i + 1 < n) tangent = pts[i + 1] - pts[i - 1];
        Vector3 side = Vector3::Cross(tangent, cameraPos - pts[i]).normalized();
        // A zero tangent, or one aimed straight at the camera, has no sideways direction, so a
        // fixed one keeps the vertices finite.
        if (side.sqrMagnitude() < 1e-12f) side = Vector3::right();
        const Vector3 h = side * (widths[i] * 0.5f);
        out.positions.push_back(pts[i] - h);
        out.positions.push_back(pts[i] + h);
        out.uv.push_back({us[i], 0});
        out.uv.push_back({us[i], 1});
        out.colors.push_back(colors[i]);
        out.colors.push_back(colors[i]);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const int a = base + static_cast<int>(i * 2);
        // Point i owns vertices a and a + 1, the next point a + 2 and a + 3. For base 0 and i = 1
        // the triangles are 2, 4, 3 and 3, 4, 5.
        out.indices.insert(out.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
}

// Min and max of points as they come, without gathering them (bounds are asked for every frame).
struct PointBox {
    bool any = false;
    Vector3 mn, mx;
    void Add(const Vector3& p) {
        mn = any ? Vector3::Min(mn, p) : p;
        mx = any ? Vector3::Max(mx, p) : p;
        any = true;
    }
    Bounds Padded(float pad) const {
        Bounds b;
        // With no points added, the default Bounds is returned and mn and mx are not read.
        if (any) b.SetMinMax(mn - Vector3::one() * pad, mx + Vector3::one() * pad);
        return b;
    }
};

} // namespace

// ---- Trail ----

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    // Old points would otherwise join the place where the object was switched off to the place
    // where it reappears.
    points_.clear();
}

void TrailRenderer::Simulate(float dt) {
    // The clock runs and old points expire even when not emitting. Points are stored oldest first,
    // so checking the front is enough.
    clock_ += dt;
    while (!points_.empty() && clock_ - points_.front().born > time) points_.erase(points_.begin());
    if (!emitting) return;
    const Vector3 here = transform().position();
    // The head follows the object; a new point is laid once it has moved far enough.
    if (points_.size() >= 2 && Vector3::Distance(points_[points_.size() - 2].pos, here) < minVertexDistance) {
        points_.back().pos = here;
        points_.back().born = clock_;
        return;
    }
    points_.push_back({here, clock_});
}

void TrailRenderer::BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const {
    const size_t n = points_.size();
    if (n < 2) return;
    std::vector<Vector3> pts(n);
    std::vector<float> widths(n), us(n);
    std::vector<Color> colors(n);
    float dist = 0;
    // Newest first, so the texture runs away from the object and offsets scroll it backwards.
    for (size_t k = 0; k < n; ++k) {
        const Point& p = points_[n - 1 - k];
        // points_[n - k] is the point handled in the previous round, one step newer than p.
        if (k > 0) dist += Vector3::Distance(p.pos, points_[n - k].pos);
        // Age 0 takes the start width and colour, age 1 the end ones. A time of zero or less
        // counts as fully aged and avoids the division.
        const float age = time > 0 ? Mathf::Clamp01((clock_ - p.born) / time) : 1;
        pts[k] = p.pos;
        widths[k] = Mathf::Lerp(startWidth, endWidth, age);
        colors[k] = Color::Lerp(startColor, endColor, age);
        us[k] = dist;
    }
    // Stretch maps the whole trail to 0..1; otherwise the texture repeats once per start width of
    // length. Zero length or zero width skips the division.
    if (textureMode == LineTextureMode::Stretch && dist > 0)
        for (auto& u : us) u /= dist;
    else if (startWidth > 0)
        for (auto& u : us) u /= startWidth;
    Ribbon(pts, widths, colors, us, cameraPos, out);
}

Bounds TrailRenderer::bounds() const {
    PointBox box;
    for (const auto& p : points_) box.Add(p.pos);
    // An empty trail still has bounds, a box around the object itself.
    if (!box.any) box.Add(transform().position());
    return box.Padded(std::max(startWidth, endWidth) * 0.5f);
}

void TrailRenderer::Fields(FieldVisitor& f) {
    Renderer::Fields(f);
    f("time", time);
    f("startWidth", startWidth);
    f("endWidth", endWidth);
    f("startColor", startColor);
    f("endColor", endColor);
    f("minVertexDistance", minVertexDistance);
    f("emitting", emitting);
    f("textureMode", textureMode);
}

// ---- Line ----

std::vector<Vector3> LineRenderer::WorldPoints() const {
    std::vector<Vector3> pts = positions_;
    if (!useWorldSpace)
        for (auto& p : pts) p = transform().TransformPoint(p);
    // Closing needs at least three points; with two, the strip would only run back over itself.
    if (loop && pts.size() > 2) pts.push_back(pts.front());
    return pts;
}

void LineRenderer::BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const {
    const std::vector<Vector3> pts = WorldPoints();
    const size_t n = pts.size();
    if (n < 2) return;
    std::vector<float> widths(n), us(n);
    std::vector<Color> colors(n);
    float total = 0;
    std::vector<float> along(n, 0);
    // Adds each segment to the total, then stores the running sum: points at 0, 1 and 4 on a line
    // give 0, 1 and 4.
    for (size_t i = 1; i < n; ++i) along[i] = total += Vector3::Distance(pts[i - 1], pts[i]);
    for (size_t i = 0; i < n; ++i) {
        // Share of the length, not of the point count, so those points get 0, 0.25 and 1. If all
        // points coincide, the index is used instead.
        const float t = total > 0 ? along[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        widths[i] = Mathf::Lerp(startWidth, endWidth, t) * widthMultiplier;
        colors[i] = Color::Lerp(startColor, endColor, t);
        // Tiling repeats once per start width: at 0.1 wide, u grows by 10 per world unit. The
        // lower limit keeps a zero width from dividing by zero.
        us[i] = textureMode == LineTextureMode::Stretch ? t : along[i] / std::max(startWidth * widthMultiplier, 1e-4f);
    }
    Ribbon(pts, widths, colors, us, cameraPos, out);
}

Bounds LineRenderer::bounds() const {
    PointBox box;
    // The closing segment of a loop needs no point of its own, since both its ends are already in
    // the box.
    for (const auto& p : positions_) box.Add(useWorldSpace ? p : transform().TransformPoint(p));
    if (!box.any) box.Add(transform().position());
    return box.Padded(std::max(startWidth, endWidth) * widthMultiplier * 0.5f);
}

void LineRenderer::Fields(FieldVisitor& f) {
    Renderer::Fields(f);
    f("positions", positions_);
    f("startWidth", startWidth);
    f("endWidth", endWidth);
    f("widthMultiplier", widthMultiplier);
    f("startColor", startColor);
    f("endColor", endColor);
    f("useWorldSpace", useWorldSpace);
    f("loop", loop);
    f("textureMode", textureMode);
}

// ---- Particles ----

namespace {
// Playing, stopping or clearing a child touches no other system's children: one kept list serves
// every call.
std::vector<ParticleSystem*>& ChildSystems() {
    static thread_local std::vector<ParticleSystem*> children;
    return children;
}
} // namespace

void ParticleSystem::Awake() {
    if (!seeded_) {
        // Seeds once per component, so a replay goes on through the random sequence and does not
        // repeat it.
        random_.Seed(randomSeed != 0 ? static_cast<uint64_t>(randomSeed) : (uint64_t{id().index} << 20) ^ 0x9e3779b9u);
        seeded_ = true;
    }
}

void ParticleSystem::Prepare() {
    Renderer::Prepare();
    // Room for as many particles as the settings keep alive at once, made while the object is set
    // up (a pooled effect waits inactive until its first show), so that playing allocates nothing.
    double burst = 0;
    for (const ParticleBurst& b : bursts) burst += std::max(b.count, 0);
    const double life = std::max(startLifetime, 0.0f);
    // A looping effect can have bursts from several rounds alive together: life 2 and duration 5
    // give 2 rounds. With one burst of 10 and a rate of 10 that is 10 * 2 + 10 * 2 + 4 = 44
    // particles.
    const double rounds = looping ? 1.0 + std::ceil(life / std::max(duration, 1e-3f)) : 1.0;
    const double alive = burst * rounds + std::max(rateOverTime, 0.0f) * life + 4.0;
    // Limits what is reserved up front, not how many may live; past 4096 the vector grows as
    // needed.
    const double cap = std::min<double>(std::max(maxParticles, 0), 4096);
    particles_.reserve(static_cast<size_t>(std::min(alive, cap)));
    // The kept list gets room for this effect's systems now, while it loads.
    std::vector<ParticleSystem*>& children = ChildSystems();
    gameObject().GetComponentsInChildren(children, true);
    // clear() drops the pointers but keeps the capacity, which is what this call was for.
    children.clear();
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    // Re-activating an object restarts its effect, as pooled and hidden effects expect.
    if (playOnAwake) {
        // Play rewinds only a system that is not playing, so the flag is dropped first. Children
        // are left to their own OnEnable.
        playing_ = false;
        Play(false);
    }
}

void ParticleSystem::Play(bool withChildren) {
    if (!playing_) {
        // Bursts are nearly always listed in order already; sorting them would take a buffer.
        const auto earlier = [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; };
        // Simulate walks the bursts with one index and stops at the first that is not yet due, so
        // they must be in time order.
        if (!std::is_sorted(bursts.begin(), bursts.end(), earlier))
            std::stable_sort(bursts.begin(), bursts.end(), earlier);
        playing_ = true;
        emitting_ = true;
        time_ = 0;
        emitAccumulator_ = 0;
        nextBurst_ = 0;
    } else {
        // Already playing: emission is switched on again, but the clock, the burst index and the
        // accumulator carry on.
        emitting_ = true;
    }
    if (withChildren) {
        std::vector<ParticleSystem*>& children = ChildSystems();
        gameObject().GetComponentsInChildren(children);
        // Passing false matters: a nested call with children would refill the shared list while
        // this loop is reading it.
        for (auto* ps : children)
            if (ps != this) ps->Play(false);
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    // Live particles still move and age, because Simulate handles them before it tests playing_.
    // The next Play starts again from time zero.
    playing_ = false;
    emitting_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) particles_.clear();
    if (withChildren) {
        std::vector<ParticleSystem*>& children = ChildSystems();
        gameObject().GetComponentsInChildren(children);
        for (auto* ps : children)
            if (ps != this) ps->Stop(false, behavior);
    }
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    if (withChildren) {
        std::vector<ParticleSystem*>& children = ChildSystems();
        gameObject().GetComponentsInChildren(children);
        for (auto* ps : children)
            if (ps != this) ps->Clear(false);
    }
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) SpawnOne();
}

Vector3 ParticleSystem::ToWorld(const Vector3& p) const { return transform().TransformPoint(p); }

void ParticleSystem::SpawnOne() {
    // The cap holds for bursts, rate emission and Emit alike; surplus particles are dropped, not
    // queued.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    // Emit can be called before Awake has run, and the draws below need a seeded generator.
    if (!seeded_) Awake();
    Vector3 pos, dir;
    switch (shape) {
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
        dir = random_.onUnitSphere();
        if (shape == ParticleShape::Hemisphere) dir.y = Mathf::Abs(dir.y);
        // The particle starts on the line it will fly along, at a random share of the radius from
        // the centre.
        pos = dir * (shapeRadius * random_.value());
        break;
    }
    case ParticleShape::Cone: {
        const Vector2 disc = random_.insideUnitCircle();
        // The tilt grows with distance from the axis: the middle of the disc goes straight up, and
        // a point on the rim leans out by the full shapeAngle.
        const float spread = std::tan(shapeAngle * Mathf::Deg2Rad);
        pos = Vector3(disc.x, 0, disc.y) * shapeRadius;
        dir = Vector3(disc.x * spread, 1, disc.y * spread).normalized();
        break;
    }
    case ParticleShape::Box:
        pos = Vector3((random_.value() - 0.5f) * shapeBox.x, (random_.value() - 0.5f) * shapeBox.y,
                      (random_.value() - 0.5f) * shapeBox.z);
        dir = Vector3::up();
        break;
    }
    // With value() from 0 to 1, speed 3 and variation 0.3 give 2.1 to 3.9.
    const float speed = startSpeed * (1 + speedVariation * (random_.value() * 2 - 1));
    Particle p;
    // World particles are converted once, at birth, and no longer follow the object. Local ones
    // stay in its space and are converted when drawn.
    if (simulationSpace == ParticleSimulationSpace::World) {
        p.pos = ToWorld(pos);
        p.vel = transform().TransformDirection(dir) * speed;
    } else {
        p.pos = pos;
        p.vel = dir * speed;
    }
    p.age = 0;
    // Kept above zero because BuildGeometry divides age by life.
    p.life = std::max(startLifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what is alive.
    const Vector3 g = Vector3(0, -9.81f, 0) * gravityModifier;
    // Local particles move in the object's axes, so world gravity is turned into them; otherwise a
    // tilted emitter would let its particles fall sideways.
    const Vector3 gLocal = simulationSpace == ParticleSimulationSpace::Local ? transform().InverseTransformDirection(g) : g;
    // Survivors are packed to the front in their old order, and resize cuts off the rest. New
    // particles are added after this pass, so they begin at age 0.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        p.vel += gLocal * dt;
        p.pos += p.vel * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
    if (!playing_) return;
    const float before = time_;
    time_ += dt;
    if (time_ < startDelay) return;
    // Clamping to 0 leaves the delay out of the emission: with delay 1 and a frame from 0.9 to
    // 1.1, only 0.1 seconds count.
    const float local = time_ - startDelay, localBefore = std::max(before - startDelay, 0.0f);
    if (emitting_) {
        for (; nextBurst_ < bursts.size(); ++nextBurst_) {
            if (bursts[nextBurst_].time > local) break;
            Emit(bursts[nextBurst_].count);
        }
        // Fractions carry over between frames. At rate 10 and 0.016 seconds a frame adds 0.16, so
        // the seventh frame reaches 1.12, spawns one and keeps 0.12.
        emitAccumulator_ += rateOverTime * (local - localBefore);
        while (emitAccumulator_ >= 1) {
            SpawnOne();
            emitAccumulator_ -= 1;
        }
    }
    if (local >= duration) {
        if (looping) {
            // Time past the end goes into the next round: delay 1, duration 5 and time 6.2 give
            // 1.2, and bursts due by 0.2 fire in this same frame. The lower limit keeps a zero
            // duration out of fmod.
            time_ = startDelay + std::fmod(local, std::max(duration, 1e-3f));
            nextBurst_ = 0;
            for (; nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_ - startDelay; ++nextBurst_)
                Emit(bursts[nextBurst_].count);
        } else {
            emitting_ = false;
            if (particles_.empty()) playing_ = false;
        }
    }
    // After the last emission the system goes on playing until its last particle has died.
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::BuildGeometry(const Vector3& cameraPos, RibbonGeometry& out) const {
    if (particles_.empty()) return;
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    for (const Particle& p : particles_) {
        const float t = p.age / p.life;
        const Vector3 c = local ? ToWorld(p.pos) : p.pos;
        // Half the edge length. Size 0.3 and an end factor of 3 give 0.3 at half life, a quad 0.6
        // wide.
        const float s = p.size * Mathf::Lerp(1, endSizeFactor, t) * 0.5f;
        const Color col = p.color * Color::Lerp(Color::white(), endColor, t);
        Vector3 toCam = (cameraPos - c).normalized();
        // Fallbacks for a particle at the camera's position and, below, for a camera straight
        // above or below it, where the cross product with up vanishes.
        if (toCam.sqrMagnitude() < 1e-12f) toCam = Vector3::back();
        Vector3 right = Vector3::Cross(Vector3::up(), toCam).normalized();
        if (right.sqrMagnitude() < 1e-12f) right = Vector3::right();
        const Vector3 up = Vector3::Cross(toCam, right);
        const int base = static_cast<int>(out.positions.size());
        out.positions.push_back(c - right * s - up * s);
        out.positions.push_back(c - right * s + up * s);
        out.positions.push_back(c + right * s + up * s);
        out.positions.push_back(c + right * s - up * s);
        out.uv.insert(out.uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        out.colors.insert(out.colors.end(), {col, col, col, col});
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

Bounds ParticleSystem::bounds() const {
    PointBox box;
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    for (const auto& p : particles_) box.Add(local ? ToWorld(p.pos) : p.pos);
    // The emitter is included even when particles are alive, so the box is never empty.
    box.Add(transform().position());
    // Pads by the full size, not half: a quad's corner lies about 0.71 of its size from the
    // centre.
    return box.Padded(startSize * std::max(1.0f, endSizeFactor));
}

void ParticleSystem::Fields(FieldVisitor& f) {
    // Settings only; live particles, the clock and the play state are not visited.
    Renderer::Fields(f);
    f("duration", duration);
    f("looping", looping);
    f("playOnAwake", playOnAwake);
    f("startDelay", startDelay);
    f("startLifetime", startLifetime);
    f("startSpeed", startSpeed);
    f("speedVariation", speedVariation);
    f("startSize", startSize);
    f("startColor", startColor);
    f("endColor", endColor);
    f("endSizeFactor", endSizeFactor);
    f("gravityModifier", gravityModifier);
    f("rateOverTime", rateOverTime);
    f("bursts", bursts);
    f("shape", shape);
    f("shapeRadius", shapeRadius);
    f("shapeAngle", shapeAngle);
    f("shapeBox", shapeBox);
    f("maxParticles", maxParticles);
    f("simulationSpace", simulationSpace);
    f("randomSeed", randomSeed);
}

} // namespace eng
