// BaseButton: the custom-drawn child control every button-like control
// derives from. It turns mouse input into notifications to its parent and
// paints by drawing into an off-screen SImage copied in one blit.
//
// Input states (only while enabled):
//   hover    set by the first move, cleared on leave
//   held     press .. release (or leave)
//   captured press .. release: moves post 1027 with the movement since the
//            last notification (and 1027 with 0 when the capture starts)
//   repeat   with auto-repeat, timer 1 every 100 ms from the press: 1025 is
//            posted again on ticks 11..99, the timer stops past 100 ticks,
//            at the release and on leave
#pragma once

#include <string>

#include "imaging/SImage.h"
#include "ui/platform/Window.h"

namespace ui {

class BaseButton : public Window {
    Q_OBJECT
public:
    static constexpr int kRepeatTimer = 1;

    explicit BaseButton(QWidget* parent = nullptr) : Window(parent) {}

    // A visible child control with identifier `id` at `rect` (parent pixels).
    void Create(QWidget* parent, const QRect& rect, int id, int kind = 0, int param = 0);
    // The icon from the interface image store; false (after a report) when unknown.
    bool LoadIcon(const std::string& name);
    bool HasIcon() const { return icon.w > 0; }
    void Enable(bool on);
    bool IsEnabled() const { return enabled_; }
    void SetAutoRepeat(bool on) { autoRepeat_ = on; }
    // -1 none; 1 shows pressed and hovered (a menu hanging from the button).
    void SetForcedState(int state);

    int Kind() const { return kind_; }
    bool Hovered() const { return forced_ != -1 ? forced_ != 0 : hover_; }
    bool Pressed() const { return forced_ != -1 ? forced_ != 0 : held_; }
    float RelX() const { return relX_; }
    float RelY() const { return relY_; }

    // The control's own drawing into `si` (already created at the client size).
    virtual void Paint(SImage& si, int w, int h);
    // Behaviour hooks; they answer whether the control must repaint.
    virtual bool Left() { return true; }
    virtual bool Moved(int x, int y) { return true; }
    virtual bool PressedAt(int x, int y) { return true; }
    virtual bool DoubleClicked(int x, int y) { return false; }
    virtual bool Released(int x, int y) { return true; }
    virtual bool RightPressed(int x, int y) { return false; }
    virtual void Dragged(int dx, int dy) {}
    virtual void Tick(int id) {}

    void OnPaint(QPainter& painter) override;
    void OnMouseMove(KeyState keys, int x, int y) override;
    void OnLButtonDown(KeyState keys, int x, int y) override;
    void OnLButtonUp(KeyState keys, int x, int y) override;
    void OnLButtonDblClk(KeyState keys, int x, int y) override;
    void OnRButtonDown(KeyState keys, int x, int y) override;
    void OnMouseLeave() override;
    void OnTimer(int id) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void Notify(int msg, intptr_t lParam = 0);
    // The press is over before its release: the button opened a window that
    // takes the input now (a modal dialog blocks the release that would
    // otherwise end the mouse grab, and with it every click).
    void EndPress();
    SImage icon;
    int param_ = 0;

private:
    int kind_ = 0;
    bool hover_ = false;
    bool held_ = false;
    bool enabled_ = true;
    bool autoRepeat_ = false;
    int repeatTicks_ = 0;
    int forced_ = -1;
    QPoint lastScreen_;
    float relX_ = 0;
    float relY_ = 0;
};

// Arrow buttons of scroll bars and selectors: kinds 1 up, 2 down, 3 left, 4 right.
class ArrBtn : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    void Paint(SImage& si, int w, int h) override;
};

}  // namespace ui
