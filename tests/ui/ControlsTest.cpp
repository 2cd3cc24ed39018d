// Custom controls driven by scripted input: notifications, auto-repeat,
// capture drags, scroll bar arrows and slider, popup menu sizes and clicks.
#include <memory>

#include "UiTestSupport.h"
#include "ui/controls/BaseButton.h"
#include "ui/main/Editor.h"
#include "ui/controls/SMenu.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace {

// Adds nothing to UiTest; the named fixture lets these tests share its set-up and tear-down.
class ControlsTest : public UiTest {};

// Press and release at (3, 3) with no move between them, so the control sees a plain click near
// its top left corner.
void Click(QWidget& w)
{
    Mouse(w, QEvent::MouseButtonPress, 3, 3);
    Mouse(w, QEvent::MouseButtonRelease, 3, 3);
}

TEST_F(ControlsTest, PressMoveReleaseNotifyTheParent)
{
    Recorder parent;
    auto* btn = new ui::ArrBtn();
    btn->Create(&parent, QRect(0, 0, 20, 20), 77, 1);
    Mouse(*btn, QEvent::MouseButtonPress, 5, 5);
    Mouse(*btn, QEvent::MouseMove, 8, 3);
    Mouse(*btn, QEvent::MouseButtonRelease, 8, 3);
    Deliver();
    std::vector<int> msgs;
    for (const Posted& p : parent.got) {
        msgs.push_back(p.msg);
        EXPECT_EQ(p.wParam, 77);
    }
    // Capture start (1027 with 0), click, pointer over, the drag by (3, -2), release.
    EXPECT_EQ(msgs, (std::vector<int>{ui::WM_BTN_DRAG, ui::WM_BTN_CLICK, ui::WM_BTN_OVER, ui::WM_BTN_DRAG,
                                      ui::WM_BTN_RELEASE}));
    EXPECT_EQ(parent.got[0].lParam, 0);
    // The drag is packed with dy in the high 16 bits and dx in the low ones: the press at (5, 5)
    // and the move to (8, 3) give (3, -2), and -2 as a 16-bit value is 0xFFFE, so the word is
    // 0xFFFE0003.
    EXPECT_EQ(parent.got[3].lParam, static_cast<intptr_t>((0xFFFEu << 16) | 3u));
}

TEST_F(ControlsTest, AutoRepeatStartsAfterASecondAndStopsAtRelease)
{
    Recorder parent;
    auto* btn = new ui::ArrBtn();
    btn->Create(&parent, QRect(0, 0, 20, 20), 5, 2);
    btn->SetAutoRepeat(true);
    Mouse(*btn, QEvent::MouseButtonPress, 5, 5);
    // Turning auto-repeat on makes the press start the repeat timer; the test calls OnTimer
    // itself, so no real time has to pass.
    ASSERT_TRUE(btn->HasTimer(ui::BaseButton::kRepeatTimer));
    // 30 ticks of 100 ms: the press, then ticks 11..30.
    for (int i = 0; i < 30; ++i)
        btn->OnTimer(ui::BaseButton::kRepeatTimer);
    Deliver();
    EXPECT_EQ(parent.Count(ui::WM_BTN_CLICK), 1 + 20);
    Mouse(*btn, QEvent::MouseButtonRelease, 5, 5);
    // The release has to stop the timer, or later ticks would go on posting clicks.
    EXPECT_FALSE(btn->HasTimer(ui::BaseButton::kRepeatTimer));
    // Past 100 ticks the repeat ends on its own.
    Mouse(*btn, QEvent::MouseButtonPress, 5, 5);
    for (int i = 0; i < 101; ++i)
        btn->OnTimer(ui::BaseButton::kRepeatTimer);
    EXPECT_FALSE(btn->HasTimer(ui::BaseButton::kRepeatTimer));
    Deliver();
    // The first press left 21 clicks; the second press adds its own click and 89 repeats before
    // the timer stops itself, 21 + 1 + 89 = 111.
    EXPECT_EQ(parent.Count(ui::WM_BTN_CLICK), 21 + 1 + 89);
}

TEST_F(ControlsTest, DisabledButtonIgnoresInput)
{
    Recorder parent;
    auto* btn = new ui::ArrBtn();
    btn->Create(&parent, QRect(0, 0, 20, 20), 5, 3);
    btn->Enable(false);
    Mouse(*btn, QEvent::MouseButtonPress, 5, 5);
    Deliver();
    // A disabled button posts nothing at all, not even the capture start that an enabled press
    // sends first.
    EXPECT_TRUE(parent.got.empty());
}

