// Project physics settings, the component registration and the small value types.
#include "platform/io/ComponentRegistry.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>

namespace eng {
namespace {

// One value holds all live settings, so a load or reset can build a full replacement and assign it
// in one step. Bit b of masks[a] is set when layers a and b collide, and the table stays
// symmetric: bit a of masks[b] says the same.
struct Settings {
    Vector3 gravity{0, -9.81f, 0};
    std::array<uint32_t, Layers::kCount> masks;
    bool queriesHitTriggers = true;
    // Rises with each write to the masks, so code that remembers the last number it saw can tell
    // that its copy of the matrix is stale.
    uint64_t matrixVersion = 1;
    // std::array leaves its elements unset, so the fill is needed; all ones lets each layer
    // collide with every layer, itself included.
    Settings() { masks.fill(0xFFFFFFFFu); }
};

Settings& S() {
    static Settings s;
    return s;
}

// Guards both the array index and the shift by a layer number, as a negative or too large shift is
// undefined.
bool ValidLayer(int l) { return l >= 0 && l < Layers::kCount; }

// Ranks the modes so that two materials that disagree settle on one. The ranks are distinct, so a
// tie between named modes means both are the same and the order of the two materials does not
// matter.
int Priority(PhysicMaterialCombine m) {
    switch (m) {
    case PhysicMaterialCombine::Average: return 0;
    case PhysicMaterialCombine::Minimum: return 1;
    case PhysicMaterialCombine::Multiply: return 2;
    case PhysicMaterialCombine::Maximum: return 3;
    }
    return 0;
}

} // namespace

void PhysicMaterial::Fields(FieldVisitor& f) {
    f("dynamicFriction", dynamicFriction);
    f("staticFriction", staticFriction);
    f("bounciness", bounciness);
    f("frictionCombine", frictionCombine);
    f("bounceCombine", bounceCombine);
}

float CombineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
    // The higher rank wins: 0.2 with Average against 0.6 with Maximum gives 0.6, where Average
    // would give 0.4.
    const PhysicMaterialCombine m = Priority(ma) >= Priority(mb) ? ma : mb;
    switch (m) {
    case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}

Vector3 Physics::gravity() { return S().gravity; }
void Physics::SetGravity(const Vector3& g) {
    // One NaN or infinite component rejects the whole vector and the old gravity stays.
    if (std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z)) S().gravity = g;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    auto& m = S().masks;
    const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    // Both halves of the pair are written, which lets GetIgnoreLayerCollision read just one.
    // Ignoring 2 and 5 clears bit 5 of masks[2] and bit 2 of masks[5].
    if (ignore) {
        m[ua] &= ~(1u << b);
        m[ub] &= ~(1u << a);
    } else {
        m[ua] |= 1u << b;
        m[ub] |= 1u << a;
    }
    ++S().matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return (S().masks[static_cast<size_t>(a)] & (1u << b)) == 0;
}

int Physics::GetLayerCollisionMask(int layer) {
    // A layer that ignores nothing gives -1, the all-ones mask as a signed int; an invalid layer
    // gives 0, the same as one that collides with nothing.
    return ValidLayer(layer) ? static_cast<int>(S().masks[static_cast<size_t>(layer)]) : 0;
}

void Physics::SetLayerCollisionMask(int layer, int mask) {
    if (!ValidLayer(layer)) return;
    // Going through IgnoreLayerCollision also updates this layer's bit in the other masks, which a
    // plain assignment would miss. Mask 1 on layer 3 leaves it colliding with layer 0 alone, not
    // even with itself.
    for (int other = 0; other < Layers::kCount; ++other)
        IgnoreLayerCollision(layer, other, (static_cast<uint32_t>(mask) & (1u << other)) == 0);
}

bool Physics::queriesHitTriggers() { return S().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool value) { S().queriesHitTriggers = value; }
uint64_t Physics::matrixVersion() { return S().matrixVersion; }

void Physics::ResetSettings() {
    // The version is carried over the reset: a fresh Settings starts at 1 again, and a reader that
    // had stored 1 would take the new matrix for the old one.
    const uint64_t v = S().matrixVersion;
    S() = Settings{};
    S().matrixVersion = v + 1;
}

bool Physics::LoadSettings(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = file.string() + ": " + what;
        return false;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot be read");
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        return fail(std::string("is not valid JSON (") + e.what() + ")");
    }
    if (!doc.is_object()) return fail("must hold an object");
    // The file describes the whole setting from the defaults; it is read completely first, so a bad
    // file leaves the settings as they were.
    Settings next;
    // Names are applied outside Settings, so they wait here until the whole file has passed; a
    // later bad key then leaves no name changed.
    std::vector<std::pair<int, std::string>> names;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "gravity") {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                return fail("\"gravity\" must be an array of three numbers");
            next.gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        } else if (key == "queriesHitTriggers") {
            if (!v.is_boolean()) return fail("\"queriesHitTriggers\" must be true or false");
            next.queriesHitTriggers = v.get<bool>();
        } else if (key == "layers") {
            if (!v.is_object()) return fail("\"layers\" must map layer numbers to names");
            for (auto l = v.begin(); l != v.end(); ++l) {
                int n = -1;
                try {
                    size_t used = 0;
                    // stoi stops at the first character it cannot use, so "3x" would pass as 3;
                    // comparing used (1) with the key's length (2) rejects it. Text without a
                    // number, or one too big for int, throws and ends as -1 too.
                    n = std::stoi(l.key(), &used);
                    if (used != l.key().size()) n = -1;
                } catch (const std::exception&) {
                    n = -1;
                }
                if (!ValidLayer(n)) return fail("layer \"" + l.key() + "\" is not a number from 0 to 31");
                if (!l.value().is_string()) return fail("the name of layer " + l.key() + " must be a string");
                names.emplace_back(n, l.value().get<std::string>());
            }
        } else if (key == "ignore") {
            if (!v.is_array()) return fail("\"ignore\" must be a list of layer pairs");
            for (const auto& p : v) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
                    return fail("every \"ignore\" entry must be a pair of layer numbers");
                const int a = p[0].get<int>(), b = p[1].get<int>();
                if (!ValidLayer(a) || !ValidLayer(b)) return fail("\"ignore\" names a layer outside 0 to 31");
                // Written to next directly, since IgnoreLayerCollision would change the live
                // settings before the rest of the file is checked.
                next.masks[static_cast<size_t>(a)] &= ~(1u << b);
                next.masks[static_cast<size_t>(b)] &= ~(1u << a);
            }
        } else {
            // A misspelt key fails the load instead of quietly leaving its setting at the default.
            return fail("unknown setting \"" + key + "\"");
        }
    }
    next.matrixVersion = S().matrixVersion + 1;
    S() = next;
    for (auto& [n, name] : names) Layers::SetName(n, name);
    return true;
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Register<Rigidbody>("Rigidbody");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
    registry.Register<MeshCollider>("MeshCollider");
    registry.Register<ConeTwistJoint>("ConeTwistJoint");
    registry.Register<HingeJoint>("HingeJoint");
}

} // namespace eng
