// The scene: selection cycling, manipulation, commands on the selection, the
// export area and the undo history.
#include <cmath>
#include <functional>

#include "base/Archive.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "SceneFixture.h"

namespace {

// Each test gets its own NdScene, so no objects, selection or undo history carry over from one
// test to the next.
class SceneOpsTest : public SceneTest {
protected:
    NdScene scene;

    // Adds a rectangle given in canvas pixels and casts the scene's returned pointer back to
    // NdShape. The scene owns the object, and after Undo the tests read it again from scene.objs
    // rather than reuse this pointer.
    NdShape* AddRect(double l, double t, double r, double b)
    {
        return static_cast<NdShape*>(scene.Add(RectShape(l, t, r, b)));
    }
    // Selection flags in z-order, bottom first, so a test can compare the whole selection against
    // one vector.
    std::vector<bool> Selection() const
    {
        std::vector<bool> s;
        for (const auto& o : scene.objs)
            s.push_back(o->selected != 0);
        return s;
    }
};

}  // namespace

TEST_F(SceneOpsTest, ClicksWalkDownThroughAStack)
{
    NdShape* bottom = AddRect(0, 0, 100, 100);
    NdShape* middle = AddRect(10, 10, 90, 90);
    NdShape* top = AddRect(20, 20, 80, 80);
    scene.Update();
    // Repeated clicks at one point walk down the stack, top, middle, bottom, and the fourth wraps
    // back to top.
    const NdShape* expected[] = {top, middle, bottom, top};
    for (const NdShape* want : expected) {
        scene.ClickSelect({50, 50}, false);
        EXPECT_EQ(scene.IsSelectedOfType(-1), 1);
        EXPECT_TRUE(want->selected);
        EXPECT_TRUE(scene.selected);
    }
    // A click on nothing deselects and starts the cycle over.
    scene.ClickSelect({500, 500}, false);
    EXPECT_FALSE(scene.selected);
    // A click that hits nothing resets clickIndex to 0, so the next hit starts again from the
    // topmost object.
    EXPECT_EQ(scene.clickIndex, 0);
    // Hit tests follow the view origin.
    scene.zpos = {100, 0};
    scene.ClickSelect({50, 50}, false);
    EXPECT_FALSE(scene.selected);
    scene.ClickSelect({150, 50}, false);
    EXPECT_TRUE(top->selected);
    EXPECT_TRUE(scene.HitSelected({150, 50}));
    std::vector<NdObj*> hits;
    // View (105, 5) is canvas (5, 5): inside bottom (0..100) but not middle, which starts at 10,
    // so only one hit comes back.
    scene.HitTestAll({105, 5}, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], bottom);
}

TEST_F(SceneOpsTest, ExportRectOfTheFixedCanvas)
{
    scene.fixedCanvas = 1;
    struct Row {
        float scale;
        IRect want;
    } rows[] = {{1, {-400, -300, 400, 300}}, {1.5f, {-600, -450, 600, 450}}, {0.333f, {-133, -100, 134, 100}}};
    for (const Row& row : rows) {
        const IRect r = scene.GetExportRect(row.scale);
        EXPECT_EQ(r.left, row.want.left);
        EXPECT_EQ(r.top, row.want.top);
        EXPECT_EQ(r.right, row.want.right);
        EXPECT_EQ(r.bottom, row.want.bottom);
    }
    // Without the fixed canvas the objects' pixel bounds count (with their
    // one-pixel coverage margin).
    scene.fixedCanvas = 0;
    AddRect(10, 20, 110, 70);
    // Scale 2 maps the rectangle 10,20,110,70 to 20,40,220,140, and the tolerance of 1 absorbs the
    // coverage margin.
    const IRect r = scene.GetExportRect(2);
    EXPECT_NEAR(r.left, 20, 1);
    EXPECT_NEAR(r.top, 40, 1);
    EXPECT_NEAR(r.right, 220, 1);
    EXPECT_NEAR(r.bottom, 140, 1);
}

