/*
 * Connects typed component fields to visitors that know a fixed set of kinds. A component's
 * Fields() calls the visitor with a name and a field; the templated operator() picks the virtual
 * method for the field's type at compile time, wrapping references, lists and nested records in
 * slot objects that hide their C++ type. The same Fields() list thus serves reading and writing,
 * and visitors take fields by mutable reference for both. Slots point at the field and do not own
 * it.
 */
#pragma once
// Field reflection. A component lists its scene-configured fields once:
//   void Fields(FieldVisitor& f) override { f("sizePlayer", sizePlayer); f("pl_Mesh", pl_Mesh); }
// and scene files, templates and copies of live objects read and write them through visitors.
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

using EnumName = std::pair<std::string_view, int>;

// Specialise (through ENG_ENUM_NAMES) to let files name enum values.
template <class E>
struct EnumNames {
    // Without names, a file can give the enum only as a number; JsonFieldReader then accepts
    // whatever fits an int.
    static constexpr std::span<const EnumName> values{};
};

// Use it at global scope, before the first visit of a field of type E, because a specialisation
// has to come before its first use. Entries look like {"Name", value}, and at least one is needed
// since the array cannot be empty.
#define ENG_ENUM_NAMES(E, ...)                                                                                    \
    template <>                                                                                                   \
    struct eng::EnumNames<E> {                                                                                    \
        static constexpr EnumName list[] = {__VA_ARGS__};                                                         \
        static constexpr std::span<const EnumName> values{list};                                                  \
    }

// typeName is for messages; names is a view of the static table in EnumNames.
struct EnumInfo {
    std::span<const EnumName> names;
    std::string typeName;
};

// A reference field seen through its declared type.
class RefSlot {
public:
    virtual ~RefSlot() = default;
    // Points the field at the matching part of target (the object, its transform or its first
    // component of the field's type); false when target has none.
    virtual bool Bind(GameObject* target) = 0;
    // The object that holds the current target, whatever the field's type, or null when the field
    // is empty.
    virtual GameObject* Current() const = 0;
    virtual std::string TypeName() const = 0;
    // The slot passed to a visitor lives on the stack of operator(). A visitor that wants to bind
    // later keeps a clone, which points at the same field and must not be used once that field is
    // gone.
    virtual std::unique_ptr<RefSlot> Clone() const = 0;
};

class FieldVisitor;

class ArraySlot {
public:
    virtual ~ArraySlot() = default;
    virtual size_t Size() const = 0;
    // Elements that stay keep their values, so a record in a list can be changed partially.
    virtual void Resize(size_t n) = 0;
    // Visits element i as a field with an empty name.
    virtual void VisitElement(size_t i, FieldVisitor& v) = 0;
};

class StructSlot {
public:
    virtual ~StructSlot() = default;
    virtual void VisitFields(FieldVisitor& v) = 0;
};

// The virtual methods are the complete set of field kinds; a new kind needs a method here, a
// branch in operator() and an implementation in each visitor.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Bool(std::string_view name, bool& v) = 0;
    virtual void Int(std::string_view name, int& v) = 0;
    virtual void Float(std::string_view name, float& v) = 0;
    virtual void String(std::string_view name, std::string& v) = 0;
    virtual void Vec2(std::string_view name, Vector2& v) = 0;
    virtual void Vec3(std::string_view name, Vector3& v) = 0;
    virtual void Vec4(std::string_view name, Vector4& v) = 0;
    // Files give rotations as Euler degrees.
    virtual void Quat(std::string_view name, Quaternion& v) = 0;
    virtual void Col(std::string_view name, Color& v) = 0;
    // v is a copy of the enum's value as an int; operator() writes it back after the call, so a
    // visitor that throws leaves the field unchanged.
    virtual void Enum(std::string_view name, int& v, const EnumInfo& info) = 0;
    virtual void Reference(std::string_view name, RefSlot& ref) = 0;
    virtual void PrefabField(std::string_view name, Prefab& p) = 0;
    virtual void Array(std::string_view name, ArraySlot& a) = 0;
    virtual void Struct(std::string_view name, StructSlot& s) = 0;

    template <class T>
    void operator()(std::string_view name, T& field);
};

