#pragma once
// Base of every engine object, with a generation-checked id so that handles read as null once the
// object is gone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Object;

namespace detail {
// Every live object by the index of its id; a slot's generation moves on when its object goes.
// In the header so that the liveness check behind every handle inlines.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct ObjectRegistry {
    std::vector<ObjectSlot> slots{1}; // slot 0 stays empty: the null id
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
inline ObjectRegistry& TheObjectRegistry() {
    static ObjectRegistry registry;
    return registry;
}
} // namespace detail

struct ObjectId {
    uint32_t index = 0; // 0 is the null id
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // True while the object exists; a destroyed object's id no longer resolves.
    static bool IsAlive(ObjectId id) { return Resolve(id) != nullptr; }
    static Object* Resolve(ObjectId id) {
        const auto& slots = detail::TheObjectRegistry().slots;
        if (id.index == 0 || id.index >= slots.size()) return nullptr;
        const auto& slot = slots[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    static size_t LiveCount();
    // More than any id's index so far (slots of live and gone objects): the size of a table by id.
    static size_t IdSlots() { return detail::TheObjectRegistry().slots.size(); }

private:
    ObjectId id_;
    std::string name_;
};

} // namespace eng