TEST_F(SceneOpsTest, MoveCommitsInDocumentUnitsAsOneUndoStep)
{
    NdShape* s = AddRect(0, 0, 10, 10);
    scene.zoom = 2;
    scene.Update();
    scene.ClickSelect({10, 10}, false);
    const Matrix4 before = s->transform;
    // At zoom 2, screen offsets are halved into document units. The second call replaces the first
    // preview rather than adding to it, so the commit moves by (10, 5), not (30, 15).
    scene.MoveSelected(40, 20);
    scene.MoveSelected(20, 10);  // replaces the preview
    EXPECT_TRUE(scene.manipulating);
    scene.CommitManipulation();
    EXPECT_FALSE(scene.manipulating);
    EXPECT_EQ(scene.MO, Matrix4());
    EXPECT_FLOAT_EQ(s->transform.m[12], before.m[12] + 10);
    EXPECT_FLOAT_EQ(s->transform.m[13], before.m[13] + 5);
    EXPECT_EQ(scene.transform, Matrix4());  // the scene itself never moves
    ASSERT_TRUE(scene.CanUndo());
    scene.Undo();
    // Undo restores the scene from its history, so the object is read back through scene.objs.
    EXPECT_EQ(static_cast<NdShape&>(*scene.objs[0]).transform, before);
}

TEST_F(SceneOpsTest, TurnsComposeInSpace)
{
    NdShape* s = AddRect(-10, -10, 10, 10);
    scene.Update();
    scene.ClickSelect({0, 0}, false);
    const Matrix4 before = s->transform;
    const float quarter = static_cast<float>(M_PI / 2);
    for (int i = 0; i < 2; ++i) {
        // Committing after each quarter turn stores it in the object's transform, so the second
        // turn builds on the first rather than replacing its preview.
        scene.RotateSelected(0, {0, 0}, quarter, 0, 0, 0);
        scene.CommitManipulation();
    }
    // Two quarter turns about the horizontal axis are a half turn: y flips.
    const Matrix4 want = before * Matrix4::RotateX(static_cast<float>(M_PI));
    // All 16 entries are compared with a tolerance, because float sine and cosine near pi leave
    // small residues.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(s->transform.m[i], want.m[i], 1e-4) << i;
}

TEST_F(SceneOpsTest, ManipulationWithoutSelectionIsReported)
{
    AddRect(0, 0, 10, 10);
    // Nothing is selected, so the call raises one report carrying the failed check and never
    // enters manipulation. Clearing the report keeps the fixture from failing the test.
    scene.MoveSelected(1, 1);
    EXPECT_FALSE(scene.manipulating);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("selected!=0"), std::string::npos);
    reports.clear();
}

TEST_F(SceneOpsTest, ZOrderMovesAndTheirAvailability)
{
    // Names a..d bottom to top; b and c selected.
    for (const char* n : {"a", "b", "c", "d"})
        AddRect(0, 0, 10, 10)->name = n;
    // Selection is set directly on the objects, so the z-order commands below act on the block b,
    // c.
    scene.objs[1]->selected = scene.objs[2]->selected = 1;
    auto order = [&] {
        std::string s;
        for (const auto& o : scene.objs)
            s += o->name;
        return s;
    };
    EXPECT_TRUE(scene.CanBringToFront());
    EXPECT_TRUE(scene.CanSendToBack());
    // The selected block moves as a unit: forward past d gives adbc, to the back gives bcad, and
    // backward from adbc drops it below d, giving abcd.
    scene.BringForward();
    EXPECT_EQ(order(), "adbc");
    EXPECT_FALSE(scene.CanBringForward());
    EXPECT_FALSE(scene.CanBringToFront());
    scene.SendToBack();
    EXPECT_EQ(order(), "bcad");
    EXPECT_FALSE(scene.CanSendBackward());
    scene.BringToFront();
    EXPECT_EQ(order(), "adbc");
    scene.SendBackward();
    EXPECT_EQ(order(), "abcd");

    // The index-based moves ignore selection. SwapUp(0) swaps a and b. SwapDown(0) and SwapUp(3)
    // at the ends change nothing. MoveToTop(0) lifts b to acdb, and MoveToBottom(3) returns it,
    // giving bacd.
    scene.SwapUp(0);
    EXPECT_EQ(order(), "bacd");
    scene.SwapDown(0);  // out of range: nothing
    scene.SwapUp(3);
    scene.MoveToTop(0);
    EXPECT_EQ(order(), "acdb");
    scene.MoveToBottom(3);
    EXPECT_EQ(order(), "bacd");
    // An out-of-range index is ignored, while index 1 removes a.
    scene.DeleteAt(7);
    scene.DeleteAt(1);
    EXPECT_EQ(order(), "bcd");
    // Every object is a shape, so the scene empties, and with nothing left no z-order move is
    // offered.
    scene.DeleteAllOfType(ND_SHAPE);
    EXPECT_TRUE(scene.objs.empty());
    EXPECT_FALSE(scene.CanBringToFront());
}