// Recognises Ref<T> and exposes T, which RefSlotT needs as its parameter.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
class RefSlotT final : public RefSlot {
public:
    explicit RefSlotT(Ref<T>& field) : field_(&field) {}
    bool Bind(GameObject* target) override {
        // Null clears the field and counts as success, unlike an object that lacks the wanted
        // component.
        if (!target) {
            *field_ = nullptr;
            return true;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            *field_ = target;
        } else if constexpr (std::is_same_v<T, Transform>) {
            *field_ = &target->transform();
        } else {
            T* c = target->GetComponent<T>();
            if (!c) return false;
            *field_ = c;
        }
        return true;
    }
    GameObject* Current() const override {
        T* p = field_->get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return p;
        else if constexpr (std::is_base_of_v<Component, T>)
            return &p->gameObject();
        else {
            // T may be an interface that is not derived from Component. The object is then found
            // through a cross-cast, and null is returned if the target is no component.
            auto* c = dynamic_cast<Component*>(p);
            return c ? &c->gameObject() : nullptr;
        }
    }
    std::string TypeName() const override;
    std::unique_ptr<RefSlot> Clone() const override { return std::make_unique<RefSlotT>(*field_); }

private:
    Ref<T>* field_;
};

// Defined in SceneFile.cpp; declared here because the templates below need it.
std::string TypeNameOf(const std::type_info& t);
template <class T>
std::string RefSlotT<T>::TypeName() const {
    return TypeNameOf(typeid(T));
}

template <class T>
class ArraySlotT final : public ArraySlot {
public:
    explicit ArraySlotT(std::vector<T>& v) : v_(&v) {}
    size_t Size() const override { return v_->size(); }
    void Resize(size_t n) override { v_->resize(n); }
    // Goes back through operator(), so lists of records, references or other lists work. The
    // element must be a real T&, which rules out std::vector<bool>.
    void VisitElement(size_t i, FieldVisitor& visitor) override { visitor("", (*v_)[i]); }

private:
    std::vector<T>* v_;
};

template <class T>
class StructSlotT final : public StructSlot {
public:
    explicit StructSlotT(T& s) : s_(&s) {}
    // Needs a public Fields(FieldVisitor&) in T, the same shape that operator() tests for.
    void VisitFields(FieldVisitor& v) override { s_->Fields(v); }

private:
    T* s_;
};

template <class T>
void FieldVisitor::operator()(std::string_view name, T& field) {
    if constexpr (std::is_same_v<T, bool>) {
        Bool(name, field);
    } else if constexpr (std::is_same_v<T, int>) {
        Int(name, field);
    } else if constexpr (std::is_same_v<T, float>) {
        Float(name, field);
    } else if constexpr (std::is_same_v<T, std::string>) {
        String(name, field);
    } else if constexpr (std::is_same_v<T, Vector2>) {
        Vec2(name, field);
    } else if constexpr (std::is_same_v<T, Vector3>) {
        Vec3(name, field);
    } else if constexpr (std::is_same_v<T, Vector4>) {
        Vec4(name, field);
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        Quat(name, field);
    } else if constexpr (std::is_same_v<T, Color>) {
        Col(name, field);
    } else if constexpr (std::is_enum_v<T>) {
        // The value goes through int both ways, so an enum's values have to fit an int.
        int v = static_cast<int>(field);
        Enum(name, v, EnumInfo{EnumNames<T>::values, TypeNameOf(typeid(T))});
        field = static_cast<T>(v);
    } else if constexpr (IsRef<T>::value) {
        RefSlotT<typename IsRef<T>::Target> slot(field);
        Reference(name, slot);
    } else if constexpr (std::is_same_v<T, Prefab>) {
        PrefabField(name, field);
    } else if constexpr (IsVector<T>::value) {
        ArraySlotT<typename IsVector<T>::Element> slot(field);
        Array(name, slot);
    } else if constexpr (requires(T& t, FieldVisitor& v) { t.Fields(v); }) {
        // Reached by types without a branch of their own that have a Fields method, which makes
        // them nested records.
        StructSlotT<T> slot(field);
        Struct(name, slot);
    } else {
        // The condition depends on T, so it fires when an unsupported type is actually used and
        // not when the header is parsed.
        static_assert(sizeof(T) == 0, "this field type cannot be reflected");
    }
}

} // namespace eng
