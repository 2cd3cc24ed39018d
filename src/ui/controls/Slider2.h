// Slider2: the captioned slider of the property forms and the gradient
// editor. An integer position over minimum .. maximum in steps; value =
// position x step + minimum. The caption is the label read as a printf
// format of the value ("%d", "%%"). Dragging reports each change to the parent (1025 with the id,
// after a command message with the id); keys move it without reporting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/SImage.h"
#include "ui/platform/Window.h"

namespace ui {

class Slider2 : public Window {
    Q_OBJECT
public:
    explicit Slider2(QWidget* parent = nullptr);

    void Create(QWidget* parent, const QRect& rect, int id);
    // step must be positive and maximum above minimum; the position is clamped.
    void SetRange(int minimum, int maximum, int step = 1);
    void SetPos(int position);
    int Pos() const { return pos_; }
    int Value() const { return pos_ * step_ + min_; }
    // Sets the position of `value` (clamped to the range).
    void SetValue(int value);
    void SetLabel(const std::string& label);
    std::string Caption() const;
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Step() const { return step_; }
    // The last position (max - min) / step.
    int LastPos() const { return (max_ - min_) / step_; }
    // The thumb's left edge g for the current position in a client width W.
    int ThumbLeft(int width) const;
    // The position for a pointer x in a client width W.
    int PosAt(int x, int width) const;

    // Milliseconds for the digit-typing window; a steady clock unless replaced.
    std::function<int64_t()> clock;

    void Paint(SImage& si, int w, int h) const;
    void OnPaint(QPainter& painter) override;
    void OnLButtonDown(KeyState keys, int x, int y) override;
    void OnMouseMove(KeyState keys, int x, int y) override;
    void OnLButtonUp(KeyState keys, int x, int y) override;
    bool OnKeyDown(int key, KeyState keys) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void DragTo(int x);
    std::string label_;
    int min_ = 0, max_ = 100, step_ = 1, pos_ = 0;
    int typed_ = -1;          // the number being typed, -1 none
    int64_t lastDigit_ = 0;   // when its last digit came
};

}  // namespace ui
