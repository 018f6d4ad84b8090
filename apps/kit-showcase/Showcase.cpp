/*
 * Builds meshes in code, breaks them where they are touched, and loads scenes from menu buttons.
 * Builder gathers vertices, UVs and one index list per submesh, and ShowcaseMesh hands the result
 * to its MeshFilter on Awake. A touch in MeshBreakDemo becomes a ray that RaycastMesh tests
 * against the triangles of the breakable targets, and the nearest hit goes to the break manager.
 * The break is then completed in the same call or, in spread mode, by a coroutine that waits for
 * the pieces before it finishes the handle.
 */
#include "apps/kit-showcase/Showcase.h"

#include "framework/kit/meshbreak/AbstractBreakOb.h"
#include "framework/kit/meshbreak/BreakObTarget.h"
#include "platform/app/Engine.h"
#include "platform/io/Fields.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace showcase {

using eng::Vector2;
using eng::Vector3;

// ---- menu buttons ----

void KitSceneButton::Fields(eng::FieldVisitor& f) { f("SceneName", SceneName); }

void KitSceneButton::Awake() {
    auto* button = GetComponent<eng::Button>();
    if (!button) throw eng::NullReferenceError("KitSceneButton needs a Button on its object");
    // The listener captures a copy of the name and not `this`, so a click does not depend on this
    // component still being alive.
    const std::string name = SceneName;
    button->onClick.AddListener([name] {
        eng::Log::Info("kit-showcase: loading scene '" + name + "'");
        eng::Engine::Current().LoadSceneAsync(name);
    });
}

// ---- breakable meshes ----

namespace {

// Shapes are appended one after another, each offsetting its indices by the vertices already
// present, so several can be combined in one mesh. Finish moves the vertex and UV arrays out, so a
// builder yields a single mesh.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<std::vector<int>> subMeshes{1};

    // A grid of nu x nv cells from origin along du and dv, facing du x dv... clockwise seen from
    // the side of dv x du, which is outward for the faces below. UVs count world units / 2.
    void Face(Vector3 origin, Vector3 du, Vector3 dv, float cell, int sub = 0) {
        // The edge is split into the nearest whole number of cells, at least one: 2.9 units at
        // cell 0.5 gives 6 columns of about 0.48. `cell` must be above zero.
        const int nu = std::max(1, static_cast<int>(std::lround(du.magnitude() / cell)));
        const int nv = std::max(1, static_cast<int>(std::lround(dv.magnitude() / cell)));
        // Each face adds its own vertices, so box corners are not shared and every side can keep
        // its own normal.
        const int base = static_cast<int>(v.size());
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                const float a = static_cast<float>(i) / static_cast<float>(nu);
                const float b = static_cast<float>(j) / static_cast<float>(nv);
                v.push_back(origin + du * a + dv * b);
                uv.emplace_back(a * du.magnitude() * 0.5f, b * dv.magnitude() * 0.5f);
            }
        // Face does not grow the list as Lathe does, so `sub` must already exist; submesh 0 does
        // from the start.
        std::vector<int>& t = subMeshes[static_cast<size_t>(sub)];
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                // A row holds nu + 1 vertices, so p + nu + 1 is one step along dv. With nu = 2 the
                // first cell gives the triangles 0, 3, 1 and 1, 3, 4.
                const int p = base + j * (nu + 1) + i;
                t.insert(t.end(), {p, p + nu + 1, p + 1, p + 1, p + nu + 1, p + nu + 2});
            }
    }

    // A box with its base centred on `base`.
    void Box(Vector3 size, Vector3 base, float cell) {
        const Vector3 h = size * 0.5f;
        const Vector3 o = base + Vector3(0, h.y, 0);
        // For each of the six faces dv x du has to point out of the box, or the side would be
        // wound inwards. Here y cross x is -z, the side this face lies on; the opposite face
        // negates du to get +z.
        Face(o + Vector3(-h.x, -h.y, -h.z), {size.x, 0, 0}, {0, size.y, 0}, cell);
        Face(o + Vector3(h.x, -h.y, h.z), {-size.x, 0, 0}, {0, size.y, 0}, cell);
        Face(o + Vector3(-h.x, -h.y, h.z), {0, 0, -size.z}, {0, size.y, 0}, cell);
        Face(o + Vector3(h.x, -h.y, -h.z), {0, 0, size.z}, {0, size.y, 0}, cell);
        Face(o + Vector3(-h.x, h.y, -h.z), {size.x, 0, 0}, {0, 0, size.z}, cell);
        Face(o + Vector3(-h.x, -h.y, h.z), {size.x, 0, 0}, {0, 0, -size.z}, cell);
    }

    // A surface of revolution about the y axis through the profile's (radius, height) points.
    void Lathe(const std::vector<Vector2>& profile, int segments, int sub) {
        // The profile needs at least two points, since V divides by size - 1, and must run from
        // bottom to top for the triangles to face outwards.
        const int base = static_cast<int>(v.size());
        const float twoPi = 6.2831853f;
        for (size_t j = 0; j < profile.size(); ++j)
            for (int i = 0; i <= segments; ++i) {
                const float a = twoPi * static_cast<float>(i) / static_cast<float>(segments);
                // The seam is stored twice, at i = 0 and i = segments, because the same position
                // needs U 0 on one side and U 2 on the other.
                v.emplace_back(profile[j].x * std::cos(a), profile[j].y, profile[j].x * std::sin(a));
                uv.emplace_back(static_cast<float>(i) / static_cast<float>(segments) * 2,
                                static_cast<float>(j) / static_cast<float>(profile.size() - 1));
            }
        if (subMeshes.size() <= static_cast<size_t>(sub)) subMeshes.resize(static_cast<size_t>(sub) + 1);
        std::vector<int>& t = subMeshes[static_cast<size_t>(sub)];
        const int ring = segments + 1;
        for (int j = 0; j + 1 < static_cast<int>(profile.size()); ++j)
            for (int i = 0; i < segments; ++i) {
                // With 12 segments a ring has 13 vertices, so the first quad is a = 0, b = 13, c =
                // 1, d = 14.
                const int a = base + j * ring + i, b = a + ring, c = a + 1, d = b + 1;
                t.insert(t.end(), {a, b, c, c, b, d});
            }
    }

    eng::MeshPtr Finish(const std::string& name) {
        auto m = std::make_shared<eng::Mesh>();
        m->name = name;
        m->SetVertices(std::move(v));
        m->SetUVs(0, std::move(uv));
        // The count is set before SetTriangles addresses the submeshes, and the normals are
        // computed last because they depend on both positions and triangles.
        m->SetSubMeshCount(static_cast<int>(subMeshes.size()));
        for (size_t s = 0; s < subMeshes.size(); ++s) m->SetTriangles(subMeshes[s], static_cast<int>(s));
        m->RecalculateNormals();
        m->RecalculateBounds();
        return m;
    }
};

