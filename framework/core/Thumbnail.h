#pragma once
// Settings for rendering an object template's icon. Pure data: nothing at run time reads it.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <string>

namespace Groundwork {

struct Thumbnail {
    // Asset names of the template and of the icon sprite; empty when not set.
    std::string Prefab;
    std::string Icon;
    int32_t iconSize = 512;
    float iconPreviewBrightness = 1.0f;
    eng::Vector3 iconPreviewOffset{0, 0, -2};
    eng::Vector3 iconPreviewAngles{0, 0, 0};
    eng::Vector3 iconPreviewPosition{0, 0, 0};
    eng::Vector3 iconPreviewRotation{0, 0, 0};
    eng::Vector3 iconPreviewScale{1, 1, 1};
    eng::Color iconBackgroundColor{0.2f, 0.2f, 0.2f, 1.0f};
};

} // namespace Groundwork
