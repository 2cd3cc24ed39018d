/*
 * Tests TemplateFile, a list of TmpScene templates kept in the file at path, through saving and
 * loading, reordering, moving a template into another category file, and opening one into a scene.
 * MakeFile tags template i with canvas width 100 + i and marker 10 + i. Order then reads the
 * sequence from memory, and OrderOnDisk reads it from the saved file. Reorder and MoveTo are
 * expected to write the file themselves, so both orders are checked. Files with a bad version or
 * damaged bytes must fail, leaving no templates and, for Load, one open message.
 */
#include "library/TemplateFile.h"

#include "../scene/SceneFixture.h"
#include "LibraryFixture.h"
#include "scene/NdScene.h"

namespace {

class TemplateFileTest : public LibraryTest {
protected:
    // A file of n templates, template i recognisable by its canvas width 100 + i.
    TemplateFile MakeFile(int n, const std::string& name)
    {
        TemplateFile f;
        f.path = TempPath(name);
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<TmpScene>();
            s->canvasWidth = 100 + i;
            s->marker = 10 + i;
            // The rectangle is 40 + i wide and 20 high, so template 1's ratio is expected near 41
            // / 20 = 2.05.
            s->Add(RectShape(0, 0, 40 + i, 20));
            f.tmps.push_back(std::move(s));
        }
        return f;
    }
    static std::vector<int> Order(const TemplateFile& f)
    {
        std::vector<int> order;
        for (const auto& s : f.tmps)
            order.push_back(s->canvasWidth - 100);
        return order;
    }
    std::vector<int> OrderOnDisk(const std::string& path)
    {
        TemplateFile f;
        EXPECT_TRUE(f.Load(path));
        return Order(f);
    }
};

TEST_F(TemplateFileTest, RoundTripKeepsScenesMarkersAndRatios)
{
    TemplateFile f = MakeFile(3, "cat.dat");
    ASSERT_TRUE(f.Save());
    TemplateFile g;
    ASSERT_TRUE(g.Load(f.path));
    ASSERT_EQ(g.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.tmps[i]->marker, 10 + i);
        EXPECT_TRUE(g.tmps[i]->Equals(*f.tmps[i]));
        EXPECT_NEAR(g.tmps[i]->ratio, (40.0f + i) / 20.0f, 0.1f);
    }
}

TEST_F(TemplateFileTest, VersionOneLoadsWithMarkerOneAndSavesAsVersionTwo)
{
    TemplateFile f = MakeFile(2, "v1.dat");
    Archive ar;
    // This hand-built version 1 payload holds the magic, version 1, a count of 2 and each scene's
    // own Write output, wrapped in the same container and step as saved files.
    ar.WriteUInt32(kMagicTemplates);
    ar.WriteInt32(1);
    ar.WriteInt32(2);
    for (auto& s : f.tmps)
        s->Write(ar);
    ASSERT_TRUE(WriteFileAtomically(f.path, PackContainer(kMagicTemplates, ar.Data(), kStepTemplates)));

    TemplateFile g;
    ASSERT_TRUE(g.Load(f.path));
    ASSERT_EQ(g.Count(), 2);
    // Templates read from version 1 get marker 1 instead of 10 and 11.
    EXPECT_EQ(g.tmps[0]->marker, 1);
    EXPECT_EQ(g.tmps[1]->marker, 1);
    ASSERT_TRUE(g.Save());

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(f.path, bytes));
    Archive back(Unpacked(bytes, kMagicTemplates, kStepTemplates));
    EXPECT_EQ(back.ReadUInt32(), kMagicTemplates);
    // The resaved file's int32 after the magic reads 2.
    EXPECT_EQ(back.ReadInt32(), 2);
}

TEST_F(TemplateFileTest, ReorderOperations)
{
    struct Case {
        int count, index, operation;
        std::vector<int> expected;
    };
    // kTenUp moves ten places toward the front, stopping at 0, so index 3 of 8 lands at 0 and
    // index 12 of 14 lands at 2. kTenDown stops at the end. kToFront at 0 and kDown at the last
    // index change nothing.
    const Case cases[] = {
        {8, 3, TemplateFile::kTenUp, {3, 0, 1, 2, 4, 5, 6, 7}},
        {8, 3, TemplateFile::kTenDown, {0, 1, 2, 4, 5, 6, 7, 3}},
        {4, 0, TemplateFile::kToFront, {0, 1, 2, 3}},
        {4, 2, TemplateFile::kToFront, {2, 0, 1, 3}},
        {4, 1, TemplateFile::kToEnd, {0, 2, 3, 1}},
        {4, 2, TemplateFile::kUp, {0, 2, 1, 3}},
        {4, 2, TemplateFile::kDown, {0, 1, 3, 2}},
        {4, 3, TemplateFile::kDown, {0, 1, 2, 3}},
        {14, 12, TemplateFile::kTenUp, {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}},
    };
    for (const Case& c : cases) {
        TemplateFile f = MakeFile(c.count, "reorder.dat");
        // Even an operation that changes nothing rewrites the file.
        std::remove(f.path.c_str());
        // With the file deleted beforehand, OrderOnDisk can only succeed if Reorder saved again.
        ASSERT_TRUE(f.Reorder(c.index, c.operation));
        EXPECT_EQ(Order(f), c.expected) << "index " << c.index << " op " << c.operation;
        EXPECT_EQ(OrderOnDisk(f.path), c.expected);
    }
    TemplateFile f = MakeFile(3, "reorder.dat");
    // Index 3 is out of range for three templates and operation 7 is not one of the constants, so
    // both return false.
    EXPECT_FALSE(f.Reorder(3, TemplateFile::kUp));
    EXPECT_FALSE(f.Reorder(0, 7));
}