TEST_F(ControlsTest, ScrollArrowsStepAndClamp)
{
    Recorder target;
    ui::ViewScroll bar(0);
    bar.resize(300, 17);
    bar.SetTarget(&target);
    bar.SetRange(-150, 250, 100);
    EXPECT_TRUE(bar.PartsEnabled());
    auto* first = bar.findChildren<ui::ArrBtn*>()[0];
    Click(*first);
    Click(*first);
    Click(*first);
    Deliver();
    // The position ends at 250, the upper end passed to SetRange, and is not carried past it,
    // while each of the three clicks still posts one WM_SCROLL_CHANGED.
    EXPECT_EQ(bar.Pos(), 250);
    EXPECT_EQ(target.Count(ui::WM_SCROLL_CHANGED), 3);
}

TEST_F(ControlsTest, MenuIsAtLeast100WideAndClicksCloseOnlyEnabledTextItems)
{
    Recorder owner;
    owner.resize(800, 600);
    ui::SMenu menu;
    menu.AddText(1, "A");
    menu.AddText(2, "B", {}, 3);
    menu.Separator();
    menu.AddSlider(5, "Size");
    // With the slider item the content is at least 270 wide, well above the 100 minimum checked on
    // the created menu.
    EXPECT_GE(menu.ContentSize().width(), 270);
    ASSERT_TRUE(menu.Create(&owner, QPoint(10, 10)));
    EXPECT_GE(menu.width(), 100);
    EXPECT_GE(menu.height(), 100);
    // A disabled item notifies but the menu stays; an enabled text item closes it.
    Click(*menu.ItemAt(1));
    Deliver();
    EXPECT_TRUE(menu.IsOpen());
    // ItemAt(4) keeps the menu open as well and adds no WM_MENU_ITEM, since the list ends up
    // holding only 2 and 1.
    Click(*menu.ItemAt(4));
    Deliver();
    EXPECT_TRUE(menu.IsOpen());
    Click(*menu.ItemAt(0));
    Deliver();
    EXPECT_FALSE(menu.IsOpen());
    std::vector<intptr_t> items;
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_MENU_ITEM)
            items.push_back(p.wParam);
    EXPECT_EQ(items, (std::vector<intptr_t>{2, 1}));
    EXPECT_EQ(owner.Count(ui::WM_MENU_CLOSED), 1);
    EXPECT_GE(owner.Count(ui::WM_MENU_SLIDER), 1);
}

TEST_F(ControlsTest, DuplicateMenuNumberIsRefused)
{
    ui::SMenu menu;
    menu.AddText(1, "A");
    menu.AddText(1, "again");
    // The second AddText with number 1 is refused: one item remains and a single report carries
    // the failed check's text, which is cleared once checked.
    EXPECT_EQ(menu.ItemCount(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("GetItem(id)==NULL"), std::string::npos);
    reports.clear();
}

TEST(StartupTest, SystemInformationAndScale)
{
    EXPECT_EQ(ui::SystemInfoText({1920, 1080, 96, 24, ui::kLinuxOsCode}), "w1920h1080s96d24os100");
    EXPECT_FLOAT_EQ(ui::InterfaceScale(96), 1.0f);
    // 96 and 100 dpi both give 1.0, so the scale does not drop below 1; 120 and 144 give dpi /
    // 100.
    EXPECT_FLOAT_EQ(ui::InterfaceScale(100), 1.0f);
    EXPECT_FLOAT_EQ(ui::InterfaceScale(120), 1.2f);
    EXPECT_FLOAT_EQ(ui::InterfaceScale(144), 1.44f);
    // 527 x 296 mm is a 23.8-inch screen: 24.
    EXPECT_EQ(ui::DiagonalInches(527, 296), 24);
    EXPECT_EQ(ui::DiagonalInches(0, 0), 0);
}

}  // namespace

#include "ui/controls/ComboList.h"

namespace {

TEST_F(ControlsTest, ComboListWrapsBothWays)
{
    Recorder parent;
    ui::ComboList combo;
    combo.Create(&parent, QRect(0, 0, 200, 20));
    combo.SetItems({"Basic", "Arrows", "Badges"});
    combo.SetCurrent(2);
    auto buttons = combo.findChildren<ui::ArrBtn*>();
    ASSERT_EQ(buttons.size(), 2);
    Click(*buttons[1]);  // right arrow at the last item: the first
    Deliver();
    EXPECT_EQ(combo.Current(), 0);
    Click(*buttons[0]);  // left arrow at the first: the last
    Deliver();
    EXPECT_EQ(combo.Current(), 2);
    std::vector<intptr_t> indices;
    for (const Posted& p : parent.got)
        if (p.msg == ui::WM_SELECTOR_CHANGED)
            indices.push_back(p.lParam);
    // Each arrow click posts WM_SELECTOR_CHANGED with the new index in lParam; SetCurrent(2) posts
    // none, as only 0 and 2 are listed.
    EXPECT_EQ(indices, (std::vector<intptr_t>{0, 2}));
}

}  // namespace