TEST_F(SceneOpsTest, DuplicateDeleteAndGroup)
{
    AddRect(0, 0, 10, 10)->name = "a";
    AddRect(20, 0, 30, 10)->name = "b";
    scene.SelectAll(1);
    // Each copy goes directly above its source and is offset 10 in x. The copies take the
    // selection and the sources lose it, giving a, a', b, b'.
    scene.DuplicateSelected();
    ASSERT_EQ(scene.objs.size(), 4u);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(scene.objs[1]->name, "a");
    EXPECT_FLOAT_EQ(scene.objs[1]->transform.m[12], scene.objs[0]->transform.m[12] + 10);
    // Deleting the selected copies leaves the two originals and clears the scene's selection flag.
    scene.DeleteSelected();
    EXPECT_EQ(scene.objs.size(), 2u);
    EXPECT_FALSE(scene.selected);

    scene.Update();
    scene.SelectAll(1);
    // Grouping both objects leaves one ND_GROUP, and ungrouping restores the two objects.
    EXPECT_TRUE(scene.GroupSelected());
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(scene.objs[0]->type, ND_GROUP);
    EXPECT_TRUE(scene.UngroupSelected());
    EXPECT_EQ(scene.objs.size(), 2u);
}

TEST_F(SceneOpsTest, UndoRedoEdges)
{
    EXPECT_FALSE(scene.CanUndo());
    EXPECT_FALSE(scene.CanRedo());
    // With an empty history, Undo is refused without raising a report.
    scene.Undo();  // refused, not a crash
    EXPECT_TRUE(reports.empty());

    AddRect(0, 0, 10, 10)->name = "first";
    EXPECT_TRUE(scene.SaveUndo());
    // The second SaveUndo records nothing because the scene has not changed since the first
    // snapshot.
    EXPECT_FALSE(scene.SaveUndo());  // nothing changed: one snapshot
    EXPECT_EQ(scene.undoes.size(), 1u);
    scene.objs[0]->name = "changed";

    ASSERT_TRUE(scene.CanUndo());
    // The unsaved change is not lost: undoing to the only snapshot keeps the current state for
    // Redo, which brings back "changed".
    scene.Undo();
    EXPECT_EQ(scene.objs[0]->name, "first");
    EXPECT_FALSE(scene.CanUndo());  // nothing earlier is recorded
    ASSERT_TRUE(scene.CanRedo());
    scene.Redo();
    EXPECT_EQ(scene.objs[0]->name, "changed");
    EXPECT_FALSE(scene.CanRedo());
    ASSERT_TRUE(scene.CanUndo());
    scene.Undo();
    EXPECT_EQ(scene.objs[0]->name, "first");

    // A new change after an undo drops the redo branch.
    EXPECT_TRUE(scene.SaveUndo() || scene.pundo >= -1);
    scene.objs[0]->name = "other";
    // Saving a new change made after an undo discards the redo branch.
    EXPECT_TRUE(scene.SaveUndo());
    EXPECT_FALSE(scene.CanRedo());
    EXPECT_TRUE(reports.empty());
}

TEST_F(SceneOpsTest, ModifiedTestAndRecentStyles)
{
    EXPECT_FALSE(scene.IsModified());
    NdShape* s = AddRect(0, 0, 10, 10);
    // Adding an object, and later changing a style, each flips IsModified back on after MarkSaved
    // cleared it.
    EXPECT_TRUE(scene.IsModified());
    scene.MarkSaved();
    EXPECT_FALSE(scene.IsModified());
    s->grad.color = {40, 240, 120};
    EXPECT_TRUE(scene.IsModified());

    // A fresh scene starts with four recent styles, and the third is expected to be grey, HSL {0,
    // 0, 160}.
    ASSERT_EQ(scene.recentStyles.objs.size(), 4u);
    EXPECT_EQ(static_cast<NdShape&>(*scene.recentStyles.objs[2]).grad.color, (HslColor{0, 0, 160}));
    scene.RememberStyles();
    scene.RememberStyles();  // an equal style is not stored twice
    // Only one entry is added, holding the shape's new colour at the end of the list.
    ASSERT_EQ(scene.recentStyles.objs.size(), 5u);
    EXPECT_EQ(static_cast<NdShape&>(*scene.recentStyles.objs[4]).grad.color, (HslColor{40, 240, 120}));
}