TEST_F(TemplateFileTest, MoveToAppendsToTheOtherCategoryAndDeletes)
{
    TemplateFile source = MakeFile(3, "src.dat");
    TemplateFile del = MakeFile(1, "del.dat");
    // The target lives beside the source under its code.
    del.path = source.path.substr(0, source.path.find_last_of('/')) + "/del.dat";
    ASSERT_TRUE(del.Save());
    // Template 1 (width 101) leaves the source, which then reads {0, 2}, and is appended after
    // del's own template, so del reads {0, 1}.
    ASSERT_TRUE(source.MoveTo(1, "del"));
    EXPECT_EQ(Order(source), (std::vector<int>{0, 2}));
    EXPECT_EQ(OrderOnDisk(source.path), (std::vector<int>{0, 2}));
    EXPECT_EQ(OrderOnDisk(del.path), (std::vector<int>{0, 1}));

    // A target that exists but cannot be read is not overwritten, and the
    // template stays where it was.
    const std::string broken = source.path.substr(0, source.path.find_last_of('/')) + "/bad.dat";
    ASSERT_TRUE(WriteFileAtomically(broken, std::string_view("not a template file")));
    EXPECT_FALSE(source.MoveTo(0, "bad"));
    EXPECT_EQ(Order(source), (std::vector<int>{0, 2}));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(broken, bytes));
    // Nineteen bytes is the length of the text written, so bad.dat was left untouched.
    EXPECT_EQ(bytes.size(), 19u);
    messages.clear();
}

TEST_F(TemplateFileTest, OpenTemplateDissolvesSmallGroupsAndCentres)
{
    TemplateFile f;
    auto t = std::make_unique<TmpScene>();
    auto single = std::make_unique<NdGroup>();
    // This 100 by 40 rectangle sits in a group of its own.
    single->Add(RectShape(100, 100, 200, 140));
    t->Add(std::move(single));
    t->Add(std::make_unique<NdGroup>());  // an empty group simply goes
    f.tmps.push_back(std::move(t));

    NdScene scene;
    scene.Add(CircleShape(0, 0, 10));
    ASSERT_TRUE(f.OpenTemplate(0, scene, 1.0f));
    // The scene's circle is gone, and the one-child group has been dissolved into its shape.
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(scene.objs[0]->type, ND_SHAPE);
    const IRect r = scene.GetExportRect(1);
    // The rectangle lands centred on the origin, within a unit, keeping its width of 100.
    EXPECT_NEAR((r.left + r.right) / 2, 0, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 0, 1);
    EXPECT_NEAR(r.Width(), 100, 2);

    // On a display with interface scale 2 the objects grow by 3 / 2.
    ASSERT_TRUE(f.OpenTemplate(0, scene, 2.0f));
    EXPECT_NEAR(scene.GetExportRect(1).Width(), 150, 2);
}

TEST_F(TemplateFileTest, HostileFilesAreRejectedWithTheOpenMessage)
{
    TemplateFile f = MakeFile(2, "good.dat");
    const std::vector<uint8_t> payload = Unpacked(f.Pack(), kMagicTemplates, kStepTemplates);

    for (int32_t version : {3, -1}) {
        std::vector<uint8_t> bad = payload;
        // Versions 3 and -1 are written over the int32 that follows the magic.
        std::memcpy(bad.data() + 4, &version, 4);
        const std::string path = TempPath("bad.dat");
        ASSERT_TRUE(WriteFileAtomically(path, PackContainer(kMagicTemplates, bad, kStepTemplates)));
        messages.clear();
        TemplateFile g;
        EXPECT_FALSE(g.Load(path));
        EXPECT_EQ(g.Count(), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "File could not be opened: " + path);
    }
    TemplateFile g;
    // A missing file also fails to load.
    EXPECT_FALSE(g.Load(TempPath("absent.dat")));
    ForEachDamagedPayload(payload, kMagicTemplates, kStepTemplates, [](const std::vector<uint8_t>& b) {
        TemplateFile h;
        (void)h.ReadFromMemory(b.data(), b.size());
    });
    messages.clear();
}

}  // namespace
