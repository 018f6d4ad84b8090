// Sliced images: a round sprite's border keeps its size and only the middle stretches.
#include "UiTestSupport.h"

#include "platform/ui/Image.h"
#include "platform/ui/UiRender.h"

#include <algorithm>
#include <set>

namespace {

using namespace uitest;

struct SliceCase {
    const char* name;
    float width, height, border, scale;
    std::vector<float> columns, rows; // widths and heights of the quads drawn, left to right, bottom to top
};

class SlicedImage : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SlicedImage, CornersKeepTheirSizeAndShrinkToFit) {
    const SliceCase& c = GetParam();
    UiWorld w;
    w.Load(R"({ "objects": [ )" +
           CanvasJson("C", 0,
                      "[ " +
                          Element("Pill",
                                  "\"sizeDelta\": [" + std::to_string(c.width) + ", " +
                                      std::to_string(c.height) + "]",
                                  "") +
                          " ]") +
           " ] }");
    Image* image = w.Get<Image>("C/Pill");
    ASSERT_NE(image, nullptr);
    image->SetSprite("sprites/ui/circle.png");
    image->SetType(ImageType::Sliced);
    image->sliceBorder = c.border;
    image->sliceScale = c.scale;
    UiDrawList list;
    BuildCanvasDrawList(*w.Get<Canvas>("C"), list);
    ASSERT_EQ(list.vertices.size(), c.columns.size() * c.rows.size() * 4);
    // Multisets keep repeated sizes but ignore the order in which the quads were drawn.
    std::multiset<float> widths, heights, expectedW, expectedH;
    float uMin = 1, uMax = 0;
    // Each quad takes four vertices, with opposite corners at q and q + 2, so those two give its
    // size. Sizes are rounded to hundredths because the multisets below are compared exactly.
    for (size_t q = 0; q < list.vertices.size(); q += 4) {
        const UiVertex &bl = list.vertices[q], &tr = list.vertices[q + 2];
        widths.insert(std::round(std::fabs(tr.x - bl.x) * 100) / 100);
        heights.insert(std::round(std::fabs(tr.y - bl.y) * 100) / 100);
        uMin = std::min({uMin, bl.u, tr.u});
        uMax = std::max({uMax, bl.u, tr.u});
    }
    // A column's width recurs once per row, and a row's height once per column: Pill expects 32
    // four times and 336 twice among the widths.
    for (float col : c.columns)
        for (size_t r = 0; r < c.rows.size(); ++r) expectedW.insert(col);
    for (float row : c.rows)
        for (size_t k = 0; k < c.columns.size(); ++k) expectedH.insert(row);
    EXPECT_EQ(widths, expectedW);
    EXPECT_EQ(heights, expectedH);
    EXPECT_FLOAT_EQ(uMin, 0) << "the whole sprite is used";
    EXPECT_FLOAT_EQ(uMax, 1);
}

// A corner is border times scale: 64 * 0.5 = 32, which leaves 400 - 64 = 336 across and 100 - 64 =
// 36 up. At height 64 the two borders use everything, so the middle row is not drawn at all. At 40
// x 30 the height limits the corner to 15 on both axes, which leaves a middle column of 10.
const SliceCase kSlices[] = {
    {"WideBar", 400, 100, 64, 0.5f, {32, 336, 32}, {32, 36, 32}},
    {"Pill", 400, 64, 64, 0.5f, {32, 336, 32}, {32, 32}},
    {"TooSmallShrinks", 40, 30, 64, 0.5f, {15, 10, 15}, {15, 15}},
};
INSTANTIATE_TEST_SUITE_P(Ui, SlicedImage, ::testing::ValuesIn(kSlices),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
