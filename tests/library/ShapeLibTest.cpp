// The shape library: reading, the default gradient, lookups and copies, the
// open error, and the file the build makes from data-src/shapes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <fstream>

#include "LibraryFixture.h"
#include "base/Archive.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "library/ShapeLib.h"
#include "scene/NdShape.h"

#include FT_BBOX_H

namespace {

// Like LibraryTest, but with one temp file path per process that is removed in TearDown; reports
// are collected but not failed on, so each test checks them itself.
class ShapeLibTest : public ::testing::Test {
protected:
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    MessageHook previousMessages;
    ReporterHook previousReporter;
    std::string path;

    void SetUp() override
    {
        previousMessages = SetMessageHook([this](const std::string& m) { messages.push_back(m); });
        previousReporter = SetReporterHook([this](const std::string& r) {
            reports.push_back(r);
            return ReportChoice::Retry;
        });
        // The process id in the name keeps test processes that run at the same time from sharing a
        // file.
        path = (std::filesystem::temp_directory_path() / ("vm_shapes_" + std::to_string(getpid()) + ".dat")).string();
    }
    void TearDown() override
    {
        SetMessageHook(previousMessages);
        SetReporterHook(previousReporter);
        std::filesystem::remove(path);
    }
    void Write(const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
};

// A three-point outline with a non-default gradient, so reading can show that the gradient is
// replaced.
std::unique_ptr<NdShape> Triangle(const char* name)
{
    auto s = std::make_unique<NdShape>();
    EXPECT_TRUE(s->ol.FromJson({{0, 0, 0}, {1, 10, 0}, {1, 10, 10}}));
    s->name = name;
    s->grad.gd = Gradient({80, 240, 120}, 1, {160, 240, 120}, 1);
    return s;
}

// Two categories: "A" with two items (the second a group), "B" with one.
void BuildLibrary(ShapeLib& lib)
{
    auto a = std::make_unique<NdGroup>();
    a->name = "A";
    a->Add(Triangle("t1"));
    auto g = std::make_unique<NdGroup>();
    g->Add(Triangle("inner"));
    g->Add(Triangle("inner2"));
    // The group nested in category A makes item (0, 1) a group of two triangles, so defaults and
    // copies are checked below the top level.
    a->Add(std::move(g));
    auto b = std::make_unique<NdGroup>();
    b->name = "B";
    b->Add(Triangle("t3"));
    lib.Add(std::move(a));
    lib.Add(std::move(b));
}

}  // namespace

TEST_F(ShapeLibTest, ReadsCategoriesAndAppliesTheDefaultGradient)
{
    ShapeLib source;
    BuildLibrary(source);
    Write(source.Pack());

    ShapeLib lib;
    ASSERT_TRUE(lib.Read(path));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(lib.CountCats(), 2);
    EXPECT_EQ(lib.CountShapes(0), 2);
    EXPECT_EQ(lib.CountShapes(1), 1);
    EXPECT_EQ(lib.objs[1]->name, "B");
    auto& t1 = static_cast<NdShape&>(*lib.GetShape(0, 0));
    EXPECT_EQ(t1.name, "t1");
    // Read gives each item, nested ones included, the default Gradient() in place of the stored
    // one, and leaves it unselected.
    EXPECT_EQ(t1.grad.gd, Gradient());
    EXPECT_FALSE(t1.selected);
    auto& inner = static_cast<NdShape&>(*static_cast<NdGroup*>(lib.GetShape(0, 1))->objs[1]);
    EXPECT_EQ(inner.grad.gd, Gradient());

    // CopyShape returns a new object equal to the stored group, not the stored one itself.
    std::unique_ptr<NdObj> copy = lib.CopyShape(0, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, ND_GROUP);
    EXPECT_TRUE(copy->Equals(*lib.GetShape(0, 1)));
    EXPECT_NE(copy.get(), lib.GetShape(0, 1));
    EXPECT_TRUE(reports.empty());

    // Out-of-range indices are checked steps.
    EXPECT_EQ(lib.GetShape(2, 0), nullptr);
    // Category 1 holds one item, so index 1 is out of range.
    EXPECT_EQ(lib.GetShape(1, 1), nullptr);
    EXPECT_EQ(lib.GetShape(-1, 0), nullptr);
    // Each bad index raises one report, and with Retry chosen GetShape returns nullptr.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].find("cat<CountCats()"), std::string::npos);
    EXPECT_NE(reports[1].find("n<CountShapes(cat)"), std::string::npos);
}

TEST_F(ShapeLibTest, BadFilesLeaveTheLibraryEmpty)
{
    ShapeLib source;
    BuildLibrary(source);
    Archive ar;
    source.Write(ar);
    // A category that is not a group.
    ShapeLib flat;
    flat.Add(Triangle("loose"));
    Archive flatAr;
    flat.Write(flatAr);

    // Broken files: a foreign magic, a foreign step, a body cut short by 9 bytes, a category that
    // is a shape rather than a group, and an empty file.
    const std::vector<std::vector<uint8_t>> files = {
        PackContainer(kMagicProject, ar.Data(), kStepShapes),  // another magic
        PackContainer(kMagicShapes, ar.Data(), kStepProject),  // another step
        PackContainer(kMagicShapes, std::vector<uint8_t>(ar.Data().begin(), ar.Data().end() - 9), kStepShapes),
        PackContainer(kMagicShapes, flatAr.Data(), kStepShapes),
        {},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        ShapeLib lib;
        BuildLibrary(lib);  // whatever was there goes
        Write(files[i]);
        messages.clear();
        // Each failure empties the library and shows the same single open message, whatever the
        // cause.
        EXPECT_FALSE(lib.Read(path));
        EXPECT_EQ(lib.CountCats(), 0);
        EXPECT_EQ(messages, std::vector<std::string>{"File could not be opened: " + path});
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ShapeLibTest, TheShippedSourceBuildsTheBasicShapes)
{
    // The file exists only when the build has made it, so the test is skipped rather than failed
    // without it.
    const std::string shipped = ShippedDataPath("out7.dat");
    if (!std::filesystem::exists(shipped))
        GTEST_SKIP() << shipped << " is not built";
    ShapeLib lib;
    ASSERT_TRUE(lib.Read(shipped));
    ASSERT_GE(lib.CountCats(), 1);
    ASSERT_GE(lib.CountShapes(0), 3);
    // The shipped order is fixed: items 1 and 2 of the first category are named as here.
    EXPECT_EQ(lib.GetShape(0, 1)->name, "Rounded Square");
    EXPECT_EQ(lib.GetShape(0, 2)->name, "Circle");
    for (int c = 0; c < lib.CountCats(); ++c)
        for (int n = 0; n < lib.CountShapes(c); ++n) {
            const NdShape* s = lib.GetShape(c, n)->AsShape();
            ASSERT_NE(s, nullptr);
            EXPECT_FALSE(s->ol.IsEmpty()) << s->name;
        }
}

TEST_F(ShapeLibTest, TheShippedLibraryHasItsCategoriesAndOutlines)
{
    const std::string shipped = ShippedDataPath("out7.dat");
    if (!std::filesystem::exists(shipped))
        GTEST_SKIP() << shipped << " is not built";
    ShapeLib lib;
    ASSERT_TRUE(lib.Read(shipped));
    EXPECT_GE(lib.CountCats(), 10);
    int total = 0;
    for (int c = 0; c < lib.CountCats(); ++c) {
        EXPECT_FALSE(lib.objs[static_cast<size_t>(c)]->name.empty());
        EXPECT_GT(lib.CountShapes(c), 0) << lib.objs[static_cast<size_t>(c)]->name;
        for (int n = 0; n < lib.CountShapes(c); ++n) {
            // Items are about 100 pixels across: a glyph left in font units
            // or a collapsed geometry falls outside this range.
            const NdShape* s = lib.GetShape(c, n)->AsShape();
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->ol.HasArea()) << s->name;
            // Box coordinates are 26.6 fixed point, 64 units per pixel, so the longer side must
            // lie between 40 and 120 pixels (2560 to 7680 units).
            const FT_BBox box = s->ol.ControlBox();
            const FT_Pos longer = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
            EXPECT_GE(longer, 40 * 64) << s->name;
            EXPECT_LE(longer, 120 * 64) << s->name;
            ++total;
        }
    }
    // At least 400 items across all categories, so a file that only partly converted fails.
    EXPECT_GE(total, 400);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ShapeLibTest, EveryShippedItemIsCentredOnTheOrigin)
{
    const std::string shipped = ShippedDataPath("out7.dat");
    if (!std::filesystem::exists(shipped))
        GTEST_SKIP() << shipped << " is not built";
    ShapeLib lib;
    ASSERT_TRUE(lib.Read(shipped));
    // An item drops where the user clicks: its drawn bounds (not the control
    // points) must sit around the origin, within a tenth of its size.
    std::ostringstream offCentre;
    for (int c = 0; c < lib.CountCats(); ++c)
        for (int n = 0; n < lib.CountShapes(c); ++n) {
            const NdShape* s = lib.GetShape(c, n)->AsShape();
            ASSERT_NE(s, nullptr);
            FT_BBox box;
            // FT_Outline_Get_BBox measures the bounds of the drawn curves, which can lie inside
            // the control box that ControlBox returns.
            ASSERT_EQ(FT_Outline_Get_BBox(const_cast<FT_Outline*>(s->ol.Ft()), &box), 0);
            const double w = (box.xMax - box.xMin) / 64.0, h = (box.yMax - box.yMin) / 64.0;
            // The centre divides by 128: halving the sum and converting from 64 units per pixel.
            // E.g. xMin -3200 and xMax 3840 give w 110 and cx 5, within the allowed 11.
            const double cx = (box.xMax + box.xMin) / 128.0, cy = (box.yMax + box.yMin) / 128.0;
            if (std::abs(cx) > 0.1 * w || std::abs(cy) > 0.1 * h)
                offCentre << lib.objs[static_cast<size_t>(c)]->name << "/" << s->name << " (" << cx << ", " << cy
                          << " of " << w << " x " << h << ")\n";
        }
    // Offenders are gathered into one string so that a single failure lists every off-centre item.
    EXPECT_EQ(offCentre.str(), "");
}
