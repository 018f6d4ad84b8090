#include "platform/io/SceneFile.h"

#include "platform/di/Container.h"
#include "platform/scene/Layers.h"
#include "platform/scene/World.h"

#include <cmath>
#include <limits>
#include <set>

namespace eng {

using nlohmann::json;

std::string TypeNameOf(const std::type_info& t) {
    std::string n = DemangledName(t);
    if (auto colon = n.rfind("::"); colon != std::string::npos) n = n.substr(colon + 2);
    return n;
}

std::string ObjectPath(const GameObject& go) {
    std::string path = go.name();
    for (const GameObject* p = go.parentObject(); p; p = p->parentObject()) path = p->name() + "/" + path;
    return path;
}

struct SceneBuilder::Context {
    std::string file;
    bool relative = false;       // template file: paths from the template's root
    GameObject* base = nullptr;  // that root, once made
};

struct SceneBuilder::Pending {
    std::unique_ptr<RefSlot> slot;
    std::string path;
    GameObject* base = nullptr;
    bool outside = false;
    ObjectId outsideId;
    ObjectId owner;
    std::string where; // "file: object 'x': field 'T.f'"
};

namespace {
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw SceneFileError(where + ": " + what); }

std::string Where(const std::string& file, const std::string& objectPath, const std::string& field = {}) {
    std::string s = file + ": object '" + objectPath + "'";
    if (!field.empty()) s += ": field '" + field + "'";
    return s;
}

bool IsComment(const std::string& key) { return key.rfind("//", 0) == 0; }

float ReadNumber(const json& v, const std::string& where) {
    if (!v.is_number()) Fail(where, "expected a number, got " + std::string(v.type_name()));
    double d = v.get<double>();
    if (!std::isfinite(d)) Fail(where, "expected a finite number");
    return static_cast<float>(d);
}

template <size_t N>
std::array<float, N> ReadNumbers(const json& v, const std::string& where, const char* what) {
    if (!v.is_array() || v.size() != N) Fail(where, std::string("expected ") + what);
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = ReadNumber(v[i], where);
    return out;
}
} // namespace

// Reads fields from a JSON object into a component or a nested record.
class JsonFieldReader final : public FieldVisitor {
public:
    JsonFieldReader(const json& object, std::string where, std::string prefix, SceneBuilder& builder,
                    std::function<void(RefSlot&, const json&, const std::string&)> onRef,
                    std::function<Prefab(const std::string&, const std::string&)> onPrefab)
        : object_(&object), where_(std::move(where)), prefix_(std::move(prefix)), builder_(builder),
          onRef_(std::move(onRef)), onPrefab_(std::move(onPrefab)) {}

    std::set<std::string> consumed;
    bool componentLevel = false;

