/*
 * Builds the frameless tool windows: a title bar control and three border strips (left, right,
 * bottom). Each is placed by a rule whose coordinates count from either edge, and the rules are
 * kept so that OnSize can re-place the controls at each new size. These controls report drags as
 * WM_BTN_DRAG messages carrying the movement. Dragging the title moves the window; the right or
 * bottom strip resizes it when bsz allows that direction. Sizes that would leave a control empty
 * are refused.
 */
#include "ui/tools/BaseToolWnd.h"

#include <QCloseEvent>
#include <QCursor>
#include <algorithm>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;

// One coordinate of a rule: negative values count back from the far edge.
int Resolve(int v, int size) { return v < 0 ? v + size + 1 : v; }

// The movement packed into a 1027 notification.
QPoint Unpack(intptr_t lParam)
{
    // x is the low 16 bits and y the high 16, each read as signed: lParam 0xFFFF0003 gives (3,
    // -1).
    const auto bits = static_cast<uint32_t>(lParam);
    return {static_cast<int16_t>(bits & 0xFFFFu), static_cast<int16_t>((bits >> 16) & 0xFFFFu)};
}

}  // namespace

// Truncates: 25 at scale 1.5 gives 37.
int ToolScaled(float v) { return static_cast<int>(v * UiText::interfaceScale); }

int ToolTitleHeight() { return ToolScaled(25); }

QRect PlaceRule(const Placement& rule, int w, int h)
{
    int l = rule.left, t = rule.top, r = rule.right, b = rule.bottom;
    // A rule without frame lies inside the client area: left and right move in by 10, top and
    // bottom move down by the title height, and far-edge values move in by 10. With w=200, h=100,
    // title 25 and rule (5, 0, -6, -6): l=15, t=25, r=-16 -> 185, b=-16 -> 85, a 170 by 60 rect at
    // (15, 25).
    if (!rule.frame) {
        const int title = ToolTitleHeight();
        l += l >= 0 ? 10 : -10;
        r += r >= 0 ? 10 : -10;
        t += t >= 0 ? title : -10;
        b += b >= 0 ? title : -10;
    }
    // With frame, (-11, 25, -1, -11) at 200 by 100 resolves to x 190..200 and y 25..90: the right
    // strip, 10 wide.
    l = Resolve(l, w);
    r = Resolve(r, w);
    t = Resolve(t, h);
    b = Resolve(b, h);
    return {QPoint(l, t), QSize(r - l, b - t)};
}

// --- ToolTitle -----------------------------------------------------------------------

ToolTitle::ToolTitle(QWidget* parent) : BaseButton(parent) { setCursor(Qt::PointingHandCursor); }

void ToolTitle::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFECECF1u);
    // A faint sheen on the upper half, the lower edge a shade darker.
    si.GradientRect(0, 0, w, h / 2, 0x80FFFFFFu, 0x00FFFFFFu, kPi / 2, 1.0f);
    if (icon.IsValid())
        si.Overlay(icon, IPoint{10, (h - 16) / 2}, BLEND_OVER);
    // Text is drawn only when a default font face is available; otherwise the bar shows no title.
    if (!title.empty() && FtLib::DefaultFace(false) != nullptr) {
        UiText ut(title, 0, -1);
        ut.Color(1.0f, 0x323232);
        (void)VM_CHECK_CODE_NAMED("ut.Render(si,tr,NDT_LEFT)", ut.Render(si, IRect{32, 0, w - 10, h}, NDT_LEFT));
    }
    si.Bevel(si.Bounds(), 1 | 4 | 8, 3, 40);
    si.ShadeHLine(h - 1, 0, w, -25);
}

// --- ToolBorder ----------------------------------------------------------------------

void ToolBorder::Create(QWidget* parent, const QRect& rect, int id, int bsz, int kind)
{
    bsz_ = bsz;
    BaseButton::Create(parent, rect, id, kind);
    // Only the right strip (kind 2) and the bottom strip (kind 3) show resize cursors, and only
    // for the directions bsz allows; Sizes() keeps the same rule.
    if (kind == 2 && (bsz & BSZ_WIDTH))
        setCursor(Qt::SizeHorCursor);
    else if (kind == 3 && (bsz & BSZ_HEIGHT))
        setCursor(Qt::SizeVerCursor);
    else
        setCursor(Qt::ArrowCursor);
}

bool ToolBorder::Sizes() const
{
    return (Kind() == 2 && (bsz_ & BSZ_WIDTH)) || (Kind() == 3 && (bsz_ & BSZ_HEIGHT));
}

void ToolBorder::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFCDDBE5u);
    if (Kind() == 3)
        si.GradientRect(0, 0, w, h, 0xFFECECF1u, 0xFFCDDBE5u, kPi / 2, 1.0f);
    // The outer edge darker, the inner one lighter.
    switch (Kind()) {
    case 1: si.ShadeVLine(0, 0, h, -40); si.ShadeVLine(w - 1, 0, h, 30); break;
    case 2: si.ShadeVLine(w - 1, 0, h, -40); si.ShadeVLine(0, 0, h, 30); break;
    default: si.ShadeHLine(h - 1, 0, w, -40); si.ShadeVLine(0, 0, h, -40); si.ShadeVLine(w - 1, 0, h, -40); break;
    }
}