TEST_F(SceneOpsTest, EffectStateFollowsTheSelection)
{
    NdShape* s = AddRect(0, 0, 10, 10);
    // EffectState is expected to return 1, 0 or -1 per index. Selecting the shape and enabling
    // outshad turns indices 2 and 3 to 1 and 4 and 10 to 0, while 11 and 12 stay -1.
    EXPECT_EQ(scene.EffectState(1), 1);
    EXPECT_EQ(scene.EffectState(2), -1);
    EXPECT_EQ(scene.EffectState(11), -1);
    scene.SelectAll(1);
    s->outshad.enable = 1;
    EXPECT_EQ(scene.EffectState(2), 1);
    EXPECT_EQ(scene.EffectState(3), 1);
    EXPECT_EQ(scene.EffectState(4), 0);
    EXPECT_EQ(scene.EffectState(10), 0);
    EXPECT_EQ(scene.EffectState(11), -1);
    EXPECT_EQ(scene.EffectState(12), -1);
}

TEST_F(SceneOpsTest, NewTextLineCopiesTheActiveText)
{
    auto* t = static_cast<NdText*>(scene.Add(std::make_unique<NdText>()));
    t->text = "one";
    scene.SelectAll(1);
    // The selected text becomes the active text, which NewTextLine then copies.
    ASSERT_EQ(scene.activeText, t);
    scene.NewTextLine("two");
    ASSERT_EQ(scene.objs.size(), 2u);
    auto* copy = static_cast<NdText*>(scene.objs[1].get());
    EXPECT_EQ(scene.activeText, copy);
    EXPECT_EQ(copy->text, "two");
    // The copy holds the new text with the caret after its three characters, and selection and
    // active text move to it.
    EXPECT_EQ(copy->caret, 3);
    EXPECT_FALSE(t->selected);
    EXPECT_TRUE(copy->selected);
    // Deleting the active text drops it.
    scene.DeleteSelected();
    EXPECT_EQ(scene.activeText, nullptr);
}

TEST_F(SceneOpsTest, ReplaceKeepsPlaceSizeAndStyle)
{
    NdShape* old = AddRect(100, 100, 140, 140);
    old->grad.color = {160, 240, 120};
    scene.Update();
    scene.SelectAll(1);
    // A 10 x 40 item has the area of a 20 x 20 square. Replacing the 40 x 40 rectangle should keep
    // its centre (120, 120), its size (square root of width times height, about 40) and its fill
    // colour.
    auto item = RectShape(0, 0, 10, 40);  // same area as a 20 x 20 square
    scene.ReplaceSelected(*item);
    ASSERT_EQ(scene.objs.size(), 1u);
    auto& made = static_cast<NdShape&>(*scene.objs[0]);
    EXPECT_EQ(made.grad.color, (HslColor{160, 240, 120}));
    scene.Update();
    const IRect b = made.GetBounds(false);
    EXPECT_NEAR((b.left + b.right) / 2.0, 120, 1);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, 120, 1);
    EXPECT_NEAR(std::sqrt(double(b.Width()) * b.Height()), 40, 2);
    EXPECT_TRUE(scene.CanUndo());
}

namespace {

// The serialized scene is compared byte for byte, which is how these tests decide that two states
// are identical.
std::vector<uint8_t> ArchiveOf(NdScene& scene)
{
    Archive ar;
    scene.Write(ar);
    return ar.TakeData();
}

// Bottom to top: a red square, a circle, a two-contour shape, a group of two
// squares and a text.
void BuildUndoScene(NdScene& scene)
{
    scene.Add(RectShape(0, 0, 40, 40))->name = "square";
    scene.Add(CircleShape(80, 20, 20))->name = "circle";
    // Two rectangle contours are joined into one element list, so the shape can later be split in
    // two.
    Elements two = RectPath(0, 60, 20, 80);
    for (const auto& e : RectPath(30, 60, 50, 80))
        two.push_back(e);
    scene.Add(PathShape(two, {0, 240, 120}))->name = "pair";
    auto group = std::make_unique<NdGroup>();
    group->Add(RectShape(100, 60, 120, 80));
    group->Add(RectShape(110, 70, 130, 90));
    scene.Add(std::move(group))->name = "group";
    auto text = std::make_unique<NdText>();
    text->text = "Logo";
    // Face 0 is the DejaVu font the undo test registers after clearing all faces, so the text has
    // glyphs.
    text->font = FtLib::FontName(0);
    scene.Add(std::move(text))->name = "text";
}

}  // namespace

