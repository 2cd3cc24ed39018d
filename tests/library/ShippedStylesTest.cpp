// The style library the build ships (data/style.dat beside the test
// programs, made by vmdata from data-src/styles/styles.txt).
#include <filesystem>
#include <set>

#include "LibraryFixture.h"
#include "imaging/SImage.h"
#include "library/NdStyleLib.h"
#include "scene/NdShape.h"

namespace {

class ShippedStylesTest : public LibraryTest {
protected:
    static std::string Shipped() { return ShippedDataPath("style.dat"); }
};

TEST_F(ShippedStylesTest, EntriesAreNamedOnceUnderACategory)
{
    if (!std::filesystem::exists(Shipped()))
        GTEST_SKIP() << Shipped() << " is not built";
    NdStyleLib lib;
    ASSERT_TRUE(lib.Load(Shipped()));
    ASSERT_GT(lib.objs.size(), 1u);
    EXPECT_EQ(lib.objs[0]->name, NdStyleLib::kFirstCategory);
    std::set<std::string> names;
    for (size_t i = 1; i < lib.objs.size(); ++i) {
        const std::string& name = lib.objs[i]->name;
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        // "Category: Name", so that the list reads grouped.
        const size_t colon = name.find(": ");
        EXPECT_TRUE(colon != std::string::npos && colon > 0 && colon + 2 < name.size()) << name;
    }
}

TEST_F(ShippedStylesTest, EveryPreviewShows)
{
    if (!std::filesystem::exists(Shipped()))
        GTEST_SKIP() << Shipped() << " is not built";
    NdStyleLib lib;
    ASSERT_TRUE(lib.Load(Shipped()));
    // Every cell of the grid, the grey row included, draws the style: a
    // style whose colour variations lose the fill or the stroke shows here.
    constexpr int kCell = 160;
    constexpr float kSize = 60;
    constexpr int kColumns = 5, kRows = 3;
    for (int c = 1; c < static_cast<int>(lib.objs.size()); ++c)
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kColumns; ++j) {
                std::unique_ptr<NdShape> preview = lib.MakePreview(c, j, i, kColumns, kRows, nullptr);
                ASSERT_NE(preview, nullptr) << lib.objs[static_cast<size_t>(c)]->name;
                SImage cell;
                ASSERT_TRUE(cell.Create(kCell, kCell, 0, 1));
                NdStyleLib::DrawItem(cell, {kCell / 2, kCell / 2}, *preview, kSize);
                int opaque = 0;
                for (int y = 0; y < cell.h; ++y)
                    for (int x = 0; x < cell.w; ++x)
                        opaque += (cell.Row(y)[x] >> 24) > 128;
                // An outline-only style draws its stroke alone: about the
                // outline's perimeter.
                EXPECT_GT(opaque, static_cast<int>(2 * kSize)) << preview->name << " cell " << j << "," << i;
            }
}

}  // namespace
