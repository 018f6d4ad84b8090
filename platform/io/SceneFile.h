#pragma once
// Builds objects from scene and template files (and copies of live objects) into a scene, without
// starting them. On any error nothing built so far survives, and the error names the file, the
// object path and the field.
//
// Object description:
//   { "name": "Player", "tag": "Player", "layer": 3 | "LayerName", "active": true, "context": true,
//     "pos": [x, y, z], "rot": [x, y, z] (Euler degrees), "scale": [x, y, z] | s,
//     "components": [ { "type": "PL_Main", "enabled": true, "<field>": value, ... } ],
//     "children": [ ... ] }
// or an instance of a template, with the same keys as overrides plus
//   { "template": "player/blob", "set": { "PL_Main.sizePlayer": 1, "Body/Mesh:PL_Mesh.speed": 2 } }
// References are object paths: from the scene's roots in a scene file ("Player/Body"), from the
// template's root in a template file ("." is the root itself).
//
// Bounds: objects nest at most kMaxObjectDepth levels (a root is level 1; templates and the parent
// an instance goes under count), templates include templates at most 32 levels deep, and one build
// makes at most kMaxObjectsPerBuild objects. Beyond them a file is refused: these guard against
// runaway files (templates that multiply each other), and keep every hierarchy walk's stack small.
#include "platform/io/Assets.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"
#include "platform/scene/Scene.h"

#include <nlohmann/json.hpp>

namespace eng {

inline constexpr int kMaxObjectDepth = 1000;
inline constexpr int kMaxObjectsPerBuild = 100000;

class SceneBuilder {
public:
    SceneBuilder(Assets& assets, const ComponentRegistry& registry, Scene& target);
    ~SceneBuilder();

    // The root objects of a scene document ({"objects": [...]}).
    std::vector<GameObject*> BuildScene(const nlohmann::json& doc, const std::string& file);
    GameObject* BuildPrefab(const Prefab& prefab, Transform* parent);
    // A copy of a live object and its subtree, fields included. References into the subtree point
    // at the copy; references outside it stay as they are.
    GameObject* BuildCopy(GameObject& source, Transform* parent);
    // Binds every reference read so far. Call after the last Build*.
    void ResolveReferences();
    // Everything built by this builder so far, as roots (for discarding after an error).
    const std::vector<GameObject*>& builtRoots() const { return built_; }

private:
    struct Pending;
    struct Context;
    // level: how deep the object sits in its hierarchy (a root is 1); templateDepth: how many
    // template files enclose it.
    GameObject* BuildObject(const nlohmann::json& desc, Transform* parent, Context& ctx, int templateDepth, int level);
    GameObject* BuildRoot(const nlohmann::json& desc, Transform* parent, Context& ctx);
    void ApplyObjectKeys(GameObject& go, const nlohmann::json& desc, Context& ctx);
    void AddComponents(GameObject& go, const nlohmann::json& list, Context& ctx);
    void ApplySet(GameObject& root, const nlohmann::json& set, Context& ctx);
    // A component description's fields (every key must be a field), or, with onlyField, that one
    // field (named by a "set") from the value `fields`.
    void ReadFields(Component& c, const std::string& typeName, Context& ctx, const nlohmann::json& fields,
                    const std::string* onlyField = nullptr);

    Assets& assets_;
    const ComponentRegistry& registry_;
    Scene& target_;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::vector<GameObject*> built_;
    Transform* under_ = nullptr; // the live parent a prefab or copy is built under
    int objects_ = 0;
    std::vector<nlohmann::json> copies_; // documents made from live objects
    std::vector<ObjectId> outside_;      // objects that copied references point at
};

// Path of go from its root, "Root/Child".
std::string ObjectPath(const GameObject& go);

} // namespace eng
