/*
 * Gives each object a registry slot on construction and takes it back on destruction, so an id
 * resolves only while its own object lives.
 */
#include "platform/scene/Object.h"

#include <vector>

namespace eng {
namespace {
detail::ObjectRegistry& TheRegistry() { return detail::TheObjectRegistry(); }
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
    // With slot 5 now at generation 2, an old id {5, 1} stays null even after a new object takes
    // the slot.
    ++slot.generation;
    r.freeList.push_back(id_.index);
    --r.live;
}

size_t Object::LiveCount() { return TheRegistry().live; }

} // namespace eng
