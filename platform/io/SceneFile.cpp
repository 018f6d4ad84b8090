/*
 * Builds live objects from JSON: scene files, templates, and descriptions it writes itself when
 * copying a live object. BuildScene, BuildPrefab and BuildCopy go through BuildRoot to the
 * recursive BuildObject, which makes an object, applies its keys, adds its components and lets
 * JsonFieldReader fill their fields. References are queued in pending_, since the object they name
 * may not exist yet, so ResolveReferences has to run after building and before the fields are
 * relied on. Bad input is raised as a SceneFileError whose place text comes from Spot.
 */
#include "platform/io/SceneFile.h"

#include "platform/di/Container.h"
#include "platform/scene/Layers.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

namespace eng {

using nlohmann::json;

// Keeps what follows the last "::", so "eng::Transform" is shown as "Transform" in messages.
std::string TypeNameOf(const std::type_info& t) {
    std::string n = DemangledName(t);
    if (auto colon = n.rfind("::"); colon != std::string::npos) n = n.substr(colon + 2);
    return n;
}

// Collects the chain from the object up to its root, then writes it in reverse, giving
// "Player/Body/Hand". The length is summed on the way up so that the string is allocated once.
std::string ObjectPath(const GameObject& go) {
    std::vector<const GameObject*> chain;
    size_t length = 0;
    for (const GameObject* g = &go; g; g = g->parentObject()) {
        chain.push_back(g);
        length += g->name().size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

// What the objects of one file share while it is built. A template instance gets a new one, so its
// paths and error messages refer to the template's file and not to the file that uses it.
struct SceneBuilder::Context {
    std::string file;
    bool relative = false;       // template file: paths from the template's root
    GameObject* base = nullptr;  // that root, once made
};

// A reference read from a file, bound once every object exists. Where it came from is kept in
// pieces: the object's path is spelled out only if the reference fails.
struct SceneBuilder::Pending {
    // A clone that points into the owner component, so it may be used only while owner still
    // resolves.
    std::unique_ptr<RefSlot> slot;
    std::string path;
    GameObject* base = nullptr;
    // Set for a copy's reference to an object outside the copied subtree; the target is then found
    // by outsideId, and path stays empty.
    bool outside = false;
    ObjectId outsideId;
    ObjectId owner;
    std::string file;
    std::string field; // "T.f"
    // An override to null: it must also win over a reference the template read earlier.
    bool null = false;
};

namespace {
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw SceneFileError(where + ": " + what); }

// Keys starting with "//" serve as comments, since JSON has none; the unknown-key checks and
// ApplySet skip them.
bool IsComment(const std::string& key) { return key.rfind("//", 0) == 0; }

// Names the place of an error: a file, an object in it (its path is built only when an error is
// raised, so building stays linear however deep the objects nest) and a field.
struct Spot {
    // Both pointers are borrowed, so a Spot has to stay within the lifetime of the file name and
    // the object it was made from.
    const std::string* file;
    const GameObject* object;
    std::string below; // a path part under object ("?" for an object not made)

    explicit Spot(const std::string* f, const GameObject* o = nullptr, std::string b = {})
        : file(f), object(o), below(std::move(b)) {}

    // Joins the parts that are present, for example "scenes/main.json: object 'Player/Body': field
    // 'Mover.speed'". With no object and no field it is the file name alone.
    std::string Text(std::string_view field = {}) const {
        std::string s = *file;
        std::string path = object ? ObjectPath(*object) : std::string();
        if (!below.empty()) path = path.empty() ? below : path + "/" + below;
        if (!path.empty()) s += ": object '" + path + "'";
        if (!field.empty()) s += ": field '" + std::string(field) + "'";
        return s;
    }
};

// "Root/.../Parent/Child" for paths too deep to print whole.
std::string ShortPath(const GameObject& go) {
    // Up to four levels the path is printed whole. With A/B/C/D/E the chain has five entries, its
    // back is A, and the result is "A/.../D/E".
    std::vector<const GameObject*> chain;
    for (const GameObject* g = &go; g; g = g->parentObject()) chain.push_back(g);
    if (chain.size() <= 4) return ObjectPath(go);
    return chain.back()->name() + "/.../" + chain[1]->name() + "/" + chain[0]->name();
}

// A key's text if it is a string, for messages about objects that could not be made.
std::string TextOr(const json& desc, const char* key, const char* otherwise) {
    // Checked first because callers may pass a description whose shape is still unknown.
    if (desc.is_object()) {
        auto it = desc.find(key);
        if (it != desc.end() && it->is_string()) return it->get<std::string>();
    }
    return otherwise;
}

// `where` is called only on failure and returns the place's text.
template <class W>
float ReadNumber(const json& v, const W& where) {
    if (!v.is_number()) Fail(where(), "expected a number, got " + std::string(v.type_name()));
    const double d = v.get<double>();
    // JSON text cannot hold NaN, but a copy's description is built from live floats and can.
    if (!std::isfinite(d)) Fail(where(), "expected a finite number");
    // Compared as a double before the cast, because converting a value beyond float's range is
    // undefined.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) Fail(where(), "number out of range");
    return static_cast<float>(d);
}

template <size_t N, class W>
std::array<float, N> ReadNumbers(const json& v, const W& where, const char* what) {
    // The count has to match exactly; a missing or extra number is an error and is not filled in
    // or dropped.
    if (!v.is_array() || v.size() != N) Fail(where(), std::string("expected ") + what);
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = ReadNumber(v[i], where);
    return out;
}

// A whole number that fits an int, or nothing.
std::optional<int> ReadInt(const json& v) {
    // The parser stores non-negative whole numbers as unsigned, so these are compared as uint64_t
    // first. 3000000000 is above 2147483647 and gives nothing, where a plain cast would change the
    // value.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    // 1.0 is stored as a floating-point number, so it is refused although its value is whole.
    if (!v.is_number_integer()) return std::nullopt;
    const auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
}
} // namespace

// Reads fields from a JSON object into a component or a nested record, or one field named by a
// template instance's "set".
class JsonFieldReader final : public FieldVisitor {
public:
    // Called with the field's full name ("T.f", "T.list[2]"); they fail with the place named.
    using OnRef = std::function<void(RefSlot&, const json&, const std::string&)>;
    using OnPrefab = std::function<Prefab(const std::string&, const std::string&)>;

    // The spot and both callbacks are held by reference, so they must outlive the reader;
    // ReadFields keeps them as locals for that reason.
    JsonFieldReader(const json& object, const Spot& spot, std::string prefix, const OnRef& onRef,
                    const OnPrefab& onPrefab)
        : object_(&object), spot_(spot), prefix_(std::move(prefix)), onRef_(onRef), onPrefab_(onPrefab) {}
    // Reads only `field`, from `value`.
    JsonFieldReader(std::string field, const json& value, const Spot& spot, std::string prefix, const OnRef& onRef,
                    const OnPrefab& onPrefab)
        : object_(&value), spot_(spot), prefix_(std::move(prefix)), onRef_(onRef), onPrefab_(onPrefab),
          single_(std::move(field)) {}

    // Names that Fields() asked for and the JSON supplied. CheckAllConsumed compares the JSON's
    // keys with this set to find misspelt ones.
    std::set<std::string> consumed;
    // Set for the top object of a component, where "type" and "enabled" belong to the builder. A
    // nested record leaves it false and may have fields with those names.
    bool componentLevel = false;

private:
    // A field's place, spelled out on failure only.
    struct Place {
        // Passed to the number readers as their `where`, so that the path text is not built for
        // values that are fine.
        const JsonFieldReader* reader;
        std::string_view name;
        std::string operator()() const { return reader->W(name); }
    };
    Place At(std::string_view name) const { return {this, name}; }

public:

    void Bool(std::string_view name, bool& v) override {
        // A missing key leaves the field at its current value: the component's default, or what a
        // template set before. The other methods work the same way.
        if (auto* j = Get(name)) {
            if (!j->is_boolean()) Fail(W(name), "expected true or false, got " + std::string(j->type_name()));
            v = j->get<bool>();
        }
    }
    void Int(std::string_view name, int& v) override {
        if (auto* j = Get(name)) {
            // Tested apart from the range check so that 1.5 is reported as a fraction and
            // 3000000000 as out of range.
            if (!j->is_number_integer()) Fail(W(name), "expected a whole number, got " + Describe(*j));
            auto i = ReadInt(*j);
            if (!i) Fail(W(name), "number out of range");
            v = *i;
        }
    }
    void Float(std::string_view name, float& v) override {
        if (auto* j = Get(name)) v = ReadNumber(*j, At(name));
    }
    void String(std::string_view name, std::string& v) override {
        if (auto* j = Get(name)) {
            if (!j->is_string()) Fail(W(name), "expected a string, got " + std::string(j->type_name()));
            v = j->get<std::string>();
        }
    }
    void Vec2(std::string_view name, Vector2& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<2>(*j, At(name), "[x, y]");
            v = {a[0], a[1]};
        }
    }
    void Vec3(std::string_view name, Vector3& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<3>(*j, At(name), "[x, y, z]");
            v = {a[0], a[1], a[2]};
        }
    }
    void Vec4(std::string_view name, Vector4& v) override {
        if (auto* j = Get(name)) {
            auto a = ReadNumbers<4>(*j, At(name), "[x, y, z, w]");
            v = {a[0], a[1], a[2], a[3]};
        }
    }
    void Quat(std::string_view name, Quaternion& v) override {
        if (auto* j = Get(name)) v = ReadRotation(*j, At(name));
    }
    void Col(std::string_view name, Color& v) override {
        if (auto* j = Get(name)) v = ReadColor(*j, At(name));
    }
    void Enum(std::string_view name, int& v, const EnumInfo& info) override {
        if (auto* j = Get(name)) {
            // A number has to be one of the listed values, unless the enum has no names, in which
            // case it is taken as it is. Copies depend on numbers being accepted, because
            // JsonFieldWriter writes enums that way.
            if (j->is_number_integer()) {
                auto i = ReadInt(*j);
                if (!i) Fail(W(name), "no " + info.typeName + " has the value " + j->dump());
                v = *i;
                if (info.names.empty()) return;
                for (const auto& [n, value] : info.names)
                    if (value == v) return;
                Fail(W(name), "no " + info.typeName + " has the value " + std::to_string(v));
            }
            if (!j->is_string()) Fail(W(name), "expected a " + info.typeName + " name");
            auto s = j->get<std::string>();
            // Names are matched exactly, including case.
            for (const auto& [n, value] : info.names)
                if (n == s) {
                    v = value;
                    return;
                }
            Fail(W(name), "'" + s + "' is not a " + info.typeName);
        }
    }
    void Reference(std::string_view name, RefSlot& ref) override {
        // Handed on unread: what the value may be and when it is bound is decided by the onRef
        // callback in ReadFields.
        if (auto* j = Get(name)) onRef_(ref, *j, Join(name));
    }
    void PrefabField(std::string_view name, Prefab& p) override {
        if (auto* j = Get(name)) {
            // An explicit null empties the field, which lets an instance remove a prefab that its
            // template set.
            if (j->is_null()) {
                p = Prefab();
                return;
            }
            if (!j->is_string()) Fail(W(name), "expected a template name");
            p = onPrefab_(j->get<std::string>(), Join(name));
        }
    }
    void Array(std::string_view name, ArraySlot& a) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_array()) Fail(W(name), "expected a list, got " + std::string(j->type_name()));
        // The list takes the length in the file, so it replaces the old list and does not append
        // to it.
        a.Resize(j->size());
        for (size_t i = 0; i < j->size(); ++i) {
            // The element's index becomes part of its prefix, so an error in the third entry of
            // "list" is reported as "T.list[2]".
            JsonFieldReader element((*j)[i], spot_, Join(name) + "[" + std::to_string(i) + "]", onRef_, onPrefab_);
            // VisitElement passes an empty name; this flag makes Get answer that name with the
            // element itself.
            element.elementMode_ = true;
            a.VisitElement(i, element);
        }
    }
    void Struct(std::string_view name, StructSlot& s) override {
        auto* j = Get(name);
        if (!j) return;
        if (!j->is_object()) Fail(W(name), "expected an object, got " + std::string(j->type_name()));
        // The nested reader has its own consumed set, so unknown keys of the record are checked
        // against the record's fields and not the component's.
        JsonFieldReader nested(*j, spot_, Join(name), onRef_, onPrefab_);
        s.VisitFields(nested);
        nested.CheckAllConsumed();
    }

    // Call it after Fields() has run, since consumed is filled by the visits. It turns a misspelt
    // key into an error where it would otherwise be ignored without notice.
    void CheckAllConsumed() const {
        if (single_) {
            // Fields() visited its whole list without asking for this name, so the component has
            // no such field.
            if (!consumed.count(*single_)) Fail(W(*single_), "no such field");
            return;
        }
        if (!object_->is_object()) return;
        for (auto it = object_->begin(); it != object_->end(); ++it)
            if (!consumed.count(it.key()) && !IsComment(it.key())) Fail(W(it.key()), "no such field");
    }

    template <class Where>
    static Color ReadColor(const json& j, const Where& where) {
        if (j.is_string()) {
            auto c = Color::FromHex(j.get<std::string>());
            if (!c) Fail(where(), "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            return *c;
        }
        // Three numbers are an opaque colour: [1, 0, 0] gives alpha 1. Other shapes go on to the
        // four-number reader, whose message covers the accepted forms.
        if (j.is_array() && j.size() == 3) {
            auto a = ReadNumbers<3>(j, where, "[r, g, b]");
            return {a[0], a[1], a[2], 1};
        }
        auto a = ReadNumbers<4>(j, where, "a colour [r, g, b, a] or \"#RRGGBB\"");
        return {a[0], a[1], a[2], a[3]};
    }
    // Euler degrees [x, y, z] or a quaternion [x, y, z, w] (which must not be zero).
    template <class Where>
    static Quaternion ReadRotation(const json& j, const Where& where) {
        if (j.is_array() && j.size() == 4) {
            auto a = ReadNumbers<4>(j, where, "[x, y, z, w]");
            const Quaternion q(a[0], a[1], a[2], a[3]);
            const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // n is the squared length, so the limit corresponds to a length of 1e-6. The negated
            // comparison also rejects NaN, and isfinite rejects squares that overflow. [0, 0, 0,
            // 2] has n = 4 and is normalised to [0, 0, 0, 1].
            if (!(n > 1e-12f) || !std::isfinite(n)) Fail(where(), "a rotation [x, y, z, w] must have a length");
            return q.normalized();
        }
        auto a = ReadNumbers<3>(j, where, "Euler degrees [x, y, z]");
        return Quaternion::Euler(a[0], a[1], a[2]);
    }

private:
    // Int calls this once whole numbers are ruled out, so a number that gets here is a
    // floating-point one.
    static std::string Describe(const json& j) { return j.is_number() ? "a fraction" : j.type_name(); }
    // "Mover" and "speed" give "Mover.speed". An empty name, as for a list element, gives the
    // prefix unchanged.
    std::string Join(std::string_view name) const {
        if (name.empty()) return prefix_;
        return prefix_.empty() ? std::string(name) : prefix_ + "." + std::string(name);
    }
    std::string W(std::string_view name) const { return spot_.Text(Join(name)); }
    // Finds the JSON value for a field, or null when the field is to be left alone. The order
    // matters: an element's empty name is answered first, then the single-field mode, then an
    // ordinary key lookup.
    const json* Get(std::string_view name) {
        if (elementMode_ && name.empty()) return object_;
        if (single_) {
            // The component still visits its whole field list; the fields that were not named get
            // null and keep their values.
            if (name != *single_) return nullptr;
            consumed.insert(*single_);
            return object_;
        }
        if (!object_->is_object()) return nullptr;
        // A component's own keys are never field values.
        if (componentLevel && (name == "type" || name == "enabled")) return nullptr;
        auto it = object_->find(name);
        if (it == object_->end()) return nullptr;
        // Marked here, in the one place that looks up keys, so the visiting methods need no
        // bookkeeping.
        consumed.insert(std::string(name));
        return &*it;
    }

    const json* object_;
    const Spot& spot_;
    std::string prefix_;
    const OnRef& onRef_;
    const OnPrefab& onPrefab_;
    std::optional<std::string> single_;
    bool elementMode_ = false;
};