// Eases from a to b with zero slope at both ends, so neighbouring body sections meet without a
// crease. A t of 0.25 becomes 0.15625. The curve is meant for t from 0 to 1, and the caller clamps
// to that.
float Smooth(float a, float b, float t) {
    t = t * t * (3 - 2 * t);
    return a + (b - a) * t;
}

// A pedestal, and a figure turned on it: base, waist, shoulders, neck; the head is submesh 1.
eng::MeshPtr Statue(Vector3 size, float cell) {
    Builder b;
    // For a size.y of 2 the pedestal is 0.5 and h is 1.5; the body ends at 0.5 + 0.76 * 1.5 =
    // 1.64, and the head of radius 0.18 reaches about 1.99, just inside the height.
    const float pedestal = size.y * 0.25f;
    b.Box({size.x, pedestal, size.z}, {0, 0, 0}, cell);
    const float h = size.y - pedestal;
    const float w = size.x * 0.5f;
    // Control points of the body: (radius, height above the pedestal) as fractions of w and h.
    const std::vector<Vector2> body = {{0.70f, 0.00f}, {0.58f, 0.12f}, {0.40f, 0.32f}, {0.62f, 0.55f},
                                       {0.72f, 0.64f}, {0.45f, 0.72f}, {0.20f, 0.76f}};
    std::vector<Vector2> profile;
    // Rows are 1.5 times as dense as `cell` alone would give: a body 1.14 high at cell 0.1 gets 17
    // steps. The minimum of 8 keeps the curve recognisable on coarse meshes.
    const int steps = std::max(8, static_cast<int>(std::lround(h * 0.76f / cell * 1.5f)));
    for (int k = 0; k <= steps; ++k) {
        const float y = 0.76f * static_cast<float>(k) / static_cast<float>(steps);
        // Finds the span of control points that holds y. The search stops at size - 2, so seg + 1
        // stays a valid index even for the topmost row.
        size_t seg = 0;
        while (seg + 2 < body.size() && y > body[seg + 1].y) ++seg;
        const float t = (y - body[seg].y) / (body[seg + 1].y - body[seg].y);
        // The clamp catches rounding that would push t slightly past the end of the last span.
        profile.emplace_back(Smooth(body[seg].x, body[seg + 1].x, std::clamp(t, 0.0f, 1.0f)) * w,
                             pedestal + y * h);
    }
    // The count follows the circumference at the widest control point, 0.72 of w, so narrower
    // rings get shorter segments. The head reuses it.
    const int segments = std::max(12, static_cast<int>(std::lround(6.2831853f * w * 0.72f / cell)));
    b.Lathe(profile, segments, 0);
    // The head: a sphere from the neck up.
    const float r = 0.12f * h, neckY = pedestal + 0.76f * h;
    // The sphere is cut 1.2 radians below its equator; this lift puts that lowest ring exactly at
    // neckY, where the body ends.
    const float centre = neckY + r * std::sin(1.2f);
    std::vector<Vector2> head;
    const int rings = std::max(8, static_cast<int>(std::lround(3.1416f * r / cell * 1.5f)));
    for (int k = 0; k <= rings; ++k) {
        const float a = -1.2f + (1.5708f + 1.2f) * static_cast<float>(k) / static_cast<float>(rings);
        head.emplace_back(r * std::cos(a), centre + r * std::sin(a));
    }
    // The cosine of the rounded end angle is not exactly zero, so the pole is put on the axis by
    // hand to close the top in one point.
    head.back().x = 0;
    b.Lathe(head, segments, 1);
    return b.Finish("statue");
}

} // namespace

