// The edit tool driven by scripted input: every slider and menu item against
// the scene change it must make, each as exactly one undo step whose undo
// gives back the scene's archive byte for byte; labels, keep proportions,
// the button that opens and closes its menu, the hint with nothing selected.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "ToolTestSupport.h"
#include "scene/NdShape.h"
#include "fonts/FtLib.h"
#include "scene/NdText.h"
#include "ui/controls/FontList.h"
#include "ui/main/WindowMessages.h"
#include "ui/tools/ToolEdit.h"

namespace {

using ui::ToolEdit;

// Puts a `ToolEdit` window on a scene. The helpers select objects, open the tool's menus through
// its buttons, and read the back bounds and z-order.
class ToolEditTest : public ToolTest {
public:
    NdScene scene;
    Recorder owner;
    std::unique_ptr<ToolEdit> tool;

    void SetUp() override
    {
        ToolTest::SetUp();
        if (IsSkipped())
            return;
        tool = std::make_unique<ToolEdit>(scene);
        // The 368 x 95 window is the frame the button geometry test measures against.
        ASSERT_TRUE(tool->Create(&owner, QRect(50, 50, 368, 95)));
    }
    void TearDown() override
    {
        tool.reset();
        ToolTest::TearDown();
    }
    // The name is what `Order` reports, so each test can read z-order changes as a string.
    NdShape* Add(const char* name, double l, double t, double r, double b, HslColor c = {0, 240, 120})
    {
        auto s = RectShape(l, t, r, b, c);
        s->name = name;
        return static_cast<NdShape*>(scene.Add(std::move(s)));
    }
    // Sets `scene.selected` even for an empty list, updates the scene, and shows the buttons,
    // because menus open only through visible buttons.
    void Select(std::initializer_list<int> indices)
    {
        scene.SelectAll(0);
        for (int i : indices)
            scene.objs[static_cast<size_t>(i)]->Select(1);
        scene.selected = 1;
        ASSERT_EQ(scene.Update(), 0);
        tool->ShowButtons(true);
    }
    void Open(ToolEdit::MenuKind kind)
    {
        // Press and release, then `Deliver` runs the queued messages; the menu opens only after
        // that.
        Mouse(tool->Button(static_cast<int>(kind)), QEvent::MouseButtonPress, 5, 5);
        Mouse(tool->Button(static_cast<int>(kind)), QEvent::MouseButtonRelease, 5, 5);
        Deliver();
        ASSERT_EQ(tool->OpenMenu(), kind);
    }
    IRect Bounds(int i)
    {
        // The bounds keep one pixel round the outline for its antialiased edge.
        EXPECT_EQ(scene.Update(), 0);
        return scene.objs[static_cast<size_t>(i)]->GetBounds(false).Inflate(-1);
    }
    // Lists the objects bottom to top by name, with any group shown as "G".
    std::string Order() const
    {
        std::string s;
        for (const auto& o : scene.objs)
            s += o->type == ND_GROUP ? std::string("G") : o->name;
        return s;
    }
};

// Runs `action` and checks that it made exactly one undo step and that the
// undo of that step gives back the archive from before.
void ExpectOneUndoStep(NdScene& scene, const std::function<void()>& action, const std::function<void()>& check)
{
    const std::vector<uint8_t> before = ArchiveOf(scene);
    // `pundo` indexes the current snapshot, so `undoes` holds `pundo + 1` entries before the
    // action.
    const int pundo = scene.pundo;
    action();
    check();
    // One snapshot more after the current one (any redo history is gone).
    EXPECT_EQ(scene.pundo, pundo + 1);
    EXPECT_EQ(scene.undoes.size(), static_cast<size_t>(pundo + 2));
    // Undo has to give back the archive byte for byte, not just a scene that looks alike.
    scene.Undo();
    EXPECT_EQ(ArchiveOf(scene), before);
}

TEST_F(ToolEditTest, SliderLabelsFollowTheirCurves)
{
    struct Case {
        int position;
        int percent;
        int degrees;
    };
    // The scale curve is not linear: positions 0, 50, 100, 150 and 200 give 1%, 50%, 100%, 200%
    // and 1000%. Rotation is linear, 1.8 degrees per step, with 100 at 0 degrees. The +0.5 rounds
    // the percentage.
    const Case cases[] = {{0, 1, -180}, {100, 100, 0}, {150, 200, 90}, {200, 1000, 180}, {50, 50, -90}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(100 * ui::ScaleFactor(c.position) + 0.5f), c.percent) << c.position;
        EXPECT_EQ(ui::RotateDegrees(c.position), c.degrees) << c.position;
    }
    Add("A", -50, -50, 50, 50);
    Select({0});
    Open(ToolEdit::MenuKind::Scale);
    DragSlider(*tool->Menu(), 2, 0);
    EXPECT_EQ(tool->Menu()->SliderLabel(2), "Width 1%");
    EXPECT_EQ(tool->Menu()->SliderLabel(3), "Height 1%");  // keep proportions moves both
    EXPECT_EQ(tool->Menu()->SliderPos(3), 0);
    // Dragging height to 200 with keep proportions on takes width to 1000% as well.
    DragSlider(*tool->Menu(), 3, 200);
    EXPECT_EQ(tool->Menu()->SliderLabel(2), "Width 1000%");
    DragSlider(*tool->Menu(), 2, 100);
    EXPECT_EQ(tool->Menu()->SliderLabel(2), "Width 100%");
    // After three drags the square is back at its size (each drag was
    // committed on top of the previous one).
    const IRect b = Bounds(0);
    EXPECT_NEAR(b.Width(), 100, 1);
    EXPECT_NEAR(b.left, -50, 1);
    EXPECT_EQ(scene.undoes.size(), 3u);
}

