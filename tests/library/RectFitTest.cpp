/*
 * Tests RectFit, which lays rectangular tiles on a grid a fixed number of columns wide. TileSize
 * maps an aspect ratio to a tile size in cells. A layout is built by calling Start, then AddTile
 * once per ratio, then PlaceTiles, and ExpandTiles may follow to grow tiles into the free cells.
 * The tests then check the tile positions, the row-major map of used cells, the grid height, the
 * pixel rectangles, and the reports raised on misuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Check.h"
#include "library/RectFit.h"

namespace {

// One row of the TileSize table: the inputs and the width and height in cells it must give.
struct SizeCase {
    const char* name;
    int columns;
    bool compact;
    float ratio;
    int w, h;
};

// Rows sit on both sides of the ratio thresholds, e.g. 3.5 on 10 columns gives 4x1 but 3.49 gives
// 3x2, and compact 2.0 on 9 gives 4x1 where plain gives 4x2.
const SizeCase kSizeCases[] = {
    {"square9", 9, false, 1.0f, 3, 3},
    {"square9compact", 9, true, 1.0f, 2, 2},
    {"square10", 10, false, 1.0f, 2, 2},
    {"boundary0_8on9", 9, false, 0.8f, 3, 3},
    {"boundary2_0on9", 9, false, 2.0f, 4, 2},
    {"boundary2_0on9compact", 9, true, 2.0f, 4, 1},
    {"boundary1_25on9", 9, false, 1.25f, 3, 2},
    {"boundary3_5on10", 10, false, 3.5f, 4, 1},
    {"below3_5on10", 10, false, 3.49f, 3, 2},
    {"tall10", 10, false, 0.5f, 2, 4},
    {"tall9", 9, false, 0.5f, 2, 3},
    {"boundary0_6on10", 10, false, 0.6f, 2, 3},
    {"boundary1_3on10", 10, true, 1.3f, 3, 2},
};

class TileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TileSizeTest, FirstMatchingRow)
{
    const SizeCase& c = GetParam();
    int w = 0, h = 0;
    ASSERT_TRUE(RectFit::TileSize(c.ratio, c.columns, c.compact, w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
}

// Each case's name becomes its test name, so a failure reads as, e.g.,
// Table/TileSizeTest.FirstMatchingRow/square9.
INSTANTIATE_TEST_SUITE_P(Table, TileSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every tile lies inside the grid, no two overlap, and the grid holds them.
void ExpectSoundLayout(const RectFit& fit)
{
    // cover counts how often each cell is used, indexed row-major as y * columns + x; the map must
    // hold at least this many cells.
    std::vector<int> cover(static_cast<size_t>(fit.height * fit.columns), 0);
    ASSERT_GE(fit.map.size(), cover.size());
    for (const RectFit::Tile& t : fit.pitm) {
        ASSERT_TRUE(t.placed);
        ASSERT_GE(t.x, 0);
        ASSERT_LE(t.x + t.w, fit.columns);
        ASSERT_LE(t.y + t.h, fit.height);
        for (int y = t.y; y < t.y + t.h; ++y)
            for (int x = t.x; x < t.x + t.w; ++x) {
                // A count above 1 means two tiles claim the same cell; every covered cell must
                // also be marked 1 in the map.
                EXPECT_EQ(++cover[static_cast<size_t>(y * fit.columns + x)], 1) << "overlap at " << x << "," << y;
                EXPECT_EQ(fit.map[static_cast<size_t>(y * fit.columns + x)], 1);
            }
    }
}

TEST(RectFit, NineColumnsHoleAvoidanceThenExpansionFillsTheRows)
{
    RectFit fit;
    // Nine columns and three tiles: placement leaves a gap beside each of the shorter tiles, and
    // expansion must fill both gaps.
    ASSERT_TRUE(fit.Start(9, 3, false));
    for (float r : {1.0f, 1.5f, 0.5f})
        fit.AddTile(r);
    fit.PlaceTiles();
    const RectFit::Tile& a = fit.pitm[0];
    const RectFit::Tile& b = fit.pitm[1];
    const RectFit::Tile& c = fit.pitm[2];
    EXPECT_EQ((std::vector<int>{a.x, a.y, a.w, a.h}), (std::vector<int>{0, 0, 3, 3}));
    EXPECT_EQ((std::vector<int>{b.x, b.y, b.w, b.h}), (std::vector<int>{3, 0, 3, 2}));
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.w, c.h}), (std::vector<int>{6, 0, 2, 3}));
    EXPECT_EQ(fit.height, 3);

    // After expansion c widens from 2 to 3 and b grows from 2 to 3 rows, so the 3 rows of 9
    // columns, 27 cells, are all used.
    fit.ExpandTiles();
    EXPECT_EQ(c.w, 3);
    EXPECT_EQ(b.h, 3);
    EXPECT_EQ(fit.height, 3);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(fit.map[static_cast<size_t>(i)], 1) << "cell " << i;
    ExpectSoundLayout(fit);
}

TEST(RectFit, SingleTemplateWidensToTheFullGrid)
{
    RectFit fit;
    // A square tile on 10 columns starts 2x2 (see square10), and with nothing beside it expansion
    // widens it to the full 10 columns while its height stays at 2.
    ASSERT_TRUE(fit.Start(10, 1, false));
    fit.AddTile(1.0f);
    fit.PlaceTiles();
    fit.ExpandTiles();
    EXPECT_EQ(fit.pitm[0].x, 0);
    EXPECT_EQ(fit.pitm[0].w, 10);
    EXPECT_EQ(fit.pitm[0].h, 2);
    EXPECT_EQ(fit.height, 2);
}

// One tall template needs more rows than capacity x 20 cells give; so do
// many tall templates on a grid they cannot share a row of.
TEST(RectFit, TallTilesGrowTheGridInsteadOfOverrunningIt)
{
    struct Case {
        int columns;
        bool compact;
        std::vector<float> ratios;
    };
    const Case cases[] = {
        {10, false, {0.3f}},
        {9, false, {1.0f}},
        {9, false, {0.5f}},
        {10, false, std::vector<float>(7, 0.2f)},
        {9, true, {0.5f, 5.0f, 0.5f, 1.0f, 0.1f, 2.5f, 0.7f, 1.1f, 0.3f, 0.3f, 9.0f}},
    };
    for (const Case& c : cases) {
        RectFit fit;
        ASSERT_TRUE(fit.Start(c.columns, static_cast<int>(c.ratios.size()), c.compact));
        for (float r : c.ratios)
            fit.AddTile(r);
        fit.PlaceTiles();
        fit.ExpandTiles();
        ExpectSoundLayout(fit);
        // cellCount must follow the map as the grid grows for tall tiles.
        EXPECT_EQ(fit.cellCount, static_cast<int>(fit.map.size()));
    }
}

TEST(RectFit, TileRectangleInPixels)
{
    // 920 pixels over 9 columns gives 100-pixel cells.
    const float s = RectFit::CellSize(0, 920, 9);
    EXPECT_FLOAT_EQ(s, 100.0f);
    // A 3x3 tile at the origin spans 0..300, drawn inset to 15..305.
    const IRect r = RectFit::TileRect({0, 0, 3, 3, 1}, s, 0);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.right, 305);
    EXPECT_EQ(r.bottom, 305);
    // The scroll offset is added to y: top = 1*100 + 15 - 40 = 75 and bottom = 305 + 100 - 40 =
    // 365.
    const IRect scrolled = RectFit::TileRect({0, 1, 3, 3, 1}, s, -40);
    EXPECT_EQ(scrolled.top, 75);
    EXPECT_EQ(scrolled.bottom, 365);
}

TEST(RectFit, MisuseIsReportedNotFollowed)
{
    std::vector<std::string> reports;
    // Returning Retry lets each checked step go on, so the calls below return instead of stopping
    // the test.
    ReporterHook previous = SetReporterHook([&](const std::string& report) {
        reports.push_back(report);
        return ReportChoice::Retry;
    });
    RectFit fit;
    ASSERT_TRUE(fit.Start(9, 2, false));
    // A second Start on a started fit fails, and so does 8 columns; AddTile on a fit that was
    // never started adds no tile.
    EXPECT_FALSE(fit.Start(9, 2, false));
    EXPECT_FALSE(RectFit().Start(8, 2, false));
    RectFit odd;
    odd.columns = 7;
    odd.AddTile(1.0f);
    EXPECT_TRUE(odd.pitm.empty());
    // The hook is restored before the assertions, since a failed ASSERT returns at once and would
    // leave it installed.
    SetReporterHook(previous);
    ASSERT_EQ(reports.size(), 2u);
    // The first report comes from the repeated Start, whose check requires map and pitm to be
    // unset.
    EXPECT_NE(reports[0].find("(map==NULL)&&(pitm==NULL)"), std::string::npos);
}

}  // namespace