    void Bool(std::string_view name, bool& v) override {
        if (auto* j = Get(name)) {
            if (!j->is_boolean()) Fail(W(name), "expected true or false, got " + std::string(j->type_name()));
            v = j->get<bool>();
        }
    }
    void Int(std::string_view name, int& v) override {
        if (auto* j = Get(name)) {
            if (!j->is_number_integer()) Fail(W(name), "expected a whole number, got " + Describe(*j));
            auto i = j->get<int64_t>();
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                Fail(W(name), "number out of range");
            v = static_cast<int>(i);
        }
    }
    void Float(std::string_view name, float& v) override {
        if (auto* j = Get(name)) v = ReadNumber(*j, W(name));
    }
    void String(std::string_view name, std::string& v) override {
        if (auto* j = Get(name)) {
            if (!j->is_string()) Fail(W(name), "expected a string, got " + std::string(j->type_name()));
            v = j->get<std::string>();
        }
    }
    void Vec2(std::string_view name, Vector2& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<2>(*j, W(name), "[x, y]");
            v = {a[0], a[1]};
        }
    }
    void Vec3(std::string_view name, Vector3& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<3>(*j, W(name), "[x, y, z]");
            v = {a[0], a[1], a[2]};
        }
    }
    void Vec4(std::string_view name, Vector4& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<4>(*j, W(name), "[x, y, z, w]");
            v = {a[0], a[1], a[2], a[3]};
        }
    }
    void Quat(std::string_view name, Quaternion& v) override {
        if (auto* j = Get(name)) {
            if (j->is_array() && j->size() == 4) {
                auto a = ReadNumbers<4>(*j, W(name), "[x, y, z, w]");
                v = Quaternion(a[0], a[1], a[2], a[3]).normalized();
            } else {
                auto a = ReadNumbers<3>(*j, W(name), "Euler degrees [x, y, z]");
                v = Quaternion::Euler(a[0], a[1], a[2]);
            }
        }
    }
    void Col(std::string_view name, Color& v) override {
        if (auto* j = Get(name)) v = ReadColor(*j, W(name));
    }
    void Enum(std::string_view name, int& v, const EnumInfo& info) override {
        if (auto* j = Get(name)) {
            if (j->is_number_integer()) {
                v = j->get<int>();
                if (info.names.empty()) return;
                for (const auto& [n, value] : info.names)
                    if (value == v) return;
                Fail(W(name), "no " + info.typeName + " has the value " + std::to_string(v));
            }
            if (!j->is_string()) Fail(W(name), "expected a " + info.typeName + " name");
            auto s = j->get<std::string>();
            for (const auto& [n, value] : info.names)
                if (n == s) {
                    v = value;
                    return;
                }
            Fail(W(name), "'" + s + "' is not a " + info.typeName);
        }
    }
    void Reference(std::string_view name, RefSlot& ref) override {
        if (auto* j = Get(name)) onRef_(ref, *j, W(name));
    }
    void PrefabField(std::string_view name, Prefab& p) override {
        if (auto* j = Get(name)) {
            if (j->is_null()) {
                p = Prefab();
                return;
            }
            if (!j->is_string()) Fail(W(name), "expected a template name");
            p = onPrefab_(j->get<std::string>(), W(name));
        }
    }
    void Array(std::string_view name, ArraySlot& a) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_array()) Fail(W(name), "expected a list, got " + std::string(j->type_name()));
        a.Resize(j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            JsonFieldReader element((*j)[i], where_, Join(name) + "[" + std::to_string(i) + "]", builder_, onRef_,
                                    onPrefab_);
            element.elementMode_ = true;
            a.VisitElement(i, element);
        }
    }
    void Struct(std::string_view name, StructSlot& s) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_object()) Fail(W(name), "expected an object, got " + std::string(j->type_name()));
        JsonFieldReader nested(*j, where_, Join(name), builder_, onRef_, onPrefab_);
        s.VisitFields(nested);
        nested.CheckAllConsumed();
    }

    void CheckAllConsumed() const {
        if (!object_->is_object()) return;
        for (auto it = object_->begin(); it != object_->end(); ++it)
            if (!consumed.count(it.key()) && !IsComment(it.key()))
                Fail(where_ + ": field '" + Join(it.key()) + "'", "no such field");
    }

    static Color ReadColor(const json& j, const std::string& where) {
        if (j.is_string()) {
            auto c = Color::FromHex(j.get<std::string>());
            if (!c) Fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            return *c;
        }
        if (j.is_array() && j.size() == 3) {
            auto a = ReadNumbers<3>(j, where, "[r, g, b]");
            return {a[0], a[1], a[2], 1};
        }
        auto a = ReadNumbers<4>(j, where, "a colour [r, g, b, a] or \"#RRGGBB\"");
        return {a[0], a[1], a[2], a[3]};
    }

private:
    static std::string Describe(const json& j) { return j.is_number() ? "a fraction" : j.type_name(); }
    std::string Join(std::string_view name) const {
        if (name.empty()) return prefix_;
        return prefix_.empty() ? std::string(name) : prefix_ + "." + std::string(name);
    }
    std::string W(std::string_view name) const { return where_ + ": field '" + Join(name) + "'"; }
    const json* Get(std::string_view name) {
        if (elementMode_ && name.empty()) return object_;
        if (!object_->is_object()) return nullptr;
        // A component's own keys are never field values.
        if (componentLevel && (name == "type" || name == "enabled")) return nullptr;
        auto it = object_->find(std::string(name));
        if (it == object_->end()) return nullptr;
        consumed.insert(std::string(name));
        return &*it;
    }

    const json* object_;
    std::string where_;
    std::string prefix_;
    SceneBuilder& builder_;
    std::function<void(RefSlot&, const json&, const std::string&)> onRef_;
    std::function<Prefab(const std::string&, const std::string&)> onPrefab_;
    bool elementMode_ = false;
};