TEST_F(ToolEditTest, EachSliderDragIsOneUndoStep)
{
    struct Case {
        const char* name;
        ToolEdit::MenuKind menu;
        int item;
        int position;
        const char* label;
        std::function<void(ToolEditTest&)> check;
    };
    using M = ToolEdit::MenuKind;
    // The pivot is the centre of the selection: A and B span x from -100 to 100, giving 0, and y
    // from -20 to 100, giving 40.
    const Case cases[] = {
        {"scale both", M::Scale, 2, 150, "Width 200%",
         [](ToolEditTest& t) {
             // A (-100..-60) and B (40..100) about the pivot 0: twice as far and big.
             EXPECT_NEAR(t.Bounds(0).left, -200, 1);
             EXPECT_NEAR(t.Bounds(1).right, 200, 1);
             EXPECT_NEAR(t.Bounds(0).Height(), 80, 1);
         }},
        {"rotate 90", M::Rotate, 1, 150, "Rotate 90",
         [](ToolEditTest& t) {
             // A quarter turn counter-clockwise about the pivot (0, 40):
             // A's centre, 80 left and 40 below it, ends 40 right and 80 below.
             const IRect a = t.Bounds(0);
             EXPECT_NEAR(a.Width(), 40, 1);
             EXPECT_NEAR(a.Height(), 40, 1);
             EXPECT_NEAR((a.left + a.right) / 2, 40, 1);
             EXPECT_NEAR((a.top + a.bottom) / 2, 120, 1);
         }},
        {"flip vertical 180 mirrors", M::Rotate, 3, 200, "Flip (Vertical) 180",
         [](ToolEditTest& t) {
             EXPECT_NEAR(t.Bounds(0).left, 60, 1);
             EXPECT_NEAR(t.Bounds(1).right, -40, 1);
         }},
        {"flip horizontal 90 squeezes", M::Rotate, 2, 150, "Flip (Horizontal) 90",
         [](ToolEditTest& t) { EXPECT_LE(t.Bounds(0).Height(), 1); }},
        {"hue 200", M::Colors, 1, 200, "Hue: 100",
         [](ToolEditTest& t) {
             // 200 + 119.5 wraps to 80.5; the unselected C keeps its colour.
             EXPECT_FLOAT_EQ(static_cast<NdShape&>(*t.scene.objs[0]).grad.color.h, 80.5f);
             EXPECT_FLOAT_EQ(static_cast<NdShape&>(*t.scene.objs[2]).grad.color.h, 200.0f);
         }},
        {"saturation clamps high", M::Colors, 2, 200, "Saturation: 100",
         [](ToolEditTest& t) { EXPECT_FLOAT_EQ(static_cast<NdShape&>(*t.scene.objs[0]).grad.color.s, 240.0f); }},
        {"saturation clamps low", M::Colors, 2, 0, "Saturation: -100",
         [](ToolEditTest& t) { EXPECT_FLOAT_EQ(static_cast<NdShape&>(*t.scene.objs[0]).grad.color.s, 0.0f); }},
        {"lightness", M::Colors, 3, 125, "Lightness: 25",
         [](ToolEditTest& t) { EXPECT_FLOAT_EQ(static_cast<NdShape&>(*t.scene.objs[1]).grad.color.l, 150.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the three shapes and clears the undo list, so no case sees another
        // case's steps or transforms.
        scene.objs.clear();
        scene.ClearUndo();
        Add("A", -100, 60, -60, 100, {200, 100, 90});
        Add("B", 40, -20, 100, 20, {200, 100, 90});
        Add("C", 300, 300, 320, 320, {200, 100, 90});
        Select({0, 1});
        Open(c.menu);
        ExpectOneUndoStep(
            scene, [&] { DragSlider(*tool->Menu(), c.item, c.position); },
            [&] {
                EXPECT_EQ(tool->Menu()->SliderLabel(c.item), c.label);
                // Once the drag ends, the preview is committed and the scene is no longer
                // manipulating.
                EXPECT_EQ(scene.manipulating, 0);
                EXPECT_GE(owner.Count(ui::WM_REFRESH), 1);
                c.check(*this);
            });
        // The menu is closed and its messages are delivered before the next case opens a menu
        // again.
        tool->CloseMenu();
        Deliver();
    }
}

TEST_F(ToolEditTest, RotateAtRestPreviewsTheIdentityAndTurnsCompose)
{
    Add("A", -100, 60, -60, 100);
    Add("B", 40, -20, 100, 20);
    Select({0, 1});
    Open(ToolEdit::MenuKind::Rotate);
    // At position 100 the angle is 0, so the preview matrix `MO` must be the identity.
    tool->SliderMoved(1, 100);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(scene.MO.m[k], Matrix4().m[k], 1e-5f) << k;
    // Two drags: the second previews only the rest of the way.
    DragSlider(*tool->Menu(), 1, 150);
    DragSlider(*tool->Menu(), 1, 200);
    const IRect a = Bounds(0);
    EXPECT_NEAR(a.left, 60, 1);  // half a turn about the pivot (0, 40)
    EXPECT_NEAR(a.top, -20, 1);
    EXPECT_EQ(tool->Menu()->SliderLabel(1), "Rotate 180");
}

TEST_F(ToolEditTest, KeepProportionsOnAgainResetsBothSliders)
{
    Add("A", -50, -50, 50, 50);
    Select({0});
    Open(ToolEdit::MenuKind::Scale);
    // Keep proportions is on when the menu opens, and its icon shows it.
    EXPECT_TRUE(tool->KeepProportions());
    EXPECT_TRUE(tool->Menu()->GetItem(1)->IconShown());
    ClickItem(*tool->Menu(), 1);
    ASSERT_TRUE(tool->Menu()->IsOpen());  // a toggle leaves the menu open
    EXPECT_FALSE(tool->KeepProportions());
    EXPECT_FALSE(tool->Menu()->GetItem(1)->IconShown());
    // With proportions off, the two sliders act alone, so the 100-pixel square becomes 200 x 50.
    DragSlider(*tool->Menu(), 2, 150);
    DragSlider(*tool->Menu(), 3, 50);
    EXPECT_EQ(tool->Menu()->SliderLabel(2), "Width 200%");
    EXPECT_EQ(tool->Menu()->SliderLabel(3), "Height 50%");
    EXPECT_NEAR(Bounds(0).Width(), 200, 1);
    EXPECT_NEAR(Bounds(0).Height(), 50, 1);
    // Turning it back on resets both sliders to 100 and returns the square to 100 x 100.
    ClickItem(*tool->Menu(), 1);
    EXPECT_TRUE(tool->KeepProportions());
    EXPECT_EQ(tool->Menu()->SliderPos(2), 100);
    EXPECT_EQ(tool->Menu()->SliderPos(3), 100);
    EXPECT_EQ(tool->Menu()->SliderLabel(2), "Width 100%");
    EXPECT_EQ(tool->Menu()->SliderLabel(3), "Height 100%");
    EXPECT_NEAR(Bounds(0).Width(), 100, 1);
    EXPECT_NEAR(Bounds(0).Height(), 100, 1);
}

TEST_F(ToolEditTest, ComposeItemsRunTheirCommandAsOneStep)
{
    struct Case {
        int item;
        std::vector<int> selected;
        std::string order;
    };
    // Items 1 to 4 move the selection up one, down one, to the top and to the bottom. Item 5
    // groups A and B, item 6 splits D's two rectangles into two shapes, item 7 deletes B, and item
    // 8 duplicates B in place.
    const Case cases[] = {
        {1, {0}, "BAC"}, {2, {2}, "ACB"}, {3, {0}, "BCA"}, {4, {2}, "CAB"},
        {5, {0, 1}, "GC"}, {6, {3}, "ABCDD"}, {7, {1}, "AC"}, {8, {1}, "ABBC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        scene.objs.clear();
        scene.ClearUndo();
        Add("A", 0, 0, 10, 10);
        Add("B", 5, 5, 15, 15);
        Add("C", 8, 8, 20, 20);
        if (c.item == 6) {
            // D is one path holding two closed rectangles, which is what makes item 6 read
            // "Disjoin Shape".
            Elements two = RectPath(30, 0, 40, 10);
            const Elements more = RectPath(50, 0, 60, 10);
            two.insert(two.end(), more.begin(), more.end());
            auto d = PathShape(two, {0, 0, 120});
            d->name = "D";
            scene.Add(std::move(d));
        }
        // The empty list clears the selection and shows the buttons; the case's objects are then
        // selected directly.
        Select({});
        for (int i : c.selected)
            scene.objs[static_cast<size_t>(i)]->Select(1);
        // Clears earlier messages so the counts below cover this click only.
        owner.got.clear();
        Open(ToolEdit::MenuKind::Compose);
        if (c.item == 6)
            EXPECT_EQ(tool->Menu()->GetItem(6)->Text(), "Disjoin Shape");
        ExpectOneUndoStep(
            scene, [&] { ClickItem(*tool->Menu(), c.item); },
            [&] {
                EXPECT_EQ(Order(), c.order);
                EXPECT_EQ(owner.Count(ui::WM_SELECTION_CHANGED), 1);
                EXPECT_EQ(owner.Count(ui::WM_REFRESH), 1);
            });
    }
}

TEST_F(ToolEditTest, DisabledComposeItemChangesNothingAndStaysOpen)
{
    Add("A", 0, 0, 10, 10);
    Add("B", 5, 5, 15, 15);
    Select({1});  // the top object: nothing above it
    Open(ToolEdit::MenuKind::Compose);
    EXPECT_EQ(tool->Menu()->GetItem(1)->State(), ui::MenuButton::kDisabled);
    EXPECT_EQ(tool->Menu()->GetItem(5)->State(), ui::MenuButton::kDisabled);  // one object: no group
    // A click on a disabled item leaves the menu open and adds no undo step.
    ClickItem(*tool->Menu(), 1);
    EXPECT_TRUE(tool->Menu()->IsOpen());
    EXPECT_EQ(Order(), "AB");
    EXPECT_TRUE(scene.undoes.empty());
}

TEST_F(ToolEditTest, StylesItemsOpenTheirDialogPage)
{
    NdShape* a = Add("A", 0, 0, 10, 10);
    a->stroke.enable = 1;
    a->stroke.size = 2;
    Select({0});
    Open(ToolEdit::MenuKind::Styles);
    // Style icons follow the selection's state; item 7 is not in the menu at all when a shape is
    // selected.
    EXPECT_TRUE(tool->Menu()->GetItem(8)->IconShown());   // stroke on
    EXPECT_FALSE(tool->Menu()->GetItem(3)->IconShown());  // no drop shadow
    EXPECT_TRUE(tool->Menu()->GetItem(2)->IconShown());   // a shape is filled
    EXPECT_EQ(tool->Menu()->GetItem(7), nullptr);
    owner.got.clear();
    // Style items only ask the owner for the dialog page named by `wParam`; they change nothing in
    // the scene.
    ClickItem(*tool->Menu(), 3);
    ASSERT_EQ(owner.Count(ui::WM_STYLE_DIALOG), 1);
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_STYLE_DIALOG)
            EXPECT_EQ(p.wParam, 3);
    EXPECT_TRUE(scene.undoes.empty());

    Open(ToolEdit::MenuKind::Colors);
    owner.got.clear();
    ClickItem(*tool->Menu(), 4);  // Advanced...: the fill page
    ASSERT_EQ(owner.Count(ui::WM_STYLE_DIALOG), 1);
    EXPECT_EQ(owner.got.back().wParam, 2);
}

TEST_F(ToolEditTest, NewLineAddsATextAndAsksForTheTextPage)
{
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(face))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // This test loads only DejaVu Sans. `freeFaces` frees it on every way out, including a failed
    // `ASSERT`.
    FtLib::FreeFt();
    ASSERT_TRUE(FtLib::AddFont(face, false, -1));
    struct FreeFaces {
        ~FreeFaces() { FtLib::FreeFt(); }
    } freeFaces;
    Add("A", 0, 0, 10, 10);
    Select({0});
    Open(ToolEdit::MenuKind::Text);
    EXPECT_EQ(tool->Menu()->GetItem(1)->Text(), "New Line");
    owner.got.clear();
    ExpectOneUndoStep(
        scene, [&] { ClickItem(*tool->Menu(), 1); },
        [&] {
            ASSERT_EQ(scene.objs.size(), 2u);
            auto* text = dynamic_cast<NdText*>(scene.objs[1].get());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, "New Text");
            // Only the new text is selected, and it becomes the active one. The last message asks
            // for page 11.
            EXPECT_TRUE(text->selected);
            EXPECT_FALSE(scene.objs[0]->selected);
            EXPECT_EQ(scene.activeText, text);
            ASSERT_GE(owner.got.size(), 2u);
            EXPECT_EQ(owner.got.back().msg, ui::WM_STYLE_DIALOG);
            EXPECT_EQ(owner.got.back().wParam, 11);
        });
    // With a text selected the first item only opens the text page; a font
    // chosen in the list is one undo step.
    auto line = std::make_unique<NdText>();
    // The text added by New Line has already been undone, so after this `Add` index 1 is this
    // line.
    line->text = "Line";  // texts without glyphs are not archived
    scene.Add(std::move(line));
    Select({1});
    Open(ToolEdit::MenuKind::Text);
    EXPECT_EQ(tool->Menu()->GetItem(1)->Text(), "Styles...");
    auto* fonts = dynamic_cast<ui::FontListItem*>(tool->Menu()->GetItem(ui::FontListItem::kNumber));
    ASSERT_NE(fonts, nullptr);
    ASSERT_FALSE(fonts->Names().empty());
    ExpectOneUndoStep(
        scene,
        [&] {
            const IRect list = fonts->ListRect();
            // A click in the middle of the first row sets the selected text's font to the first
            // name.
            Mouse(*fonts, QEvent::MouseButtonPress, list.left + 20, list.top + fonts->RowHeight() / 2);
            Mouse(*fonts, QEvent::MouseButtonRelease, list.left + 20, list.top + fonts->RowHeight() / 2);
            Deliver();
        },
        [&] {
            StyleValue font;
            ASSERT_EQ(scene.objs.size(), 2u);
            ASSERT_TRUE(scene.objs[1]->GetValue("text.font", font));
            EXPECT_EQ(std::get<std::string>(font), fonts->Names()[0]);
        });
    owner.got.clear();
    // With a text selected, item 1 only posts the page-11 request; the object count and the undo
    // list stay the same.
    const size_t steps = scene.undoes.size();
    ClickItem(*tool->Menu(), 1);
    EXPECT_EQ(scene.objs.size(), 2u);
    EXPECT_EQ(scene.undoes.size(), steps);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].msg, ui::WM_STYLE_DIALOG);
    EXPECT_EQ(owner.got[0].wParam, 11);
}

