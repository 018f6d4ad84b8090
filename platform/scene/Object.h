#pragma once
// Base of every engine object, with a generation-checked id so that handles read as null once the
// object is gone.
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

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
    static bool IsAlive(ObjectId id);
    static Object* Resolve(ObjectId id);
    static size_t LiveCount();

private:
    ObjectId id_;
    std::string name_;
};

} // namespace eng
