// The canvas driven by scripted mouse input: click cycling, Ctrl+click, the
// rubber band, dragging, a click that must not move anything; scroll ranges
// and the backdrop.
#include <memory>

#include "UiTestSupport.h"
#include "../scene/SceneFixture.h"
#include "scene/NdScene.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace {

class CanvasTest : public UiTest {
protected:
    NdScene scene;
    Recorder owner;
    std::unique_ptr<ui::ViewScroll> hscr, vscr;
    std::unique_ptr<ui::Ruler> hrul, vrul;
    std::unique_ptr<ui::MainView> view;

    void SetUp() override
    {
        UiTest::SetUp();
        hscr = std::make_unique<ui::ViewScroll>(0, &owner);
        vscr = std::make_unique<ui::ViewScroll>(1, &owner);
        hrul = std::make_unique<ui::Ruler>(0, &owner);
        vrul = std::make_unique<ui::Ruler>(1, &owner);
        view = std::make_unique<ui::MainView>(scene);
        view->Create(&owner, QRect(0, 0, 400, 300));
        view->SetBars(hscr.get(), vscr.get(), hrul.get(), vrul.get());
        view->SetNotifyTarget(&owner);
    }
    void TearDown() override
    {
        view.reset();
        UiTest::TearDown();
    }
    NdShape* AddRect(double l, double t, double r, double b)
    {
        return static_cast<NdShape*>(scene.Add(RectShape(l, t, r, b)));
    }
    // Lays the frame out once so that the origin is known: (200, 150).
    void Layout() { ASSERT_TRUE(view->DrawToBuf(400, 300)); }
    void Click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(*view, QEvent::MouseButtonPress, x, y, mods);
        Mouse(*view, QEvent::MouseButtonRelease, x, y, mods);
    }
};

TEST_F(CanvasTest, ClicksCycleThroughAStackAndCtrlAdds)
{
    NdShape* bottom = AddRect(-50, -50, 50, 50);
    NdShape* middle = AddRect(-40, -40, 40, 40);
    NdShape* top = AddRect(-30, -30, 30, 30);
    NdShape* aside = AddRect(100, 0, 150, 50);
    Layout();
    EXPECT_EQ(view->Origin(), (IPoint{200, 150}));
    const NdShape* expected[] = {top, middle, bottom, top};
    for (const NdShape* want : expected) {
        Click(200, 150);
        EXPECT_TRUE(want->selected);
        EXPECT_EQ(scene.IsSelectedOfType(ND_SHAPE), 1);
    }
    // Ctrl+click on an unselected object adds it; a plain click on empty canvas clears.
    Click(325, 175, Qt::ControlModifier);
    EXPECT_TRUE(aside->selected);
    EXPECT_TRUE(top->selected);
    Click(10, 10);
    EXPECT_FALSE(scene.selected);
    Deliver();
    EXPECT_EQ(owner.Count(ui::WM_CANVAS_PRESSED), 6);
    EXPECT_EQ(owner.Count(ui::WM_SELECTION_CHANGED), 6);
}

TEST_F(CanvasTest, PressAndReleaseWithoutMovementMovesNothing)
{
    NdShape* shape = AddRect(-30, -30, 30, 30);
    Layout();
    Click(200, 150);
    ASSERT_TRUE(shape->selected);
    const IRect before = shape->GetBounds(true);
    Click(200, 150);
    Layout();
    EXPECT_EQ(shape->GetBounds(true), before);
    EXPECT_FALSE(scene.CanUndo());
}

TEST_F(CanvasTest, DragMovesTheSelectionAsOneUndoStep)
{
    NdShape* shape = AddRect(-30, -30, 30, 30);
    Layout();
    Mouse(*view, QEvent::MouseButtonPress, 200, 150);
    Mouse(*view, QEvent::MouseMove, 210, 155);
    EXPECT_EQ(view->DragMode(), 1);
    Mouse(*view, QEvent::MouseMove, 220, 170);
    Mouse(*view, QEvent::MouseButtonRelease, 220, 170);
    Layout();
    EXPECT_EQ(view->DragMode(), -1);
    const IRect b = shape->GetBounds(false);
    EXPECT_NEAR(b.left, -10, 1);
    EXPECT_NEAR(b.top, -10, 1);
    EXPECT_TRUE(scene.CanUndo());
}

TEST_F(CanvasTest, RubberBandSelectsWhatItTouches)
{
    NdShape* a = AddRect(-100, -50, -60, -10);
    NdShape* b = AddRect(-20, -20, 20, 20);
    NdShape* c = AddRect(60, 30, 100, 70);
    Layout();
    // From empty canvas at the top left to inside b: a and b, not c.
    Mouse(*view, QEvent::MouseButtonPress, 20, 20);
    Mouse(*view, QEvent::MouseMove, 30, 30);
    EXPECT_EQ(view->DragMode(), 2);
    Mouse(*view, QEvent::MouseMove, 205, 155);
    Layout();  // draws the band
    Mouse(*view, QEvent::MouseButtonRelease, 205, 155);
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(c->selected);
}

TEST_F(CanvasTest, SmallSceneHasEmptyScrollRangesAndAPageBackdrop)
{
    AddRect(-30, -30, 30, 30);
    Layout();
    EXPECT_EQ(hscr->Min(), 0);
    EXPECT_EQ(hscr->Max(), 0);
    EXPECT_FALSE(hscr->PartsEnabled());
    EXPECT_FALSE(vscr->PartsEnabled());
    // Page: max(400/20 + 2*w, 400) wide, centred on the origin.
    const IRect page = view->PageRect();
    EXPECT_EQ(page.Width(), 400);
    EXPECT_EQ(page.Height(), 300);
    // Outside the page the surround; at the page's edge the white first glow step.
    const SImage& f = view->Frame();
    ASSERT_TRUE(f.IsValid());
    EXPECT_EQ(f.Row(150)[200] >> 24, 255u);
}

TEST_F(CanvasTest, LargeSceneScrollsAndTheRangeKeepsThePosition)
{
    AddRect(-1000, -50, 1000, 50);
    Layout();
    // The range lets either end of the document reach the canvas's edge.
    const IRect e = scene.DocumentRect(1.0f);
    EXPECT_LE(e.right, 1002);
    EXPECT_EQ(hscr->Min(), 200 - e.right);
    EXPECT_EQ(hscr->Max(), -e.left - 200);
    EXPECT_TRUE(hscr->PartsEnabled());
    hscr->SetPos(300);
    Layout();
    EXPECT_EQ(view->Origin().x, 500);
    // A range that would exclude the position widens instead.
    hscr->SetRange(-10, 10, 100);
    EXPECT_EQ(hscr->Max(), 300);
}

TEST_F(CanvasTest, DoubleClickAsksForTheStylePage)
{
    AddRect(-30, -30, 30, 30);
    Layout();
    Mouse(*view, QEvent::MouseButtonDblClick, 10, 10);
    Click(200, 150);
    Mouse(*view, QEvent::MouseButtonDblClick, 200, 150);
    Deliver();
    std::vector<intptr_t> pages;
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_STYLE_DIALOG)
            pages.push_back(p.wParam);
    EXPECT_EQ(pages, (std::vector<intptr_t>{1, 2}));
}

}  // namespace
