/*
 * Tests NdStyleLib through its public calls: saving and loading, adding and removing styles,
 * previews for the recent-style category and for colour variations, and refusal of damaged files.
 * MakeLib builds a three-entry library whose slot 0 is a placeholder, because Load gives entry
 * zero a fixed name of its own. After a round trip, the other entries are compared with
 * StyleEquals. Previews are requested by category, column, row and grid size, and the tests check
 * the hue, saturation and lightness each grid cell should get. Each test either expects the
 * fixture's messages to be empty or clears them.
 */
#include "library/NdStyleLib.h"

#include "../scene/SceneFixture.h"
#include "LibraryFixture.h"
#include "scene/NdShape.h"

namespace {

class StyleLibTest : public LibraryTest {
protected:
    // Every entry is the same 50-unit square, so entries differ only in name and style.
    static std::unique_ptr<NdShape> Entry(const char* name, HslColor fill)
    {
        auto s = RectShape(0, 0, 50, 50, fill);
        s->name = name;
        return s;
    }
    static void MakeLib(NdStyleLib& lib)
    {
        // The name here does not survive: after Save and Load, entry zero reads "Last Styles &
        // Solid".
        lib.Add(Entry("placeholder", {0, 0, 120}));
        // Gold turns on stroke, outer shadow and gloss, so the round trip has more than a fill to
        // keep.
        auto gold = Entry("Gold", {30, 200, 120});
        gold->stroke.enable = 1;
        gold->stroke.size = 3;
        gold->stroke.color = {25, 240, 60};
        gold->outshad.enable = 1;
        gold->glitter.enable = 1;
        lib.Add(std::move(gold));
        lib.Add(Entry("Glass", {140, 120, 200}));
    }
    // The colours of an entry that CollectColors reaches, as values.
    static std::vector<HslColor> Colors(NdShape& s)
    {
        std::vector<ColorRef> refs;
        s.CollectColors(refs, false);
        std::vector<HslColor> out;
        for (ColorRef c : refs)
            out.push_back({c[0], c[1], c[2]});
        return out;
    }
};

TEST_F(StyleLibTest, RoundTripKeepsStylesAndRenamesEntryZero)
{
    NdStyleLib lib;
    MakeLib(lib);
    const std::string path = TempPath("style.dat");
    ASSERT_TRUE(lib.Save(path));

    NdStyleLib back;
    ASSERT_TRUE(back.Load(path));
    std::vector<std::string> names;
    back.Names(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Last Styles & Solid", "Gold", "Glass"}));
    for (size_t i = 1; i < 3; ++i) {
        // Gloss is compared on its own as well as through StyleEquals.
        EXPECT_TRUE(back.objs[i]->StyleEquals(*lib.objs[i])) << i;
        EXPECT_EQ(back.objs[i]->glitter.enable, lib.objs[i]->glitter.enable);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(StyleLibTest, AddAndRemoveStyles)
{
    NdStyleLib lib;
    MakeLib(lib);
    NdGroup scene;
    scene.Add(RectShape(0, 0, 10, 10, {60, 240, 120}));
    scene.Add(RectShape(20, 0, 30, 10));
    // AddStyle needs exactly one selected object: with none or two selected it returns false and
    // the library stays at three entries.
    EXPECT_FALSE(lib.AddStyle("none selected", scene));
    scene.objs[0]->selected = 1;
    scene.objs[1]->selected = 1;
    EXPECT_FALSE(lib.AddStyle("two selected", scene));
    scene.objs[1]->selected = 0;
    // The new style is appended as entry 3 under the given name and copies the selected
    // rectangle's style.
    ASSERT_TRUE(lib.AddStyle("Lime", scene));
    ASSERT_EQ(lib.objs.size(), 4u);
    EXPECT_EQ(lib.objs[3]->name, "Lime");
    EXPECT_TRUE(lib.objs[3]->StyleEquals(*scene.objs[0]));

    // Index 0, index 4 (one past the last of four) and -1 are all ignored, so the count stays at
    // four; removing 1 then moves Glass down into slot 1.
    lib.RemoveStyle(0);
    lib.RemoveStyle(4);
    lib.RemoveStyle(-1);
    EXPECT_EQ(lib.objs.size(), 4u);
    lib.RemoveStyle(1);
    EXPECT_EQ(lib.objs[1]->name, "Glass");
}

TEST_F(StyleLibTest, CategoryZeroShowsRecentStylesThenThePalette)
{
    NdStyleLib lib;
    MakeLib(lib);
    // The 20 recent shapes have hues 0 to 19, more than the 12 cells that show recent styles in
    // this grid.
    NdGroup recent;
    for (int k = 0; k < 20; ++k)
        recent.Add(RectShape(0, 0, 10, 10, {static_cast<float>(k), 100, 100}));
    const int nc = 6, nr = 4;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            auto p = lib.MakePreview(0, j, i, nc, nr, &recent);
            ASSERT_TRUE(p);
            // Cells are numbered row by row: cell (2, 1) is n = 8 and shows recent shape 8, while
            // cell (0, 2) is n = 12, the first palette cell.
            const int n = j + i * nc;
            if (n < 12) {
                EXPECT_TRUE(p->StyleEquals(*recent.objs[n])) << n;
                continue;
            }
            // In the palette, lightness rises by 20 per column from 60, saturation is 240, and hue
            // steps by 239/12 per cell, so n = 18 gets hue 119.5.
            EXPECT_FLOAT_EQ(p->grad.color.l, static_cast<float>(60 + 20 * j));
            EXPECT_FLOAT_EQ(p->grad.color.s, 240);
            EXPECT_NEAR(p->grad.color.h, (n - 12) / 12.0f * 239, 0.01);
        }
}

TEST_F(StyleLibTest, VariationsStepHueAndLightnessButKeepBlackAndWhite)
{
    NdStyleLib lib;
    lib.Add(Entry("placeholder", {0, 0, 120}));
    auto e = Entry("Mixed", {100, 200, 120});
    // A white stroke and a black shadow must keep their lightness in every variation.
    e->stroke.color = {0, 0, 240};  // white
    e->outshad.color = {0, 0, 0};   // black
    lib.Add(std::move(e));

    const int nc = 5, nr = 3;
    const int offsets[nc] = {-50, -25, 0, 25, 50};
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            auto p = lib.MakePreview(1, j, i, nc, nr, nullptr);
            ASSERT_TRUE(p);
            // Integer steps for three rows are 0, 119 and 239, so row 1 gets hue 219, and row 2
            // gets 339, which wraps to 100.
            float hue = 100.0f + static_cast<float>(i * 239 / (nr - 1));
            if (hue > 239)
                hue -= 239;
            EXPECT_FLOAT_EQ(p->grad.color.h, hue);
            // Columns shift lightness by -50 to 50, giving 70 to 170 around the entry's 120.
            EXPECT_FLOAT_EQ(p->grad.color.l, 120.0f + offsets[j]);
            // The last row is the grey row, with saturation 0.
            EXPECT_FLOAT_EQ(p->grad.color.s, i == nr - 1 ? 0.0f : 200.0f);
            EXPECT_FLOAT_EQ(p->stroke.color.l, 240);
            EXPECT_FLOAT_EQ(p->outshad.color.l, 0);
        }
    // One row or one column: nothing to divide by, no step.
    auto p = lib.MakePreview(1, 0, 0, 1, 1, nullptr);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->grad.color.l, 120);
    // Category 2 is past the last entry (0 and 1), so MakePreview returns null.
    EXPECT_FALSE(lib.MakePreview(2, 0, 0, 5, 3, nullptr));
}

TEST_F(StyleLibTest, HostileFilesAreRejectedAndLeaveTheLibraryEmpty)
{
    NdStyleLib lib;
    MakeLib(lib);
    const std::vector<uint8_t> payload = Unpacked(lib.Pack(), kMagicStyles, kStepStyles);

    std::vector<uint8_t> newer = payload;
    // Offset 4 of the unpacked payload is set to 2; Load must then refuse the file, empty the
    // library it already held, and post exactly one open message naming the path.
    newer[4] = 2;
    const std::string path = TempPath("style.dat");
    ASSERT_TRUE(WriteFileAtomically(path, PackContainer(kMagicStyles, newer, kStepStyles)));
    NdStyleLib back;
    MakeLib(back);
    EXPECT_FALSE(back.Load(path));
    EXPECT_TRUE(back.objs.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File could not be opened: " + path);

    // An entry that is not a shape cannot be previewed: the file is refused.
    NdStyleLib withGroup;
    MakeLib(withGroup);
    withGroup.Add(std::make_unique<NdGroup>());
    const std::vector<uint8_t> packed = withGroup.Pack();
    NdStyleLib r;
    EXPECT_FALSE(r.ReadFromMemory(packed.data(), packed.size()));

    // A damaged variant may be refused, but if it is accepted, every category in it must still
    // preview without failing.
    ForEachDamagedPayload(payload, kMagicStyles, kStepStyles, [](const std::vector<uint8_t>& b) {
        NdStyleLib q;
        if (q.ReadFromMemory(b.data(), b.size())) {
            for (size_t c = 0; c < q.objs.size(); ++c)
                (void)q.MakePreview(static_cast<int>(c), 1, 1, 4, 3, nullptr);
        }
    });
    // The damaged loads may post messages, so they are dropped here.
    messages.clear();
}

}  // namespace