void ShowcaseMesh::Fields(eng::FieldVisitor& f) {
    f("kind", kind);
    f("size", size);
    f("cell", cell);
}

void ShowcaseMesh::Awake() {
    auto* filter = GetComponent<eng::MeshFilter>();
    if (!filter) throw eng::NullReferenceError("ShowcaseMesh needs a MeshFilter on its object");
    // Keeps zero, negative and tiny cells out of the builder's divisions, and bounds the vertex
    // count for a given size.
    const float c = std::max(cell, 0.02f);
    if (kind == "statue") {
        filter->SetMesh(Statue(size, c));
        return;
    }
    Builder b;
    b.Box(size, {0, 0, 0}, c);
    filter->SetMesh(b.Finish("wall"));
}

// ---- picking ----

bool RaycastMesh(const eng::Mesh& mesh, const eng::Transform& transform, const eng::Ray& ray, Vector3& hit,
                 float& distance) {
    // In the mesh's space, where the triangles are.
    const eng::Matrix4x4 toLocal = transform.worldToLocalMatrix();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // The direction is not normalised again, so on a scaled object `along` is no world distance.
    // It still ranks this mesh's triangles correctly, as they all share the same d.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    float best = std::numeric_limits<float>::infinity();
    for (size_t k = 0; k + 2 < t.size(); k += 3) {
        const Vector3 &a = v[static_cast<size_t>(t[k])], &b = v[static_cast<size_t>(t[k + 1])],
                      &c = v[static_cast<size_t>(t[k + 2])];
        // This is the Möller-Trumbore test: u and w are the weights of b and c at the hit, which
        // is inside the triangle when neither is negative and they add up to at most 1.
        const Vector3 e1 = b - a, e2 = c - a;
        const Vector3 p = Vector3::Cross(d, e2);
        const float det = Vector3::Dot(e1, p);
        // A determinant near zero means the ray runs parallel to the triangle or the triangle has
        // no area. Its sign is not checked, so back faces are hit too.
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1 / det;
        const Vector3 s = o - a;
        const float u = Vector3::Dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        const Vector3 q = Vector3::Cross(s, e1);
        const float w = Vector3::Dot(d, q) * inv;
        if (w < 0 || u + w > 1) continue;
        const float along = Vector3::Dot(e2, q) * inv;
        if (along > 0 && along < best) best = along;
    }
    if (!std::isfinite(best)) return false;
    hit = transform.TransformPoint(o + d * best);
    // Measured in world space, so that the caller can compare hits on objects of different scale.
    distance = (hit - ray.origin).magnitude();
    return true;
}

// ---- the mesh-breaking scene ----

void MeshBreakDemo::Fields(eng::FieldVisitor& f) {
    f("spreadToggle", spreadToggle);
    f("spreadLabel", spreadLabel);
    f("status", status);
    f("isSpread", isSpread);
    f("finishDelay", finishDelay);
}

void MeshBreakDemo::Inject(eng::Injector& in) {
    in(touchManager);
    in(breakObManager);
}