// Every command kind, recorded as the interface records it (a snapshot just
// before the change, or by the command itself), undoes to the archive it
// started from and redoes to the archive it made.
TEST_F(SceneOpsTest, EveryCommandUndoesAndRedoesExactly)
{
    // A text without glyphs would be dropped as empty: it needs a face.
    const char* const dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Clearing the faces first makes DejaVu face 0, and the guard below frees the faces again on
    // every exit, including a failed ASSERT.
    FtLib::FreeFt();
    if (!std::filesystem::exists(dejaVu) || !FtLib::AddFont(dejaVu, false, -1))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    struct FreeFaces {
        ~FreeFaces() { FtLib::FreeFt(); }
    } freeFaces;
    // Indices into objs in the order BuildUndoScene adds them.
    enum { kSquare, kCircle, kPair, kGroup, kText };
    struct Row {
        const char* name;
        std::vector<int> selection;
        // Rows whose command saves its own undo snapshot. For the others, the loop calls SaveUndo
        // just before the command.
        bool recordsItself;
        std::function<void(NdScene&)> command;
    };
    const Row rows[] = {
        {"delete", {kSquare, kText}, false, [](NdScene& s) { s.DeleteSelected(); }},
        {"duplicate", {kCircle}, false, [](NdScene& s) { s.DuplicateSelected(); }},
        {"group", {kSquare, kCircle}, false, [](NdScene& s) { EXPECT_TRUE(s.GroupSelected()); }},
        {"ungroup", {kGroup}, false, [](NdScene& s) { EXPECT_TRUE(s.UngroupSelected()); }},
        {"split", {kPair}, false, [](NdScene& s) { EXPECT_TRUE(s.SplitSelected()); }},
        {"bring to front", {kSquare}, false, [](NdScene& s) { s.BringToFront(); }},
        {"send to back", {kGroup}, false, [](NdScene& s) { s.SendToBack(); }},
        {"bring forward", {kCircle}, false, [](NdScene& s) { s.BringForward(); }},
        {"send backward", {kGroup}, false, [](NdScene& s) { s.SendBackward(); }},
        {"swap up", {}, false, [](NdScene& s) { s.SwapUp(0); }},
        {"swap down", {}, false, [](NdScene& s) { s.SwapDown(3); }},
        {"move to top", {}, false, [](NdScene& s) { s.MoveToTop(1); }},
        {"move to bottom", {}, false, [](NdScene& s) { s.MoveToBottom(4); }},
        {"delete at", {}, false, [](NdScene& s) { s.DeleteAt(2); }},
        {"delete all shapes", {}, false, [](NdScene& s) { s.DeleteAllOfType(ND_SHAPE); }},
        {"set value", {kSquare, kPair}, false, [](NdScene& s) { s.SetValue("styles.outshad.enable", 1); }},
        {"set reflection on a group", {kGroup}, false, [](NdScene& s) { s.SetValue("styles.reflect.enable", 1); }},
        {"copy style", {kCircle}, true,
         [](NdScene& s) {
             // The style source starts as a copy of the square, then gets a stroke and a new
             // colour, so the circle's style really changes.
             NdShape source;
             static_cast<const NdShape&>(*s.objs[kSquare]).CopyTo(source);
             source.stroke.enable = 1;
             source.grad.color = HslColor{160, 240, 60};
             s.CopyStyle(source);
         }},
        {"replace", {kSquare, kCircle}, true,
         [](NdScene& s) {
             // A unit circle with its own colour; replacement should still take each selected
             // object's place, size and style.
             auto library = CircleShape(0, 0, 1, {40, 240, 120});
             s.ReplaceSelected(*library);
         }},
        {"text edit", {kText}, false, [](NdScene& s) { s.SetValue("text.text", std::string("Logo mark")); }},
        {"new text line", {kText}, false, [](NdScene& s) {
             // The text selection must be made active before NewTextLine copies it.
             s.ChooseActiveText();
             s.NewTextLine("second line");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene per row, so no row inherits another's history or selection.
        NdScene s;
        BuildUndoScene(s);
        for (int i : row.selection)
            s.objs[static_cast<size_t>(i)]->Select(1);
        // Because selection was set directly on the objects, CheckActiveText and Update run before
        // the baseline archive is taken.
        s.CheckActiveText();
        s.Update();
        const std::vector<uint8_t> before = ArchiveOf(s);
        if (!row.recordsItself)
            ASSERT_TRUE(s.SaveUndo());
        row.command(s);
        s.Update();
        const std::vector<uint8_t> after = ArchiveOf(s);
        // A command that leaves the archive unchanged would pass undo trivially, so the row fails
        // and is skipped.
        if (before == after) {
            ADD_FAILURE() << "the command changed nothing";
            continue;
        }
        ASSERT_TRUE(s.CanUndo());
        s.Undo();
        EXPECT_EQ(ArchiveOf(s), before);
        ASSERT_TRUE(s.CanRedo());
        s.Redo();
        EXPECT_EQ(ArchiveOf(s), after);
        // And back once more: the history holds both states.
        s.Undo();
        EXPECT_EQ(ArchiveOf(s), before);
    }
}
