// The bar's controls, the captioned slider and the one-blit rule, driven by
// scripted input: notifications, state and painted pixels.
#include <QPixmap>
#include <memory>

#include "UiTestSupport.h"
#include "ui/controls/BarControls.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ComboList.h"
#include "ui/canvas/Ruler.h"
#include "ui/controls/SMenu.h"
#include "ui/controls/Slider2.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace {

class BarControlsTest : public UiTest {};

uint32_t Px(const SImage& img, int x, int y) { return img.Row(y)[x]; }
int Red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
int Green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
int Blue(uint32_t p) { return static_cast<int>(p & 255); }

SImage Painted(ui::BaseButton& b)
{
    SImage si;
    EXPECT_TRUE(si.Create(b.width(), b.height(), 0xFFFFFFFFu));
    b.Paint(si, b.width(), b.height());
    return si;
}

// A BarButton whose icon is given directly (the tests run without the
// interface image file).
class IconBar : public ui::BarButton {
public:
    void SetIcon(uint32_t colour) { ASSERT_TRUE(icon.Create(16, 16, colour)); }
};

TEST_F(BarControlsTest, BarButtonDrawsItsIconAndShowsPressedWhileItsMenuIsOpen)
{
    Recorder owner;
    owner.resize(600, 400);
    IconBar bar;
    bar.Create(&owner, QRect(10, 0, 90, 40), 1203);
    bar.SetIcon(0xFFFF0000u);
    const SImage plain = Painted(bar);
    // White base; the icon's square at (10, 12) .. (25, 27).
    EXPECT_EQ(Px(plain, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Px(plain, 10, 12), 0xFFFF0000u);
    EXPECT_EQ(Px(plain, 25, 27), 0xFFFF0000u);
    EXPECT_EQ(Px(plain, 9, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Px(plain, 26, 28), 0xFFFFFFFFu);

    ui::SMenu menu;
    menu.AddText(1, "New");
    ASSERT_TRUE(menu.Create(&owner, &bar, false));
    EXPECT_TRUE(bar.Pressed());
    const SImage pressed = Painted(bar);
    // The bottom edge takes the menu's highlight colour.
    EXPECT_EQ(Px(pressed, 3, 39), 0xFF86B4CAu);
    menu.Close();
    EXPECT_FALSE(bar.Pressed());
    EXPECT_EQ(Px(Painted(bar), 3, 39), 0xFFFFFFFFu);
}

TEST_F(BarControlsTest, SizeGripDragsAndPaintsItsDiagonalGradient)
{
    Recorder owner;
    ui::SizeGrip grip;
    grip.Create(&owner, QRect(0, 0, 17, 17), 1288);
    EXPECT_EQ(grip.cursor().shape(), Qt::SizeFDiagCursor);
    Mouse(grip, QEvent::MouseButtonPress, 8, 8);
    Mouse(grip, QEvent::MouseMove, 12, 14);
    Mouse(grip, QEvent::MouseButtonRelease, 12, 14);
    Deliver();
    std::vector<intptr_t> drags;
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_BTN_DRAG)
            drags.push_back(p.lParam);
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0], 0);
    EXPECT_EQ(drags[1], (6 << 16) | 4);
    EXPECT_EQ(owner.Count(ui::WM_BTN_RELEASE), 1);

    ui::SizeGrip idle;
    idle.resize(17, 17);
    const SImage si = Painted(idle);
    // Grey at the top-left corner, the bar's blue towards the bottom right
    // (under the dots), and dots in the lower-right triangle only.
    EXPECT_EQ(Px(si, 0, 0), 0xFFC8C8C8u);
    EXPECT_LT(Red(Px(si, 16, 12)), 120);
    EXPECT_EQ(Px(si, 14, 14), 0xFFF0F0F0u);
    EXPECT_NE(Px(si, 2, 2), 0xFFF0F0F0u);
    // Hovered: a lighter overlay.
    Mouse(grip, QEvent::MouseMove, 3, 3);
    const SImage hot = Painted(grip);
    EXPECT_GT(Red(Px(hot, 8, 4)), Red(Px(si, 8, 4)));
}

class ImgLinkTest : public BarControlsTest {
protected:
    Recorder bar;
    SImage background;
    SImage picture;
    int64_t now = 5000;
    std::unique_ptr<ui::ImgLinkButton> logo;

