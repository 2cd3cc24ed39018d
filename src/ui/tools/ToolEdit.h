// ToolEdit: the "Edit Selected Object(s)" tool window. Six buttons (Scale,
// Rotate, Colors, Compose, Styles, Text) in two rows of three, each opening
// a popup menu whose items run a command at once or are sliders that change
// the selection live. With nothing selected the buttons hide and the window
// shows a short hint.
//
// Undo: every command is one step. A slider drag is one step too: Scale and
// Rotate preview through the scene's manipulation while the slider moves and
// commit it when the slider is released (the next drag previews on top of
// what is committed, so the labels keep counting from the menu's opening);
// Colors records its step on the drag's first change. A font chosen in the
// Text menu is one step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Matrix4.h"
#include "imaging/HslColor.h"
#include "ui/controls/BarControls.h"
#include "ui/controls/SMenu.h"
#include "ui/tools/BaseToolWnd.h"

class NdScene;

namespace ui {

// The Scale sliders' position p (0..200) as a factor: 1 % at 0, 100 % at
// 100, 1000 % at 200.
float ScaleFactor(int p);
// The Rotate sliders' position as whole degrees, -180 .. 180.
int RotateDegrees(int p);

class ToolEdit : public BaseToolWnd {
    Q_OBJECT
public:
    static constexpr int kButtons = 6;  // TOOLEDIT_BUTTONS
    enum class MenuKind { None = -1, Scale = 0, Rotate, Colors, Compose, Styles, Text };

    explicit ToolEdit(NdScene& scene, QWidget* parent = nullptr);
    ~ToolEdit() override;

    // "Edit Selected Object(s)", BSZ_NONE; the buttons start hidden.
    [[nodiscard]] bool Create(QWidget* parent, const QRect& rect);
    // Buttons shown when something is selected, else the hint.
    void ShowButtons(bool selected);
    bool ButtonsShown() const { return shown_; }
    // Closes the open menu (the canvas was pressed).
    void CloseMenu();

    // "Add Fonts..." of the Text menu (the font installation dialog).
    std::function<void()> onAddFonts;

    BarButton& Button(int n) { return btn[n]; }
    SMenu* Menu() const { return menu_.get(); }
    MenuKind OpenMenu() const { return menu_ && menu_->IsOpen() ? kind_ : MenuKind::None; }
    bool KeepProportions() const { return keep_; }
    IPoint Pivot() const { return pivot_; }

    // The menus' handlers, as the messages reach them (tests and benchmarks
    // drive them the same way).
    void ToolMenu(int ni);
    void SliderPressed(int item);
    void SliderMoved(int item, int pos);
    void SliderReleased(int item);
    void MenuItem(int item);

    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    void InitMenuScale(SMenu& menu);
    void InitMenuRotate(SMenu& menu);
    void InitMenuColors(SMenu& menu);
    void InitMenuCompose(SMenu& menu);
    void InitMenuStyles(SMenu& menu);
    void InitMenuText(SMenu& menu);
    void ClickMenuScale(int n);
    void ClickMenuCompose(int n);
    void ClickMenuStyles(int n);
    void ClickMenuText(int n);
    void Scale(int item, int pos);
    void Rotate(int item, int pos);
    void Colors(int item, int pos);
    // Commits a Scale or Rotate preview as one undo step.
    void Commit();
    void TakePivot();
    void NotifyOwner(int msg, intptr_t wParam = 0);
    bool DrawBackground(int dx, int dy);

    NdScene& scene_;
    BarButton btn[kButtons];
    std::unique_ptr<SMenu> menu_;
    MenuKind kind_ = MenuKind::None;
    bool shown_ = false;

    // Scale and Rotate: the factors and angles since the menu opened, and
    // what of them is already committed to the objects.
    bool keep_ = true;
    float fw_ = 1, fh_ = 1;
    float committedW_ = 1, committedH_ = 1;
    IPoint pivot_;
    float rot_ = 0, flipH_ = 0, flipV_ = 0;
    Matrix4 committed_;
    bool rotated_ = false;

    // Colors: the values when the menu opened, the shifts, and whether the
    // drag under way has recorded its undo step.
    std::vector<HslColor> clrs0_;
    float shift_[3] = {0, 0, 0};
    bool colourStepDue_ = true;

    SImage si;
    int siW_ = -1, siH_ = -1;
    bool siHint_ = false;
};

}  // namespace ui