// Writes fields of a live component as JSON, for copies.
class JsonFieldWriter final : public FieldVisitor {
public:
    // out receives the fields as keys, and ids of referenced objects outside the subtree are
    // appended to outside. The writer holds references to its arguments and leaves the fields as
    // they are.
    JsonFieldWriter(json& out, GameObject& subtreeRoot, std::vector<ObjectId>& outside)
        : out_(&out), root_(subtreeRoot), outside_(outside) {}
    void Bool(std::string_view n, bool& v) override { Put(n, v); }
    void Int(std::string_view n, int& v) override { Put(n, v); }
    void Float(std::string_view n, float& v) override { Put(n, v); }
    void String(std::string_view n, std::string& v) override { Put(n, v); }
    void Vec2(std::string_view n, Vector2& v) override { Put(n, json::array({v.x, v.y})); }
    void Vec3(std::string_view n, Vector3& v) override { Put(n, json::array({v.x, v.y, v.z})); }
    void Vec4(std::string_view n, Vector4& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
    // All four components are written, which ReadRotation recognises by the count; the copy then
    // needs no conversion to Euler degrees and back.
    void Quat(std::string_view n, Quaternion& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
    void Col(std::string_view n, Color& v) override { Put(n, json::array({v.r, v.g, v.b, v.a})); }
    void Enum(std::string_view n, int& v, const EnumInfo&) override { Put(n, v); }
    void Reference(std::string_view n, RefSlot& ref) override {
        GameObject* target = ref.Current();
        if (!target) {
            Put(n, nullptr);
        } else if (target->transform().IsChildOf(root_.transform())) {
            std::string rel;
            // Walks from the target up to the subtree's root, putting names in front: Hand gives
            // "Hand", then its parent gives "Body/Hand". The root's own name is left out, and a
            // reference to the root itself is written as ".".
            for (GameObject* g = target; g != &root_; g = g->parentObject())
                rel = rel.empty() ? g->name() : g->name() + "/" + rel;
            Put(n, rel.empty() ? "." : rel);
        } else {
            // A path could not lead outside the subtree, so the target's id is stored and the JSON
            // holds its index: the first one is {"$outside": 0}. The index is unsigned, which the
            // check in ReadFields expects.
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
            // The element is visited with an empty name, so it lands under the key "" of a
            // temporary object and is taken out from there.
            json holder = json::object();
            JsonFieldWriter w(holder, root_, outside_);
            w.element_ = true;
            a.VisitElement(i, w);
            // An element that wrote nothing becomes null, which keeps later elements at their
            // index.
            arr.push_back(holder.contains("") ? holder[""] : json());
        }
        Put(n, std::move(arr));
    }
    void Struct(std::string_view n, StructSlot& s) override {
        json obj = json::object();
        // Shares root_ and outside_ with this writer, so references inside the record use the same
        // paths and indices.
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
// Defined here because destroying the queued references needs the complete Pending type, which
// this file defines.
SceneBuilder::~SceneBuilder() = default;

// Fills c from JSON. Without onlyField, fields is the whole component object; with it, fields is
// the value of that one field. c must already belong to an object, because the error place and the
// queued references use its object and id.
void SceneBuilder::ReadFields(Component& c, const std::string& typeName, Context& ctx, const json& fields,
                              const std::string* onlyField) {
    const Spot spot{&ctx.file, &c.gameObject()};
    // References in a template start from its base. A scene file has none, and its paths start
    // from a root's name.
    GameObject* base = ctx.relative ? ctx.base : nullptr;
    const JsonFieldReader::OnRef onRef = [&](RefSlot& slot, const json& v, const std::string& field) {
        if (v.is_null()) {
            // Cleared at once and queued again: a template's earlier reference for this field may
            // be waiting in pending_ and would otherwise bind later and undo the null.
            slot.Bind(nullptr);
            auto p = std::make_unique<Pending>();
            p->slot = slot.Clone();
            p->owner = c.id();
            // No path, file or field is stored, since binding to null cannot fail.
            p->null = true;
            pending_.push_back(std::move(p));
            return;
        }
        auto p = std::make_unique<Pending>();
        p->base = base;
        p->owner = c.id();
        // The index is checked against outside_ before use; an object of another shape or with an
        // unknown index ends in the error below.
        if (v.is_object() && v.contains("$outside") && v["$outside"].is_number_unsigned() &&
            v["$outside"].get<size_t>() < outside_.size()) {
            p->outside = true;
            p->outsideId = outside_[v["$outside"].get<size_t>()];
        } else if (v.is_string()) {
            p->path = v.get<std::string>();
        } else {
            Fail(spot.Text(field), "expected an object path such as \"Player/Body\"");
        }
        // slot belongs to the running visit and ends with it, so the queue keeps a clone.
        p->slot = slot.Clone();
        p->file = ctx.file;
        p->field = field;
        pending_.push_back(std::move(p));
    };
    const JsonFieldReader::OnPrefab onPrefab = [&](const std::string& name, const std::string& field) -> Prefab {
        try {
            return assets_.LoadTemplate(name);
        } catch (const SceneFileError& e) {
            // The template's own error is wrapped, so the message names the field that asked for
            // the template as well as what was wrong with it.
            Fail(spot.Text(field), e.what());
        }
    };
    if (onlyField) {
        JsonFieldReader reader(*onlyField, fields, spot, typeName, onRef, onPrefab);
        c.Fields(reader);
        reader.CheckAllConsumed();
        return;
    }
    JsonFieldReader reader(fields, spot, typeName, onRef, onPrefab);
    reader.componentLevel = true;
    c.Fields(reader);
    // Get hides these two keys from the component, so they are marked by hand; otherwise
    // CheckAllConsumed would report them as unknown.
    reader.consumed.insert("type");
    reader.consumed.insert("enabled");
    reader.CheckAllConsumed();
}

void SceneBuilder::AddComponents(GameObject& go, const json& list, Context& ctx) {
    const Spot spot{&ctx.file, &go};
    if (!list.is_array()) Fail(spot.Text("components"), "expected a list of components");
    for (const auto& desc : list) {
        if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
            Fail(spot.Text("components"), "each component needs a \"type\"");
        const std::string type = desc["type"].get<std::string>();
        auto component = registry_.Create(type);
        if (!component) Fail(spot.Text(type), "unknown component type '" + type + "'");
        if (desc.contains("enabled")) {
            if (!desc["enabled"].is_boolean()) Fail(spot.Text(type + ".enabled"), "expected true or false");
            // Set before the component joins the object, so AddComponent already sees the right
            // state.
            component->SetEnabled(desc["enabled"].get<bool>());
        }
        Component* c = go.AddComponent(std::move(component));
        // Follows AddComponent because ReadFields asks the component for its object. References to
        // later components or objects are fine, being queued.
        ReadFields(*c, type, ctx, desc);
    }
}

// Applies the keys that are present and leaves the rest alone. A template instance passes through
// here twice, first with the template's description and then with its own, so the instance's keys
// win.
void SceneBuilder::ApplyObjectKeys(GameObject& go, const json& desc, Context& ctx) {
    static const std::set<std::string, std::less<>> known = {"name",  "tag",   "layer",      "active",   "context", "pos",
                                                             "rot",   "scale", "components", "children", "template", "set"};
    const Spot spot{&ctx.file, &go};
    // Checked before anything is applied, so a misspelt key is reported first. "children",
    // "template" and "set" are listed as known although BuildObject handles them.
    for (auto it = desc.begin(); it != desc.end(); ++it)
        if (!known.count(it.key()) && !IsComment(it.key())) Fail(spot.Text(it.key()), "unknown object key");

    auto str = [&](const char* key) -> std::string {
        const auto& v = desc[key];
        if (!v.is_string()) Fail(spot.Text(key), "expected a string");
        return v.get<std::string>();
    };
    auto at = [&](const char* key) {
        // Returns a callable and not the text, so the path is built on failure only. It refers to
        // spot, which outlives it within this method.
        return [&spot, key] { return spot.Text(key); };
    };
    if (desc.contains("name")) go.SetName(str("name"));
    if (desc.contains("tag")) go.SetTag(str("tag"));
    if (desc.contains("layer")) {
        const auto& v = desc["layer"];
        // A value that is neither a fitting whole number nor a string, such as 3.5, keeps -1 and
        // fails the range check below, as 40 does.
        int layer = -1;
        if (auto i = ReadInt(v)) layer = *i;
        if (v.is_string()) layer = Layers::NameToLayer(v.get<std::string>());
        if (layer < 0 || layer >= Layers::kCount) Fail(spot.Text("layer"), "expected a layer 0..31 or a layer name");
        go.SetLayer(layer);
    }
    if (desc.contains("active")) {
        if (!desc["active"].is_boolean()) Fail(spot.Text("active"), "expected true or false");
        go.SetActive(desc["active"].get<bool>());
    }
    if (desc.contains("context")) {
        if (!desc["context"].is_boolean()) Fail(spot.Text("context"), "expected true or false");
        go.isContextRoot = desc["context"].get<bool>();
    }
    Transform& t = go.transform();
    if (desc.contains("pos")) {
        auto a = ReadNumbers<3>(desc["pos"], at("pos"), "[x, y, z]");
        t.SetLocalPosition({a[0], a[1], a[2]});
    }
    if (desc.contains("rot")) t.SetLocalRotation(JsonFieldReader::ReadRotation(desc["rot"], at("rot")));
    if (desc.contains("scale")) {
        const auto& v = desc["scale"];
        // One number scales evenly: 2 becomes (2, 2, 2).
        if (v.is_number()) {
            float s = ReadNumber(v, at("scale"));
            t.SetLocalScale({s, s, s});
        } else {
            auto a = ReadNumbers<3>(v, at("scale"), "[x, y, z] or a number");
            t.SetLocalScale({a[0], a[1], a[2]});
        }
    }
    // Components add up: those an instance lists are added to the ones its template made. To
    // change an existing component, an instance uses "set".
    if (desc.contains("components")) AddComponents(go, desc["components"], ctx);
}

// Makes the object of one description with its subtree and returns it. For a template instance it
// first builds the template's root in the same place, then applies the instance's keys, its "set"
// and its children, in that order.
GameObject* SceneBuilder::BuildObject(const json& desc, Transform* parent, Context& ctx, int templateDepth, int level) {
    GameObject* const parentObject = parent ? &parent->gameObject() : nullptr;
    // No object exists for this description yet, so the place is the parent with "?" below it.
    if (!desc.is_object()) Fail(Spot{&ctx.file, parentObject, "?"}.Text(), "each object is a JSON object");
    // Checked before going deeper, so a runaway file never reaches the bottom of the stack.
    if (level > kMaxObjectDepth) {
        const std::string path = (parentObject ? ShortPath(*parentObject) + "/" : "") + TextOr(desc, "name", "?");
        Fail(ctx.file + ": object '" + path + "'", "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    }
    // Needs its own count: a template whose root is an instance of itself goes round without
    // raising level or making an object, so the other two limits would not stop it.
    if (templateDepth > 32) Fail(ctx.file, "templates nest deeper than 32 levels (does a template include itself?)");
    GameObject* go = nullptr;
    if (desc.contains("template")) {
        const auto& tv = desc["template"];
        if (!tv.is_string()) Fail(Spot{&ctx.file, parentObject, TextOr(desc, "name", "?")}.Text("template"), "expected a template name");
        Prefab prefab;
        try {
            prefab = assets_.LoadTemplate(tv.get<std::string>());
        } catch (const SceneFileError& e) {
            Fail(Spot{&ctx.file, parentObject, tv.get<std::string>()}.Text("template"), e.what());
        }
        // The fresh base is filled by the first plain object made with this context.
        Context inner{prefab.data()->file, true, nullptr};
        // Parent and level are passed on unchanged, because the template's root takes the place of
        // this object and is not a child of it.
        go = BuildObject(prefab.data()->root, parent, inner, templateDepth + 1, level);
        // Uses ctx and not inner: paths in the instance's keys belong to the file that contains
        // the instance.
        ApplyObjectKeys(*go, desc, ctx);
        // After the keys, so "set" can also reach components the instance added; before the
        // children below, so it reaches the template's children but not those the instance adds.
        if (desc.contains("set")) ApplySet(*go, desc["set"], ctx);
    } else {
        if (desc.contains("set"))
            Fail(Spot{&ctx.file, parentObject, TextOr(desc, "name", "?")}.Text("set"), "\"set\" goes with \"template\"");
        // Counted before the object is made. Template instances are not counted here themselves,
        // since the plain objects they lead to are. Templates that each hold ten of the next
        // multiply quickly without nesting deeply.
        if (++objects_ > kMaxObjectsPerBuild)
            Fail(ctx.file, "more than " + std::to_string(kMaxObjectsPerBuild) +
                               " objects in one build (do templates multiply each other?)");
        // "GameObject" stays as the name when the description gives none.
        go = target_.CreateGameObject("GameObject", parent);
        // Remembers the objects placed directly under the requested parent, in order;
        // ResolveReferences tries those that are roots before others of the same name.
        if (parent == under_) built_.push_back(go);
        // Set before the keys are applied, so references in this object's own components already
        // have a base.
        if (ctx.relative && !ctx.base) ctx.base = go;
        ApplyObjectKeys(*go, desc, ctx);
    }
    if (desc.contains("children")) {
        const auto& children = desc["children"];
        if (!children.is_array()) Fail(Spot{&ctx.file, go}.Text("children"), "expected a list of objects");
        // On a template instance these come after the children the template made. Each child is
        // one level deeper, while the template depth changes only on entering a template.
        for (const auto& child : children) BuildObject(child, &go->transform(), ctx, templateDepth, level + 1);
    }
    return go;
}

// Overrides single fields of a template's objects. A key such as "Body/Hand:Mover.speed" splits
// into the child path "Body/Hand", the component "Mover" and the field "speed"; without a colon
// the field is on the instance's root.
void SceneBuilder::ApplySet(GameObject& root, const json& set, Context& ctx) {
    if (!set.is_object()) Fail(Spot{&ctx.file, &root}.Text("set"), "expected {\"Component.field\": value}");
    for (auto it = set.begin(); it != set.end(); ++it) {
        const std::string& key = it.key();
        if (IsComment(key)) continue;
        std::string childPath, rest = key;
        if (auto colon = key.find(':'); colon != std::string::npos) {
            childPath = key.substr(0, colon);
            rest = key.substr(colon + 1);
        }
        auto dot = rest.find('.');
        // Refuses "Mover", ".speed" and "Mover.", where the component or the field would be
        // missing. The split is at the first dot.
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
            Fail(Spot{&ctx.file, &root}.Text(key), "expected \"Component.field\" or \"Child/Path:Component.field\"");
        const std::string type = rest.substr(0, dot), field = rest.substr(dot + 1);
        Transform* t = childPath.empty() ? &root.transform() : root.transform().Find(childPath);
        if (!t) Fail(Spot{&ctx.file, &root, childPath}.Text(key), "no such child object");
        const Spot spot{&ctx.file, &t->gameObject()};
        // Checked apart from the search below, so a misspelt type and an object that lacks the
        // component get different messages.
        if (!registry_.Has(type)) Fail(spot.Text(rest), "unknown component type '" + type + "'");
        Component* target = nullptr;
        // Takes the first component with that registered name; a second one of the same type on
        // the object cannot be reached by "set".
        for (const auto& c : t->gameObject().components())
            if (registry_.NameOf(*c) == type) {
                target = c.get();
                break;
            }
        if (!target) Fail(spot.Text(rest), "the object has no " + type);
        ReadFields(*target, type, ctx, it.value(), &field);
    }
}

GameObject* SceneBuilder::BuildRoot(const json& desc, Transform* parent, Context& ctx) {
    int level = 1;
    // Counts the ancestors, so the depth limit applies to the place in the scene and not just to
    // the new subtree: a parent that has one parent itself gives level 3.
    for (Transform* p = parent; p; p = p->parent()) ++level;
    under_ = parent;
    return BuildObject(desc, parent, ctx, 0, level);
}

// Makes the scene's roots in file order and returns them. References are still queued at this
// point.
std::vector<GameObject*> SceneBuilder::BuildScene(const json& doc, const std::string& file) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        Fail(file, "a scene is {\"objects\": [...]}");
    // Like object keys, an unknown key at the top is an error, so a misspelt one does not pass
    // unnoticed.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && !IsComment(it.key())) Fail(file, "unknown scene key '" + it.key() + "'");
    std::vector<GameObject*> roots;
    Context ctx{file, false, nullptr};
    for (const auto& desc : doc["objects"]) roots.push_back(BuildRoot(desc, nullptr, ctx));
    return roots;
}

GameObject* SceneBuilder::BuildPrefab(const Prefab& prefab, Transform* parent) {
    // A prefab made from a live object is copied from its present state; the others are built from
    // their parsed file.
    if (prefab.source()) return BuildCopy(*prefab.source(), parent);
    if (!prefab.data()) throw SceneFileError("instantiate: the template is empty");
    Context ctx{prefab.data()->file, true, nullptr};
    return BuildRoot(prefab.data()->root, parent, ctx);
}

// Copies a live subtree by describing it as JSON and building that like a template, so copying
// uses the same field lists and checks as loading.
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
                // Skipped because the new object has its own transform; "pos", "rot" and "scale"
                // carry the values.
                if (dynamic_cast<Transform*>(c.get())) continue;
                const Component& component = *c;
                std::string type = reg.NameOf(component);
                // Without a registered name the component could not be created again, so the copy
                // fails instead of losing it.
                if (type.empty())
                    throw SceneFileError("copy of '" + ObjectPath(go) + "': its " + DemangledName(typeid(component)) +
                                         " is not a registered component type");
                json cd = json::object();
                JsonFieldWriter w(cd, root, outside);
                c->Fields(w);
                // Written after the fields, so these two keys hold the builder's values even if a
                // field has the same name.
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
    // The description is finished before the first new object is made, so a copy placed inside its
    // own source does not contain itself.
    copies_.push_back(W::Describe(source, source, registry_, outside_));
    Context ctx{"copy of '" + ObjectPath(source) + "'", true, nullptr};
    GameObject* go = BuildRoot(copies_.back(), parent, ctx);
    // Renamed once built. References within the copy are unaffected, because their paths leave out
    // the root's name.
    go->SetName(source.name() + "(Clone)");
    return go;
}

// Binds the queued references in the order they were read, so a later override wins over the
// template's value. Call it once building is done and the named objects exist.
void SceneBuilder::ResolveReferences() {
    // Roots by name, in order: built ones first, then the scene's others.
    std::unordered_map<std::string_view, std::vector<GameObject*>> roots;
    bool indexed = false;
    // Runs on the first scene path that needs it; templates and copies, whose references have a
    // base or an id, do not pay for it. The keys are views of the objects' names, so no object may
    // be renamed while the map is in use.
    auto index = [&] {
        for (GameObject* r : built_)
            if (!r->parentObject()) roots[r->name()].push_back(r);
        for (GameObject* r : target_.GetRootGameObjects()) {
            auto& list = roots[r->name()];
            // The built roots are usually in the scene's list as well; the check keeps them from
            // being entered twice.
            if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
        }
        indexed = true;
    };
    for (auto& p : pending_) {
        auto* owner = dynamic_cast<Component*>(Object::Resolve(p->owner));
        // The component was destroyed since its field was read. Its slot would point into freed
        // memory, so the entry is skipped.
        if (!owner) continue;
        if (p->null) {
            // Undoes a reference bound earlier in this loop: a template's "Body" is bound first,
            // then the instance's null for the same field clears it.
            p->slot->Bind(nullptr);
            continue;
        }
        GameObject* target = nullptr;
        if (p->outside) {
            target = dynamic_cast<GameObject*>(Object::Resolve(p->outsideId));
        } else if (p->base) {
            // An empty path or "." means the base itself; other paths are followed down from it.
            Transform* t = (p->path.empty() || p->path == ".") ? &p->base->transform() : p->base->transform().Find(p->path);
            target = t ? &t->gameObject() : nullptr;
        } else {
            if (!indexed) index();
            std::string_view path = p->path;
            size_t slash = path.find('/');
            // "Player/Body/Hand" splits into the root name "Player" and the rest "Body/Hand".
            // Without a slash the whole path is the root's name and rest is empty.
            std::string_view head = path.substr(0, slash);
            std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            if (auto it = roots.find(head); it != roots.end())
                for (GameObject* r : it->second) {
                    Transform* t = rest.empty() ? &r->transform() : r->transform().Find(rest);
                    if (t) {
                        target = &t->gameObject();
                        break;
                    }
                }
        }
        const Spot spot{&p->file, &owner->gameObject()};
        if (!target) Fail(spot.Text(p->field), "no object at path '" + p->path + "'");
        // The object exists but has no component of the field's type, which gets a message of its
        // own.
        if (!p->slot->Bind(target))
            Fail(spot.Text(p->field), "object '" + ObjectPath(*target) + "' has no " + p->slot->TypeName());
    }
    // Reached when no entry failed, so a later build with this builder starts with an empty queue.
    pending_.clear();
}

} // namespace eng
