/*
 * Translates between layer numbers and names through one shared table, filled with defaults on
 * first use and changed by SetName.
 */
#include "platform/scene/Layers.h"

namespace eng {
namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
// LayerToName returns a reference, so the out-of-range answer needs an object that outlives the
// call.
const std::string kEmpty;
} // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots are empty strings, so without this test an empty name would match slot 3 by
    // default.
    if (name.empty()) return -1;
    const auto& n = Names();
    for (int i = 0; i < kCount; ++i)
        if (n[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return kEmpty;
    return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kCount) Names()[static_cast<size_t>(layer)] = std::move(name);
}

} // namespace eng
