#pragma once
// A template to instantiate: a template file from assets/ (parsed once and shared), or a live object
// to copy.
#include "platform/scene/Ref.h"

#include <memory>
#include <string>

namespace eng {

class GameObject;
struct PrefabData; // defined by the scene-file module

class Prefab {
public:
    Prefab() = default;
    Prefab(std::string path, std::shared_ptr<const PrefabData> data) : path_(std::move(path)), data_(std::move(data)) {}
    static Prefab FromObject(GameObject* source);

    const std::string& path() const { return path_; }
    const PrefabData* data() const { return data_.get(); }
    GameObject* source() const { return source_.get(); }
    bool valid() const { return data_ != nullptr || source_.get() != nullptr; }
    explicit operator bool() const { return valid(); }

private:
    std::string path_;
    std::shared_ptr<const PrefabData> data_;
    Ref<GameObject> source_;
};

} // namespace eng