TEST_F(ToolEditTest, ColorsUndoGivesBackTheColoursOfTheOpening)
{
    NdShape* a = Add("A", 0, 0, 10, 10, {100, 100, 100});
    Select({0});
    Open(ToolEdit::MenuKind::Colors);
    DragSlider(*tool->Menu(), 1, 150);
    // Position 150 is 50 steps past rest, and each step adds 1.195 to the hue, so 100 + 59.75.
    EXPECT_FLOAT_EQ(a->grad.color.h, 100 + 1.195f * 50);
    scene.Undo();
    EXPECT_FLOAT_EQ(static_cast<NdShape&>(*scene.objs[0]).grad.color.h, 100.0f);
}

TEST_F(ToolEditTest, ButtonOpensAndClosesItsMenuAndOthersReplaceIt)
{
    Add("A", 0, 0, 10, 10);
    Select({0});
    Open(ToolEdit::MenuKind::Scale);
    EXPECT_TRUE(tool->Button(0).Pressed());  // shown pressed while its menu is open
    // It hangs below the button although the tool window is shorter than it:
    // menus stay inside the main window, not inside the tool window.
    const QPoint below = tool->Button(0).mapToGlobal(QPoint(0, tool->Button(0).height()));
    EXPECT_EQ(tool->Menu()->geometry().topLeft(), below);
    EXPECT_GT(tool->Menu()->height(), tool->height());
    // A second press on the open menu's own button closes it.
    Mouse(tool->Button(0), QEvent::MouseButtonPress, 5, 5);
    Deliver();
    EXPECT_EQ(tool->OpenMenu(), ToolEdit::MenuKind::None);
    Open(ToolEdit::MenuKind::Rotate);
    // Opening another menu replaces the one that was open.
    Open(ToolEdit::MenuKind::Compose);
    // The canvas pressed closes it.
    tool->PostMessage(ui::WM_CANVAS_PRESSED);
    Deliver();
    EXPECT_EQ(tool->OpenMenu(), ToolEdit::MenuKind::None);
}

TEST_F(ToolEditTest, NothingSelectedHidesTheButtonsAndShowsTheHint)
{
    // With nothing selected the buttons are hidden, so the grab below captures the hint alone.
    EXPECT_FALSE(tool->ButtonsShown());
    for (int n = 0; n < ToolEdit::kButtons; ++n)
        EXPECT_FALSE(tool->Button(n).isVisible());
    const QImage hint = tool->grab().toImage();
    tool->ShowButtons(true);
    for (int n = 0; n < ToolEdit::kButtons; ++n)
        EXPECT_TRUE(tool->Button(n).isVisible());
    // The buttons sit in two rows of three, 116 x 30 each, inside the frame.
    EXPECT_EQ(tool->Button(0).geometry(), QRect(10, 25, 116, 30));
    EXPECT_EQ(tool->Button(5).geometry(), QRect(242, 55, 116, 30));
    tool->ShowButtons(false);
    // The hint's separator line runs at y0 + 18 / 3 = 41 from x 20.
    const QColor line = hint.pixelColor(100, 41);
    const QColor plain = hint.pixelColor(100, 44);
    EXPECT_LT(line.value(), plain.value());
}

}  // namespace
