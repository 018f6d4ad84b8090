#pragma once
// The 32 layers and their names (a project setting).
#include <array>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int kCount = 32;
    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
    static constexpr unsigned Mask(int layer) { return layer >= 0 && layer < kCount ? 1u << layer : 0u; }
};

} // namespace eng
