// The tool-window frame: placement rules, the first rectangles over the main
// window, dragging by the title and sizing by the borders, at interface
// scales 1 and 1.5.
#include <memory>

#include "ToolTestSupport.h"
#include "ui/main/WindowMessages.h"
#include "ui/tools/ToolEdit.h"
#include "ui/tools/ToolObjects.h"
#include "ui/tools/ToolWindows.h"

namespace {

using ui::Placement;

class ToolFrameTest : public ToolTest {
protected:
    ShapeLib lib;
    NdScene scene;
    Recorder owner;

    // A drag notification as the title or a border posts it.
    static void Drag(ui::BaseToolWnd& w, int id, int dx, int dy)
    {
        // dy goes in the high 16 bits and dx in the low 16, masked so a negative dx cannot spill
        // into dy's half. For dx 15 and dy -7 this packs 0xFFF9000F, and the move to (115, 93)
        // below shows the window reads both halves back as signed.
        const auto packed = static_cast<intptr_t>((static_cast<uint32_t>(dy) << 16) | (static_cast<uint32_t>(dx) & 0xFFFFu));
        w.SendMessage(ui::WM_BTN_DRAG, id, packed);
    }
};

TEST_F(ToolFrameTest, RulesCountFromTheEdgesAndContentSitsInsideTheFrame)
{
    struct Case {
        float scale;
        Placement rule;
        QRect expected;
    };
    // Each rule is left, top, right, bottom. A negative value counts back from the far edge, so -1
    // is the edge itself and -11 is 10 short of it. Frame parts are placed on the whole 255 x 600
    // window. Content is placed in the area inside the title and the 10-pixel margins: 235 x 565
    // at scale 1, so {0, 25, -21, -1} gives x 10, y 25 + 25, width 235 - 20 and height 565 - 25.
    // The rule numbers are not scaled; the title is.
    const Case cases[] = {
        // The frame's own parts (title 25 high at scale 1, 37 at 1.5).
        {1.0f, {0, 0, -1, 25, nullptr, true}, QRect(0, 0, 255, 25)},
        {1.0f, {0, 25, 10, -11, nullptr, true}, QRect(0, 25, 10, 565)},
        {1.0f, {-11, 25, -1, -11, nullptr, true}, QRect(245, 25, 10, 565)},
        {1.0f, {0, -11, -1, -1, nullptr, true}, QRect(0, 590, 255, 10)},
        // Content: below the title, 10 off the sides and the bottom.
        {1.0f, {0, 0, -1, 25, nullptr, false}, QRect(10, 25, 235, 25)},
        {1.0f, {0, 25, -21, -1, nullptr, false}, QRect(10, 50, 215, 540)},
        {1.0f, {-21, 25, -1, -1, nullptr, false}, QRect(225, 50, 20, 540)},
        {1.5f, {0, 0, -1, 35, nullptr, false}, QRect(10, 37, 235, 35)},
        {1.5f, {0, 35, -21, -1, nullptr, false}, QRect(10, 72, 215, 518)},
    };
    for (const Case& c : cases) {
        ScaleGuard scale(c.scale);
        // The streamed scale and rule identify the failing row, since all rows share one EXPECT.
        EXPECT_EQ(ui::PlaceRule(c.rule, 255, 600), c.expected)
            << c.scale << ": " << c.rule.left << "," << c.rule.top << "," << c.rule.right << "," << c.rule.bottom;
    }
}

TEST_F(ToolFrameTest, FirstRectanglesFollowTheMainWindowAndStayOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect client(0, 0, 1920, 1040);
    // At scale 1 the objects window is inset 25 from the left, the styles window ends 25 from the
    // right (1639 + 256 = 1895), and the edit window is centred: (1920 - 368) / 2 = 776. Both side
    // windows end at 1010, 30 above the client's bottom.
    const ui::ToolRects one = ui::InitialToolRects(client, screen, 1.0f);
    EXPECT_EQ(one.objects, QRect(25, 65, 255, 945));
    EXPECT_EQ(one.styles, QRect(1639, 65, 256, 945));
    EXPECT_EQ(one.edit, QRect(776, 20, 368, 95));
    // At 1.5 the side windows start lower but still end at 1010, and the edit window is still
    // centred: (1920 - 542) / 2 = 689.
    const ui::ToolRects big = ui::InitialToolRects(client, screen, 1.5f);
    EXPECT_EQ(big.objects, QRect(25, 85, 360, 925));
    EXPECT_EQ(big.styles, QRect(1511, 85, 384, 925));
    EXPECT_EQ(big.edit, QRect(689, 30, 542, 137));
    // A main window larger than a small screen: every window moves onto it,
    // cut to its height when taller.
    const ui::ToolRects kept = ui::InitialToolRects(client, QRect(0, 0, 800, 600), 1.0f);
    // The styles window ends at the screen's right edge (800 - 256 = 544) and is cut to the
    // screen's 600 height.
    EXPECT_EQ(kept.styles, QRect(544, 0, 256, 600));
    EXPECT_EQ(kept.edit, QRect(432, 20, 368, 95));
}

TEST_F(ToolFrameTest, TitleDragsAndBordersSizeWithinTheLimits)
{
    for (float s : {1.0f, 1.5f}) {
        SCOPED_TRACE(s);
        ScaleGuard scale(s);
        // The library is rebuilt in each pass before a fresh window is created on it.
        MakeShapeLibrary(lib, {3, 100});
        ui::ToolObjects objects(lib);
        ASSERT_TRUE(objects.Create(&owner, QRect(100, 100, 300, 600)));
        const int title = ui::ToolTitleHeight();
        EXPECT_EQ(objects.Title().geometry(), QRect(0, 0, 300, title));
        EXPECT_EQ(objects.Border(2).cursor().shape(), Qt::SizeHorCursor);
        EXPECT_EQ(objects.Border(3).cursor().shape(), Qt::SizeVerCursor);

        // Title drag moves the window: (100, 100) + (15, -7).
        Drag(objects, ui::IDC_TITLE_CTRL, 15, -7);
        EXPECT_EQ(objects.pos(), QPoint(115, 93));
        Drag(objects, ui::IDC_BORDER_CTRL3, 0, 50);
        Drag(objects, ui::IDC_BORDER_CTRL2, -20, 0);
        // The bottom border added 50 to 600 and the side border took 20 from 300.
        EXPECT_EQ(objects.size(), QSize(280, 650));
        // Children follow their rules.
        for (const Placement& p : objects.Placements())
            EXPECT_EQ(p.control->geometry(), ui::PlaceRule(p, 280, 650));
        // The grid stops 10 above the frame's bottom, the content margin.
        EXPECT_EQ(objects.Grid().geometry().bottom() + 1, 640);
        // The limits: 4000 x 3000 at most; nothing so small that a control vanishes.
        for (int i = 0; i < 3; ++i) {
            // 30000 still fits the signed 16-bit half of the drag value. The drags are repeated so
            // the cap is seen to hold once reached.
            Drag(objects, ui::IDC_BORDER_CTRL2, 30000, 0);
            Drag(objects, ui::IDC_BORDER_CTRL3, 0, 30000);
        }
        EXPECT_EQ(objects.size(), QSize(4000, 3000));
        // A drag that would leave 10 pixels is refused whole, not clamped, so the width stays
        // 4000; the next drag to 300 is accepted.
        Drag(objects, ui::IDC_BORDER_CTRL2, -3990, 0);
        EXPECT_EQ(objects.width(), 4000);
        Drag(objects, ui::IDC_BORDER_CTRL2, -3700, 0);
        EXPECT_EQ(objects.width(), 300);
    }
}

TEST_F(ToolFrameTest, EditToolDoesNotSize)
{
    ui::ToolEdit edit(scene);
    ASSERT_TRUE(edit.Create(&owner, QRect(10, 10, 368, 95)));
    EXPECT_EQ(edit.Border(2).cursor().shape(), Qt::ArrowCursor);
    // This window keeps its size under border drags but still moves by its title: (10, 10) + (-5,
    // 5).
    Drag(edit, ui::IDC_BORDER_CTRL2, 40, 0);
    Drag(edit, ui::IDC_BORDER_CTRL3, 0, 40);
    EXPECT_EQ(edit.size(), QSize(368, 95));
    Drag(edit, ui::IDC_TITLE_CTRL, -5, 5);
    EXPECT_EQ(edit.pos(), QPoint(5, 15));
}

TEST_F(ToolFrameTest, CloseRequestLeavesTheWindowOpen)
{
    ui::ToolEdit edit(scene);
    ASSERT_TRUE(edit.Create(&owner, QRect(10, 10, 368, 95)));
    // close() returning false means the request is refused, and the window stays shown.
    EXPECT_FALSE(edit.close());
    EXPECT_TRUE(edit.isVisible());
}

}  // namespace