void MeshBreakDemo::Awake() {
    if (spreadToggle) {
        // The listener keeps a Ref and resolves it on each click, returning when it yields null,
        // instead of holding a raw `this`.
        eng::Ref<MeshBreakDemo> self = this;
        spreadToggle->onClick.AddListener([self] {
            MeshBreakDemo* me = self.get();
            if (!me) return;
            me->isSpread = !me->isSpread;
            me->ShowMode();
            eng::Log::Info(std::string("meshbreak: breaks ") +
                           (me->isSpread ? "spread over frames" : "at once"));
        });
    }
    ShowMode();
}

void MeshBreakDemo::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnTouchBegin>(touchManager->OnTouchBegin());
}

void MeshBreakDemo::ShowMode() {
    if (spreadLabel) spreadLabel->SetText(isSpread ? "SPREAD OVER FRAMES" : "AT ONCE");
}

void MeshBreakDemo::Report(const std::string& line) {
    eng::Log::Info("meshbreak: " + line);
    if (status) status->SetText(line);
}

// Counts every piece out in the world, whichever object it came from. Callers therefore subtract a
// count taken before their break, which cancels the pieces left from earlier ones.
int MeshBreakDemo::PiecesOut() const {
    int n = 0;
    for (auto* p : scene().world().FindObjectsOfType<Groundwork::AbstractBreakOb>()) n += p->isOut() ? 1 : 0;
    return n;
}

void MeshBreakDemo::Do(Vector2 screenPoint, bool isUI) {
    if (isUI) return;
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    const eng::Ray ray = camera->ScreenPointToRay(screenPoint);
    eng::GameObject* nearest = nullptr;
    Vector3 point;
    float best = std::numeric_limits<float>::infinity();
    for (auto* target : scene().world().FindObjectsOfType<Groundwork::BreakObTarget>()) {
        auto* filter = target->GetComponent<eng::MeshFilter>();
        if (!filter || !filter->sharedMesh()) continue;
        Vector3 hit;
        float distance = 0;
        // RaycastMesh gives only the nearest hit within one mesh; this comparison picks the
        // frontmost target, so one touch breaks one object.
        if (RaycastMesh(*filter->sharedMesh(), target->transform(), ray, hit, distance) && distance < best) {
            best = distance;
            point = hit;
            nearest = &target->gameObject();
        }
    }
    if (!nearest) return;
    // Copied before the break, so that the reports, including the one made frames later, do not
    // have to touch the object again.
    const std::string name = nearest->name();
    const std::string where = fmt::format("({:.2f}, {:.2f}, {:.2f})", point.x, point.y, point.z);
    const int before = PiecesOut();
    if (!isSpread) {
        breakObManager->BreakObject(nearest, point);
        Report(fmt::format("{} broken at {} at once: {} pieces", name, where, PiecesOut() - before));
        return;
    }
    Groundwork::HandleLazyBreakObPtr handle = breakObManager->BreakObject_LazyStart(nearest, point);
    if (!handle) return;
    Report(fmt::format("{} breaking at {} over frames: {} pieces in the first", name, where,
                       handle->ListBreakOb.size()));
    eng::Engine::Current().StartRoutine(FinishLater(handle, name, before),
                                        static_cast<eng::Component*>(this));
}

// The handle and the name are taken by value because the coroutine outlives the call to Do that
// starts it; references to that call's locals would dangle at the first resume.
eng::Routine MeshBreakDemo::FinishLater(Groundwork::HandleLazyBreakObPtr handle, std::string name,
                                        int piecesBefore) {
    // Starts at 1 for the frame of the starting call, which has already built the first pieces.
    int frames = 1;
    float waited = 0;
    // Frames until every piece is built, and at least finishDelay seconds.
    while (!handle->isAllMeshRedy || waited < finishDelay) {
        co_await eng::NextFrame{};
        waited += eng::Time::deltaTime();
        // Frames that only wait out finishDelay are not counted. If the third resume is the first
        // to find the pieces ready, the total is 3.
        if (!handle->isAllMeshRedy) ++frames;
    }
    // Read before the handle goes to the finishing call, so the report gives the number built
    // whatever that call does to the list.
    const size_t built = handle->ListBreakOb.size();
    breakObManager->BreakObject_LazyFinish(handle);
    Report(fmt::format("{}: {} pieces built over {} frames, shown ({} out)", name, built, frames,
                       PiecesOut() - piecesBefore));
}

void RegisterShowcaseComponents(eng::ComponentRegistry& registry) {
    registry.Register<KitSceneButton>("KitSceneButton");
    registry.Register<ShowcaseMesh>("ShowcaseMesh");
    registry.Register<MeshBreakDemo>("MeshBreakDemo");
}

} // namespace showcase
