// BaseToolWnd: the frame shared by the three floating tool windows. A
// borderless window owned by the main window (it stays above it and goes
// with it when it is minimised) with a painted title bar that drags it,
// painted borders that resize it, and a table of child placements relative
// to the window's edges.
//
// Placement rules: (left, top, right, bottom) in client pixels; a negative
// value counts from the right or bottom edge (-1 is the edge itself). Content
// rules (no frame flag) are first moved inside the frame: below the title
// bar and 10 pixels off the side and bottom borders.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/BaseButton.h"
#include "ui/platform/Window.h"

namespace ui {

enum : int {
    IDC_TITLE_CTRL = 1005,
    IDC_BORDER_CTRL1 = 1006,
    IDC_BORDER_CTRL2 = 1007,
    IDC_BORDER_CTRL3 = 1008,
    IDC_OBJ_LIB_CTRL = 1011,
    IDC_SCROLL_BAR1 = 1012,
    IDC_EDITBTN0 = 1240,
    IDC_STYLE_LIB_CTRL = 1341,
};

// Resize flags: bit 1 the right border sizes the width, bit 2 the bottom
// border the height.
enum : int { BSZ_NONE = 0, BSZ_WIDTH = 1, BSZ_HEIGHT = 2, BSZ_ALL = 3 };

// trunc(v x interface scale).
int ToolScaled(float v);
// The title bar's height, trunc(25 x s) (TOOLCAP_SZ).
int ToolTitleHeight();

struct Placement {
    int left = 0, top = 0, right = 0, bottom = 0;
    QWidget* control = nullptr;
    bool frame = false;
};

// The rectangle a rule gives in a client of w x h pixels.
QRect PlaceRule(const Placement& rule, int w, int h);

// The painted title bar: icon, title text, a hand cursor; dragging it moves
// the window (its 1027 notifications).
class ToolTitle : public BaseButton {
    Q_OBJECT
public:
    explicit ToolTitle(QWidget* parent = nullptr);
    std::string title;
    void Paint(SImage& si, int w, int h) override;
};

// A painted border: kind 1 left, 2 right, 3 bottom. The right border sizes
// the width when bsz has bit 1, the bottom border the height with bit 2; the
// cursor says so.
class ToolBorder : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    void Create(QWidget* parent, const QRect& rect, int id, int bsz, int kind);
    bool Sizes() const;
    void Paint(SImage& si, int w, int h) override;

private:
    int bsz_ = 0;
};

class BaseToolWnd : public Window {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 4000;
    static constexpr int kMaxHeight = 3000;
    static constexpr int kMaxPlacements = 20;

    explicit BaseToolWnd(QWidget* parent = nullptr);
    ~BaseToolWnd() override;

    // A tool window owned by `parent` at `rect` (screen pixels), with the
    // title bar and the three borders.
    [[nodiscard]] bool Create(QWidget* parent, const std::string& title, const QRect& rect, int bsz,
                              const std::string& icon);
    // Stores the rule and answers the control's rectangle now; an empty one
    // is a checked failure ("r0.IsRectEmpty()==FALSE").
    QRect AddPlacement(int left, int top, int right, int bottom, QWidget* control, bool frame = false);

    int Bsz() const { return bsz_; }
    ToolTitle& Title() { return ttl; }
    ToolBorder& Border(int kind) { return kind == 1 ? tb1 : kind == 2 ? tb2 : tb3; }
    const std::vector<Placement>& Placements() const { return placements_; }
    // Whether every placement is non-empty at that client size (the sizes a
    // user may drag the window to).
    bool FitsPlacements(int w, int h) const;
    // Sizing by the borders: the new size, clamped to the limits; refused
    // when a control would come out empty.
    void SizeTo(int w, int h);

    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    // After a move or a resize the owner's surface repaints at once.
    void RepaintOwner();

    ToolTitle ttl;
    ToolBorder tb1;
    ToolBorder tb2;
    ToolBorder tb3;

private:
    std::vector<Placement> placements_;
    int bsz_ = 0;
};

}  // namespace ui