    void SetUp() override
    {
        BarControlsTest::SetUp();
        bar.resize(400, 40);
        // The bar's background: a horizontal ramp so that the offset shows.
        ASSERT_TRUE(background.Create(400, 40, 0));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 400; ++x)
                background.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x % 256) << 8;
        // A 20 x 20 picture, opaque blue on its left half, clear on the right.
        ASSERT_TRUE(picture.Create(20, 20, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x)
                picture.Row(y)[x] = 0xFF2040C0u;
        logo = std::make_unique<ui::ImgLinkButton>();
        logo->Create(&bar, QRect(100, 10, 20, 20), 1401);
        logo->SetBackground(&background);
        logo->clock = [this] { return now; };
        ASSERT_TRUE(logo->SetPicture(picture));
    }
};

TEST_F(ImgLinkTest, PicturePaintsOverTheBarBackgroundBehindIt)
{
    const SImage si = Painted(*logo);
    // The right half shows the bar at the button's offset (x 100 + 15).
    EXPECT_EQ(Px(si, 15, 5), 0xFF000000u | 115u << 8);
    EXPECT_EQ(Px(si, 3, 5), 0xFF2040C0u);
    // The first paint starts the 10 ms animation timer.
    EXPECT_TRUE(logo->HasTimer(ui::ImgLinkButton::kAnimTimer));
    // The hover copy is shifted (saturation 60, opacity 0.8): not the picture.
    EXPECT_NE(Px(logo->Shifted(), 3, 5), 0xFF2040C0u);
}

TEST_F(ImgLinkTest, HoverAnimatesFromTheFirstTickAndLeavingResetsTheClock)
{
    // Ticks while not hovered change nothing.
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    EXPECT_FALSE(logo->AnimationStarted());

    Mouse(*logo, QEvent::MouseMove, 5, 5);
    ASSERT_TRUE(logo->Hovered());
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    EXPECT_TRUE(logo->AnimationStarted());
    // At t = 0: saturation 120, opacity 1: the copy equals the picture.
    EXPECT_EQ(Px(logo->Shifted(), 3, 5), 0xFF2040C0u);
    const SImage atStart = Painted(*logo);
    EXPECT_EQ(Px(atStart, 3, 5), 0xFF2040C0u);

    // 157 ms later t = 1.57, sin t ~ 1: saturation 180, more colourful.
    now += 157;
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    const uint32_t vivid = Px(logo->Shifted(), 3, 5);
    EXPECT_GT(Blue(vivid) - Red(vivid), 0xC0 - 0x20);
    EXPECT_EQ(Px(Painted(*logo), 3, 5), vivid);

    // 314 ms after the start t = 3.14 and the pulse is back at the picture;
    // then leaving paints the plain picture and resets the clock.
    now += 157;
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    const uint32_t back = Px(logo->Shifted(), 3, 5);
    EXPECT_NEAR(Blue(back), 0xC0, 2);
    logo->OnMouseLeave();
    EXPECT_EQ(Px(Painted(*logo), 3, 5), 0xFF2040C0u);
    EXPECT_FALSE(logo->AnimationStarted());
}

TEST_F(ImgLinkTest, WideLogoPulsesInLightness)
{
    SImage wide;
    ASSERT_TRUE(wide.Create(145, 20, 0xFF808080u));
    ASSERT_TRUE(logo->SetPicture(wide));
    Mouse(*logo, QEvent::MouseMove, 5, 5);
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    // t = 0: lightness 100 of 120, darker than the picture.
    const int start = Red(Px(logo->Shifted(), 3, 5));
    EXPECT_LT(start, 0x80);
    now += 157;  // sin t ~ 1: lightness 80, darker still
    logo->OnTimer(ui::ImgLinkButton::kAnimTimer);
    EXPECT_LT(Red(Px(logo->Shifted(), 3, 5)), start);
}

TEST_F(ImgLinkTest, ClickPostsAndAMissingBackgroundIsReported)
{
    Mouse(*logo, QEvent::MouseButtonPress, 5, 5);
    Mouse(*logo, QEvent::MouseButtonRelease, 5, 5);
    Deliver();
    EXPECT_EQ(bar.Count(ui::WM_BTN_CLICK), 1);
    EXPECT_EQ(bar.got.back().wParam, 1401);

    logo->SetBackground(nullptr);
    (void)Painted(*logo);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("bgi!=NULL"), std::string::npos);
    reports.clear();
}

// --- Slider2 ---------------------------------------------------------------------

struct SliderCase {
    const char* name;
    int minimum, maximum, step, width;
    int position, thumb;       // position -> thumb left g
    int pointer, positionAt;   // pointer x -> position
};

class Slider2Geometry : public ::testing::TestWithParam<SliderCase> {};