// Writes fields of a live component as JSON, for copies.
class JsonFieldWriter final : public FieldVisitor {
public:
    JsonFieldWriter(json& out, GameObject& subtreeRoot, std::vector<ObjectId>& outside)
        : out_(&out), root_(subtreeRoot), outside_(outside) {}
    void Bool(std::string_view n, bool& v) override { Put(n, v); }
    void Int(std::string_view n, int& v) override { Put(n, v); }
    void Float(std::string_view n, float& v) override { Put(n, v); }
    void String(std::string_view n, std::string& v) override { Put(n, v); }
    void Vec2(std::string_view n, Vector2& v) override { Put(n, json::array({v.x, v.y})); }
    void Vec3(std::string_view n, Vector3& v) override { Put(n, json::array({v.x, v.y, v.z})); }
    void Vec4(std::string_view n, Vector4& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
    void Quat(std::string_view n, Quaternion& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
    void Col(std::string_view n, Color& v) override { Put(n, json::array({v.r, v.g, v.b, v.a})); }
    void Enum(std::string_view n, int& v, const EnumInfo&) override { Put(n, v); }
    void Reference(std::string_view n, RefSlot& ref) override {
        GameObject* target = ref.Current();
        if (!target) {
            Put(n, nullptr);
        } else if (target->transform().IsChildOf(root_.transform())) {
            std::string rel;
            for (GameObject* g = target; g != &root_; g = g->parentObject())
                rel = rel.empty() ? g->name() : g->name() + "/" + rel;
            Put(n, rel.empty() ? "." : rel);
        } else {
            outside_.push_back(target->id());
            Put(n, json{{"$outside", outside_.size() - 1}});
        }
    }
    void PrefabField(std::string_view n, Prefab& p) override {
        if (p.data())
            Put(n, p.data()->name);
        else
            Put(n, nullptr);
    }
    void Array(std::string_view n, ArraySlot& a) override {
        json arr = json::array();
        for (size_t i = 0; i < a.Size(); ++i) {
            json holder = json::object();
            JsonFieldWriter w(holder, root_, outside_);
            w.element_ = true;
            a.VisitElement(i, w);
            arr.push_back(holder.contains("") ? holder[""] : json());
        }
        Put(n, std::move(arr));
    }
    void Struct(std::string_view n, StructSlot& s) override {
        json obj = json::object();
        JsonFieldWriter w(obj, root_, outside_);
        s.VisitFields(w);
        Put(n, std::move(obj));
    }

private:
    void Put(std::string_view n, json v) { (*out_)[std::string(n)] = std::move(v); }
    json* out_;
    GameObject& root_;
    std::vector<ObjectId>& outside_;
    bool element_ = false;
};

SceneBuilder::SceneBuilder(Assets& assets, const ComponentRegistry& registry, Scene& target)
    : assets_(assets), registry_(registry), target_(target) {}
SceneBuilder::~SceneBuilder() = default;

void SceneBuilder::ReadFields(Component& c, const std::string& typeName, const json& fields, Context& ctx,
                              const std::string& objectPath, bool strict) {
    std::string where = Where(ctx.file, objectPath);
    GameObject* base = ctx.relative ? ctx.base : nullptr;
    auto onRef = [this, base, &c](RefSlot& slot, const json& v, const std::string& w) {
        if (v.is_null()) {
            slot.Bind(nullptr);
            return;
        }
        auto p = std::make_unique<Pending>();
        p->slot = slot.Clone();
        p->base = base;
        p->owner = c.id();
        p->where = w;
        if (v.is_object() && v.contains("$outside") && v["$outside"].is_number_unsigned() &&
            v["$outside"].get<size_t>() < outside_.size()) {
            p->outside = true;
            p->outsideId = outside_[v["$outside"].get<size_t>()];
        } else if (v.is_string()) {
            p->path = v.get<std::string>();
        } else {
            Fail(w, "expected an object path such as \"Player/Body\"");
        }
        pending_.push_back(std::move(p));
    };
    auto onPrefab = [this](const std::string& name, const std::string& w) -> Prefab {
        try {
            return assets_.LoadTemplate(name);
        } catch (const SceneFileError& e) {
            Fail(w, e.what());
        }
    };
    JsonFieldReader reader(fields, where, typeName, *this, onRef, onPrefab);
    reader.componentLevel = true;
    c.Fields(reader);
    if (strict) {
        reader.consumed.insert("type");
        reader.consumed.insert("enabled");
        reader.CheckAllConsumed();
    } else {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!reader.consumed.count(it.key())) Fail(where + ": field '" + typeName + "." + it.key() + "'", "no such field");
    }
}

void SceneBuilder::AddComponents(GameObject& go, const json& list, Context& ctx) {
    const std::string path = ObjectPath(go);
    if (!list.is_array()) Fail(Where(ctx.file, path, "components"), "expected a list of components");
    for (const auto& desc : list) {
        if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
            Fail(Where(ctx.file, path, "components"), "each component needs a \"type\"");
        const std::string type = desc["type"].get<std::string>();
        auto component = registry_.Create(type);
        if (!component) Fail(Where(ctx.file, path, type), "unknown component type '" + type + "'");
        if (desc.contains("enabled")) {
            if (!desc["enabled"].is_boolean()) Fail(Where(ctx.file, path, type + ".enabled"), "expected true or false");
            component->SetEnabled(desc["enabled"].get<bool>());
        }
        Component* c = go.AddComponent(std::move(component));
        ReadFields(*c, type, desc, ctx, path, true);
    }
}

void SceneBuilder::ApplyObjectKeys(GameObject& go, const json& desc, Context& ctx, bool isTemplateInstance) {
    static const std::set<std::string> known = {"name", "tag", "layer", "active", "context", "pos", "rot", "scale",
                                                "components", "children", "template", "set"};
    const std::string path = ObjectPath(go);
    for (auto it = desc.begin(); it != desc.end(); ++it)
        if (!known.count(it.key()) && !IsComment(it.key())) Fail(Where(ctx.file, path, it.key()), "unknown object key");

    auto str = [&](const char* key) -> std::string {
        const auto& v = desc[key];
        if (!v.is_string()) Fail(Where(ctx.file, path, key), "expected a string");
        return v.get<std::string>();
    };
    if (desc.contains("name")) go.SetName(str("name"));
    const std::string where = ObjectPath(go);
    if (desc.contains("tag")) go.SetTag(str("tag"));
    if (desc.contains("layer")) {
        const auto& v = desc["layer"];
        int layer = -1;
        if (v.is_number_integer()) layer = v.get<int>();
        if (v.is_string()) layer = Layers::NameToLayer(v.get<std::string>());
        if (layer < 0 || layer >= Layers::kCount) Fail(Where(ctx.file, where, "layer"), "expected a layer 0..31 or a layer name");
        go.SetLayer(layer);
    }
    if (desc.contains("active")) {
        if (!desc["active"].is_boolean()) Fail(Where(ctx.file, where, "active"), "expected true or false");
        go.SetActive(desc["active"].get<bool>());
    }
    if (desc.contains("context")) {
        if (!desc["context"].is_boolean()) Fail(Where(ctx.file, where, "context"), "expected true or false");
        go.isContextRoot = desc["context"].get<bool>();
    }
    Transform& t = go.transform();
    if (desc.contains("pos")) {
        auto a = ReadNumbers<3>(desc["pos"], Where(ctx.file, where, "pos"), "[x, y, z]");
        t.SetLocalPosition({a[0], a[1], a[2]});
    }
    if (desc.contains("rot")) {
        const auto& v = desc["rot"];
        if (v.is_array() && v.size() == 4) {
            auto a = ReadNumbers<4>(v, Where(ctx.file, where, "rot"), "[x, y, z, w]");
            t.SetLocalRotation(Quaternion(a[0], a[1], a[2], a[3]));
        } else {
            auto a = ReadNumbers<3>(v, Where(ctx.file, where, "rot"), "Euler degrees [x, y, z]");
            t.SetLocalRotation(Quaternion::Euler(a[0], a[1], a[2]));
        }
    }
    if (desc.contains("scale")) {
        const auto& v = desc["scale"];
        if (v.is_number()) {
            float s = ReadNumber(v, Where(ctx.file, where, "scale"));
            t.SetLocalScale({s, s, s});
        } else {
            auto a = ReadNumbers<3>(v, Where(ctx.file, where, "scale"), "[x, y, z] or a number");
            t.SetLocalScale({a[0], a[1], a[2]});
        }
    }
    if (desc.contains("components")) AddComponents(go, desc["components"], ctx);
    (void)isTemplateInstance;
}

GameObject* SceneBuilder::BuildObject(const json& desc, Transform* parent, Context& ctx, int depth) {
    if (depth > 32) Fail(ctx.file, "templates nest deeper than 32 levels (does a template include itself?)");
    if (!desc.is_object()) Fail(ctx.file, "each object is a JSON object");
    GameObject* go = nullptr;
    if (desc.contains("template")) {
        const auto& tv = desc["template"];
        std::string parentPath = parent ? ObjectPath(parent->gameObject()) + "/" : "";
        if (!tv.is_string()) Fail(Where(ctx.file, parentPath + "?", "template"), "expected a template name");
        Prefab prefab;
        try {
            prefab = assets_.LoadTemplate(tv.get<std::string>());
        } catch (const SceneFileError& e) {
            Fail(Where(ctx.file, parentPath + tv.get<std::string>(), "template"), e.what());
        }
        Context inner{prefab.data()->file, true, nullptr};
        go = BuildObject(prefab.data()->root, parent, inner, depth + 1);
        ApplyObjectKeys(*go, desc, ctx, true);
        if (desc.contains("set")) ApplySet(*go, desc["set"], ctx);
    } else {
        if (desc.contains("set")) Fail(Where(ctx.file, desc.value("name", "?"), "set"), "\"set\" goes with \"template\"");
        go = target_.CreateGameObject("GameObject", parent);
        if (!parent) built_.push_back(go);
        if (ctx.relative && !ctx.base) ctx.base = go;
        ApplyObjectKeys(*go, desc, ctx, false);
    }
    if (desc.contains("children")) {
        const auto& children = desc["children"];
        if (!children.is_array()) Fail(Where(ctx.file, ObjectPath(*go), "children"), "expected a list of objects");
        for (const auto& child : children) BuildObject(child, &go->transform(), ctx, depth);
    }
    return go;
}

void SceneBuilder::ApplySet(GameObject& root, const json& set, Context& ctx) {
    const std::string rootPath = ObjectPath(root);
    if (!set.is_object()) Fail(Where(ctx.file, rootPath, "set"), "expected {\"Component.field\": value}");
    for (auto it = set.begin(); it != set.end(); ++it) {
        const std::string& key = it.key();
        std::string childPath, rest = key;
        if (auto colon = key.find(':'); colon != std::string::npos) {
            childPath = key.substr(0, colon);
            rest = key.substr(colon + 1);
        }
        auto dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
            Fail(Where(ctx.file, rootPath, key), "expected \"Component.field\" or \"Child/Path:Component.field\"");
        const std::string type = rest.substr(0, dot), field = rest.substr(dot + 1);
        Transform* t = childPath.empty() ? &root.transform() : root.transform().Find(childPath);
        if (!t) Fail(Where(ctx.file, rootPath + "/" + childPath, key), "no such child object");
        Component* target = nullptr;
        for (const auto& c : t->gameObject().components())
            if (registry_.NameOf(*c) == type) {
                target = c.get();
                break;
            }
        if (!target) Fail(Where(ctx.file, ObjectPath(t->gameObject()), key), "the object has no " + type);
        json one = json::object();
        one[field] = it.value();
        ReadFields(*target, type, one, ctx, ObjectPath(t->gameObject()), false);
    }
}

std::vector<GameObject*> SceneBuilder::BuildScene(const json& doc, const std::string& file) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        Fail(file, "a scene is {\"objects\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && !IsComment(it.key())) Fail(file, "unknown scene key '" + it.key() + "'");
    std::vector<GameObject*> roots;
    Context ctx{file, false, nullptr};
    for (const auto& desc : doc["objects"]) roots.push_back(BuildObject(desc, nullptr, ctx, 0));
    return roots;
}

GameObject* SceneBuilder::BuildPrefab(const Prefab& prefab, Transform* parent) {
    if (prefab.source()) return BuildCopy(*prefab.source(), parent);
    if (!prefab.data()) throw SceneFileError("instantiate: the template is empty");
    Context ctx{prefab.data()->file, true, nullptr};
    GameObject* go = BuildObject(prefab.data()->root, parent, ctx, 0);
    if (parent) built_.push_back(go);
    return go;
}

GameObject* SceneBuilder::BuildCopy(GameObject& source, Transform* parent) {
    struct W {
        static json Describe(GameObject& go, GameObject& root, const ComponentRegistry& reg,
                             std::vector<ObjectId>& outside) {
            json d = json::object();
            d["name"] = go.name();
            d["tag"] = go.tag();
            d["layer"] = go.layer();
            d["active"] = go.activeSelf();
            if (go.isContextRoot) d["context"] = true;
            const Transform& t = go.transform();
            Vector3 p = t.localPosition(), s = t.localScale();
            Quaternion r = t.localRotation();
            d["pos"] = json::array({p.x, p.y, p.z});
            d["rot"] = json::array({r.x, r.y, r.z, r.w});
            d["scale"] = json::array({s.x, s.y, s.z});
            json comps = json::array();
            for (const auto& c : go.components()) {
                if (dynamic_cast<Transform*>(c.get())) continue;
                std::string type = reg.NameOf(*c);
                const Component& component = *c; // typeid of a plain reference evaluates nothing
                if (type.empty())
                    throw SceneFileError("copy of '" + ObjectPath(go) + "': its " + DemangledName(typeid(component)) +
                                         " is not a registered component type");
                json cd = json::object();
                JsonFieldWriter w(cd, root, outside);
                c->Fields(w);
                cd["type"] = type;
                cd["enabled"] = c->enabled();
                comps.push_back(std::move(cd));
            }
            d["components"] = std::move(comps);
            json children = json::array();
            for (Transform* child : go.transform().children())
                if (!child->gameObject().destroying()) children.push_back(Describe(child->gameObject(), root, reg, outside));
            d["children"] = std::move(children);
            return d;
        }
    };
    copies_.push_back(W::Describe(source, source, registry_, outside_));
    Context ctx{"copy of '" + ObjectPath(source) + "'", true, nullptr};
    GameObject* go = BuildObject(copies_.back(), parent, ctx, 0);
    go->SetName(source.name() + "(Clone)");
    if (parent) built_.push_back(go);
    return go;
}

void SceneBuilder::ResolveReferences() {
    for (auto& p : pending_) {
        if (!Object::IsAlive(p->owner)) continue;
        GameObject* target = nullptr;
        if (p->outside) {
            target = dynamic_cast<GameObject*>(Object::Resolve(p->outsideId));
        } else if (p->base) {
            Transform* t = (p->path.empty() || p->path == ".") ? &p->base->transform() : p->base->transform().Find(p->path);
            target = t ? &t->gameObject() : nullptr;
        } else {
            std::string_view path = p->path;
            size_t slash = path.find('/');
            std::string_view head = path.substr(0, slash);
            std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            auto search = [&](const std::vector<GameObject*>& roots) -> GameObject* {
                for (GameObject* r : roots)
                    if (r->name() == head) {
                        Transform* t = rest.empty() ? &r->transform() : r->transform().Find(rest);
                        if (t) return &t->gameObject();
                    }
                return nullptr;
            };
            target = search(built_);
            if (!target) target = search(target_.GetRootGameObjects());
        }
        if (!target) Fail(p->where, "no object at path '" + p->path + "'");
        if (!p->slot->Bind(target))
            Fail(p->where, "object '" + ObjectPath(*target) + "' has no " + p->slot->TypeName());
    }
    pending_.clear();
}

} // namespace eng
