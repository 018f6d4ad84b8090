#include "platform/scene/Object.h"

#include <vector>

namespace eng {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Registry {
    std::vector<Slot> slots{1}; // slot 0 stays empty: the null id
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
Registry& TheRegistry() {
    static Registry r;
    return r;
}
} // namespace

Object::Object() {
    auto& r = TheRegistry();
    uint32_t index;
    if (!r.freeList.empty()) {
        index = r.freeList.back();
        r.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
        // Room to hand back every slot: destroying objects allocates nothing.
        if (r.freeList.capacity() < r.slots.capacity()) r.freeList.reserve(r.slots.capacity());
    }
    r.slots[index].object = this;
    id_ = {index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    auto& r = TheRegistry();
    auto& slot = r.slots[id_.index];
    slot.object = nullptr;
    ++slot.generation;
    r.freeList.push_back(id_.index);
    --r.live;
}

bool Object::IsAlive(ObjectId id) { return Resolve(id) != nullptr; }

Object* Object::Resolve(ObjectId id) {
    auto& r = TheRegistry();
    if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
    const auto& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

size_t Object::LiveCount() { return TheRegistry().live; }

} // namespace eng