// --- BaseToolWnd ---------------------------------------------------------------------

BaseToolWnd::BaseToolWnd(QWidget* parent) : Window(parent), ttl(this), tb1(this), tb2(this), tb3(this) {}

BaseToolWnd::~BaseToolWnd() = default;

bool BaseToolWnd::Create(QWidget* parent, const std::string& title, const QRect& rect, int bsz,
                         const std::string& icon)
{
    // setParent with new window flags hides the widget, which is why Create ends with show().
    bsz_ = bsz;
    // Owned by the main window: above it, minimised and restored with it.
    setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromStdString(title));
    setGeometry(rect);
    const int title_h = ToolTitleHeight();
    ttl.title = title;
    bool ok = VM_CHECK_NAMED("ttl.LoadIcon(iname)", ttl.LoadIcon(icon));
    // Each control's rect is computed from the geometry set just above, so setGeometry must come
    // first.
    ttl.Create(this, AddPlacement(0, 0, -1, title_h, &ttl, true), IDC_TITLE_CTRL);
    tb1.Create(this, AddPlacement(0, title_h, 10, -11, &tb1, true), IDC_BORDER_CTRL1, bsz, 1);
    tb2.Create(this, AddPlacement(-11, title_h, -1, -11, &tb2, true), IDC_BORDER_CTRL2, bsz, 2);
    tb3.Create(this, AddPlacement(0, -11, -1, -1, &tb3, true), IDC_BORDER_CTRL3, bsz, 3);
    show();
    // ok stays false if the icon failed to load, though the window is still built and shown.
    ok = ok && isVisible();
    return ok;
}

QRect BaseToolWnd::AddPlacement(int left, int top, int right, int bottom, QWidget* control, bool frame)
{
    Placement rule{left, top, right, bottom, control, frame};
    // The rule is checked against the current size; an empty result is reported, but the rect is
    // still returned.
    const QRect r0 = PlaceRule(rule, width(), height());
    (void)VM_CHECK_NAMED("r0.IsRectEmpty()==FALSE", !r0.isEmpty());
    // Past kMaxPlacements the rule is not stored, so OnSize does not move that control.
    if (static_cast<int>(placements_.size()) < kMaxPlacements)
        placements_.push_back(rule);
    return r0;
}

bool BaseToolWnd::FitsPlacements(int w, int h) const
{
    return std::all_of(placements_.begin(), placements_.end(),
                       [&](const Placement& p) { return !PlaceRule(p, w, h).isEmpty(); });
}

void BaseToolWnd::SizeTo(int w, int h)
{
    // Clamping comes first, so a drag past the limits stops at them instead of being refused.
    w = std::clamp(w, 0, kMaxWidth);
    h = std::clamp(h, 0, kMaxHeight);
    // A size that would leave a control without room is refused rather than
    // reported: the user drags the border there, nothing is wrong.
    if ((w == width() && h == height()) || !FitsPlacements(w, h))
        return;
    resize(w, h);
    RepaintOwner();
}

void BaseToolWnd::OnSize(int w, int h)
{
    for (const Placement& p : placements_)
        if (p.control)
            p.control->setGeometry(PlaceRule(p, w, h));
}

void BaseToolWnd::OnPaint(QPainter& painter)
{
    // The content controls cover the client; this shows only between them.
    SImage si;
    // A zero-sized window still gets a 1 by 1 image, so Create does not fail on size alone.
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(std::max(width(), 1), std::max(height(), 1), 0xFFE0E8EEu)))
        return;
    ToDevice(painter, si, 0, 0);
}

intptr_t BaseToolWnd::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // An lParam of 0 carries no movement, so nothing is done.
    if (msg != WM_BTN_DRAG || lParam == 0)
        return 0;
    const QPoint d = Unpack(lParam);
    if (wParam == IDC_TITLE_CTRL) {
        move(pos() + d);
        RepaintOwner();
    } else if (wParam == IDC_BORDER_CTRL2 && (bsz_ & BSZ_WIDTH)) {
        SizeTo(width() + d.x(), height());
    } else if (wParam == IDC_BORDER_CTRL3 && (bsz_ & BSZ_HEIGHT)) {
        SizeTo(width(), height() + d.y());
    }
    return 0;
}

void BaseToolWnd::closeEvent(QCloseEvent* e)
{
    // The tool windows live as long as the program; the window system's
    // close request (Alt+F4 on the tool window) does not end them.
    e->ignore();
}

void BaseToolWnd::RepaintOwner()
{
    if (QWidget* owner = parentWidget())
        owner->update();
}

}  // namespace ui
