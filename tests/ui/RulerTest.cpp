// Ruler spacing and labels.
#include <gtest/gtest.h>

#include "ui/canvas/Ruler.h"

namespace {

struct SpacingCase {
    const char* name;
    float zoom;
    float majorStep;
    float spacing;
};

class RulerSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(RulerSpacingTest, StepSnapsToOneTwoFive)
{
    const SpacingCase& c = GetParam();
    // Origin 0: only the step and the spacing are checked here.
    const ui::RulerSpacing s = ui::ComputeRulerSpacing(c.zoom, 0);
    EXPECT_FLOAT_EQ(s.majorStep, c.majorStep);
    EXPECT_FLOAT_EQ(s.spacing, c.spacing);
}

// In every row the spacing is the major step in pixels split into five: for z40, 100 × 0.4 = 40 px
// and 40 / 5 = 8; for z3000, 2 × 30 = 60 px and 60 / 5 = 12.
INSTANTIATE_TEST_SUITE_P(Zooms, RulerSpacingTest,
                         ::testing::Values(SpacingCase{"z10", 0.1f, 500, 10},      // 600 -> 6 -> 5
                                           SpacingCase{"z100", 1.0f, 50, 10},      // 60 lies nearer 50
                                           SpacingCase{"z1500", 15.0f, 5, 15},     // 4 -> 5
                                           SpacingCase{"z40", 0.4f, 100, 8},       // 150 -> 1.5: a tie keeps 1
                                           SpacingCase{"z600", 6.0f, 10, 12},      // exactly 10 stays 10
                                           SpacingCase{"z3000", 30.0f, 2, 12}),    // 2 exactly
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulerTest, FirstTickFollowsTheOrigin)
{
    // Spacing 10 px at 100 %: origin 205 puts the first tick at 5 with index 20;
    // a negative origin still gives an offset in [0, spacing).
    const ui::RulerSpacing a = ui::ComputeRulerSpacing(1.0f, 205);
    EXPECT_EQ(a.firstIndex, 20);
    EXPECT_FLOAT_EQ(a.firstOffset, 5);
    // The index rounds down: -13 = -2 × 10 + 7, so index -2 and offset 7.
    const ui::RulerSpacing b = ui::ComputeRulerSpacing(1.0f, -13);
    EXPECT_EQ(b.firstIndex, -2);
    EXPECT_FLOAT_EQ(b.firstOffset, 7);
}

TEST(RulerTest, LabelsDropTrailingZerosAndPoint)
{
    // -0.0 must come out as "0", without a minus sign.
    const std::pair<float, const char*> cases[] = {
        {100.0f, "100"}, {2.5f, "2.5"}, {0.0f, "0"}, {-50.0f, "-50"}, {0.25f, "0.25"}, {1000.0f, "1000"}, {-0.0f, "0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ui::RulerLabel(value), text) << value;
}

}  // namespace
