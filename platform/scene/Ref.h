/*
 * Pairs a raw pointer with the object's id and asks the Object registry on every access whether
 * that id still resolves. Testing or comparing a Ref to a dead object treats it as null, while ->
 * and * throw NullReferenceError.
 */
#pragma once
// Ref<T>: a weak handle to an engine object. It reads as null once the object is destroyed, so
// holding one can never lead to a use-after-free.
#include "platform/scene/Object.h"

#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace eng {

class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <class T>
ObjectId IdOf(T* p) {
    if (!p) return {};
    if constexpr (std::is_base_of_v<Object, T>) {
        return p->id();
    } else {
        // T may be an interface outside the Object hierarchy; the cast finds the Object behind it.
        // Without one the id is null, and so is the Ref.
        auto* o = dynamic_cast<const Object*>(p);
        return o ? o->id() : ObjectId{};
    }
}
} // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(detail::IdOf(p)), ptr_(id_ ? p : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return ptr_ && Object::IsAlive(id_) ? ptr_ : nullptr; }
    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    // Refs to two different destroyed objects compare equal, since both read as null.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T& Deref() const {
        T* p = get();
        if (!p) throw NullReferenceError("reference to a destroyed or missing object");
        return *p;
    }
    // Must stay declared before ptr_: members initialise in this order, and the constructor reads
    // id_ to set ptr_.
    ObjectId id_;
    T* ptr_ = nullptr;
};

} // namespace eng