TEST_P(Slider2Geometry, ThumbAndPointerFollowTheIntegerFormulas)
{
    TestApp();
    const SliderCase& c = GetParam();
    ui::Slider2 s;
    s.SetRange(c.minimum, c.maximum, c.step);
    s.SetPos(c.position);
    EXPECT_EQ(s.ThumbLeft(c.width), c.thumb);
    EXPECT_EQ(s.PosAt(c.pointer, c.width), c.positionAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, Slider2Geometry,
                         ::testing::Values(
                             // g = (W - 11) * pos * step / (max - min)
                             SliderCase{"percent", 0, 100, 1, 211, 50, 100, 105, 49},
                             SliderCase{"left_clamp", 0, 100, 1, 211, 0, 0, -20, 0},
                             SliderCase{"right_clamp", 0, 100, 1, 211, 100, 200, 400, 100},
                             SliderCase{"hue", -50, 50, 1, 111, 75, 75, 80, 74},
                             // pos = (x - 5) * (max - min) / ((W - 10) * step), truncated
                             SliderCase{"step5", 0, 100, 5, 110, 10, 49, 57, 10},
                             SliderCase{"truncates", 0, 7, 1, 110, 3, 42, 60, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarControlsTest, Slider2DragReportsEachMoveAndKeysMoveWithoutReporting)
{
    Recorder form;
    ui::Slider2 s;
    s.Create(&form, QRect(0, 0, 211, 30), 1332);
    s.SetRange(0, 100);
    s.SetLabel("Opacity Stop: %d%%");
    EXPECT_EQ(s.Caption(), "Opacity Stop: 0%");
    Mouse(s, QEvent::MouseButtonPress, 50, 20);
    EXPECT_TRUE(s.HasCapture());
    EXPECT_EQ(s.Pos(), 0);  // a press alone moves nothing
    Mouse(s, QEvent::MouseMove, 106, 20);  // 101 * 100 / 201
    EXPECT_EQ(s.Pos(), 50);
    Mouse(s, QEvent::MouseMove, 500, 20);
    EXPECT_EQ(s.Pos(), 100);
    Mouse(s, QEvent::MouseButtonRelease, 500, 20);
    EXPECT_FALSE(s.HasCapture());
    Mouse(s, QEvent::MouseMove, 30, 20);  // no capture: no change
    EXPECT_EQ(s.Pos(), 100);
    Deliver();
    std::vector<int> msgs;
    for (const Posted& p : form.got) {
        msgs.push_back(p.msg);
        EXPECT_EQ(p.wParam, 1332);
    }
    EXPECT_EQ(msgs, (std::vector<int>{ui::WM_COMMAND, ui::WM_BTN_CLICK, ui::WM_COMMAND, ui::WM_BTN_CLICK}));
    EXPECT_EQ(s.Caption(), "Opacity Stop: 100%");

    // Keys: arrows by one step within the range; digits typed within two
    // seconds of each other make one number, used when it lies in the range.
    form.got.clear();
    int64_t now = 0;
    s.clock = [&now] { return now; };
    s.OnKeyDown(Qt::Key_Right, {});
    EXPECT_EQ(s.Pos(), 100);
    s.OnKeyDown(Qt::Key_Left, {});
    EXPECT_EQ(s.Pos(), 99);
    s.OnKeyDown(Qt::Key_2, {});
    EXPECT_EQ(s.Value(), 2);
    now += 1500;
    s.OnKeyDown(Qt::Key_5, {});
    EXPECT_EQ(s.Value(), 25);
    now += 1500;
    s.OnKeyDown(Qt::Key_0, {});  // 250 is out of range: kept at 25
    EXPECT_EQ(s.Value(), 25);
    now += 2500;
    s.OnKeyDown(Qt::Key_7, {});  // too late to extend: a new number
    EXPECT_EQ(s.Value(), 7);
    for (int i = 0; i < 15; ++i)  // 79 fits; the longer numbers never do, nor overflow
        s.OnKeyDown(Qt::Key_9, {});
    EXPECT_EQ(s.Value(), 79);
    Deliver();
    EXPECT_TRUE(form.got.empty());
}

TEST_F(BarControlsTest, Slider2PaintsTrackThumbAndDisabledLook)
{
    ui::Slider2 s;
    s.resize(111, 30);
    s.SetRange(-50, 50);
    s.SetValue(0);
    EXPECT_EQ(s.Pos(), 50);
    SImage si;
    ASSERT_TRUE(si.Create(111, 30, 0));
    s.Paint(si, 111, 30);
    const uint32_t face = s.palette().color(QPalette::Button).rgba();
    const uint32_t ink = s.palette().color(QPalette::ButtonText).rgba();
    const int g = s.ThumbLeft(111);
    EXPECT_EQ(g, 50);
    // The track's bottom line, its two ends, the thumb's tip and base.
    EXPECT_EQ(Px(si, 30, 23), ink);
    EXPECT_EQ(Px(si, 5, 20), ink);
    EXPECT_EQ(Px(si, 105, 21), ink);
    EXPECT_EQ(Px(si, g + 4, 23), ink);
    EXPECT_EQ(Px(si, g + 2, 29), ink);
    EXPECT_EQ(Px(si, 30, 26), face);
    // Disabled: a dotted track, so some of its pixels show the face.
    s.setEnabled(false);
    s.Paint(si, 111, 30);
    int gaps = 0;
    for (int x = 10; x < 100; ++x)
        gaps += Px(si, x, 23) == face;
    EXPECT_GT(gaps, 20);
}

// --- one image, one blit -------------------------------------------------------------

// Grabbing a control runs its real paint: exactly one blit, and the window
// shows exactly the image the control drew.
void ExpectOneBlit(QWidget& w, const std::function<void(SImage&)>& draw, const char* what)
{
    const int64_t before = ui::Window::BlitCount();
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(ui::Window::BlitCount() - before, 1) << what;
    SImage si;
    ASSERT_TRUE(si.Create(w.width(), w.height(), 0xFFFFFFFFu));
    draw(si);
    int differ = 0;
    for (int y = 0; y < si.h; ++y)
        for (int x = 0; x < si.w; ++x)
            differ += reinterpret_cast<const uint32_t*>(shown.constScanLine(y))[x] != Px(si, x, y);
    EXPECT_EQ(differ, 0) << what;
}

TEST_F(BarControlsTest, EveryControlPaintsOneImageInOneBlit)
{
    Recorder parent;
    SImage bg;
    ASSERT_TRUE(bg.Create(400, 40, 0xFF406080u));
    SImage pic;
    ASSERT_TRUE(pic.Create(20, 20, 0xFF2040C0u));

    std::vector<std::pair<const char*, ui::BaseButton*>> buttons;
    auto* arr = new ui::ArrBtn(&parent);
    arr->Create(&parent, QRect(0, 0, 17, 17), 1, 1);
    auto* scale = new ui::ScaleButton(&parent);
    scale->Create(&parent, QRect(0, 0, 30, 20), 2, 1);
    auto* dlg = new ui::DlgButton(&parent);
    dlg->Create(&parent, QRect(0, 0, 80, 24), 3);
    auto* barBtn = new ui::BarButton(&parent);
    barBtn->Create(&parent, QRect(0, 0, 80, 40), 4);
    auto* grip = new ui::SizeGrip(&parent);
    grip->Create(&parent, QRect(0, 0, 17, 17), 5);
    auto* logo = new ui::ImgLinkButton(&parent);
    logo->Create(&parent, QRect(10, 10, 20, 20), 6);
    logo->SetBackground(&bg);
    ASSERT_TRUE(logo->SetPicture(pic));
    auto* edit = new ui::ComboEdit(&parent);
    edit->Create(&parent, QRect(0, 0, 80, 20), 7);
    auto* slider = new ui::ScrollSlider(&parent);
    slider->Create(&parent, QRect(0, 0, 100, 17), 8);
    auto* item = new ui::MenuButton(ui::MenuButton::kSeparator, -1, "", 0);
    item->Create(&parent, QRect(0, 0, 100, 10), 9, ui::MenuButton::kSeparator);
    buttons = {{"ArrBtn", arr},       {"ScaleButton", scale}, {"DlgButton", dlg},
               {"BarButton", barBtn}, {"SizeGrip", grip},     {"ImgLinkButton", logo},
               {"ComboEdit", edit},   {"ScrollSlider", slider}, {"MenuButton", item}};
    for (auto& [name, b] : buttons)
        ExpectOneBlit(*b, [b = b](SImage& si) { b->Paint(si, b->width(), b->height()); }, name);

    ui::Slider2 s2;
    s2.resize(120, 30);
    s2.SetLabel("Size %d");
    ExpectOneBlit(s2, [&s2](SImage& si) { s2.Paint(si, s2.width(), s2.height()); }, "Slider2");

    ui::Ruler ruler(0);
    ruler.resize(200, ui::Ruler::kThickness);
    ruler.Set(1.0f, 100);
    ExpectOneBlit(ruler, [&ruler](SImage& si) { ruler.Draw(si, 200); }, "Ruler");
}

}  // namespace
