// SMenu: a popup menu of custom-drawn items (MenuButton): text items with an
// icon and a right-aligned shortcut after "#", separators, sliders and the
// embedded font list (FontList.h).
// Notifies its owner with 1035 (item number, menu) on a click, 1036 (item
// number, position) when a slider moves and 1041 when it closes. A slider's
// press and release reach the owner as 1027 (item number, 0) and 1029 (item
// number), so that an owner can make one undo step of one drag.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/BaseButton.h"

class NdScene;

namespace ui {

class SMenu;

// The menu's background (white under a faint blue wash); items copy it under
// themselves so that the menu reads as one surface.
void PaintMenuBackground(SImage& si, int w, int h);

class MenuButton : public BaseButton {
    Q_OBJECT
public:
    enum Kind { kText = 0, kSeparator = 1, kSlider = 3, kFontList = 4 };
    // Text item states: 0 normal, 3 disabled, 4 heading, and 5 a toggle that
    // looks and highlights like a normal item but leaves the menu open.
    enum State { kNormal = 0, kDisabled = 3, kHeading = 4, kToggle = 5 };
    MenuButton(int kind, int number, std::string label, int state) :
        kind_(kind), number_(number), label_(std::move(label)), state_(state) {}

    int ItemKind() const { return kind_; }
    int Number() const { return number_; }
    int State() const { return state_; }
    const std::string& Label() const { return label_; }
    int SliderPos() const { return sliderPos_; }
    void SetSliderPos(int p);
    void SetText(const std::string& text) { label_ = text; update(); }
    const std::string& Text() const { return label_; }
    void ShowIcon(bool show) { showIcon_ = show; update(); }
    bool IconShown() const { return showIcon_ && icon.IsValid(); }
    void Paint(SImage& si, int w, int h) override;
    bool PressedAt(int x, int y) override;
    void Dragged(int dx, int dy) override;
    // Width the label and shortcut need (label width + 45).
    int ContentWidth() const;

private:
    bool SlideTo(int x);
    int kind_;
    int number_;
    std::string label_;
    int state_;
    int sliderPos_ = 100;
    int lastX_ = 0;
    bool showIcon_ = true;
};

class SMenu : public Window {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 1000;
    SMenu();
    ~SMenu() override;

    // State 0 normal, 3 disabled, 4 heading. A second item with the same
    // number is refused ("GetItem(id)==NULL").
    void AddText(int id, const std::string& text, const std::string& icon = {}, int state = 0);
    void AddSlider(int id, const std::string& label);
    void Separator();
    // The embedded font list (item number 2), `width` x `height` pixels plus
    // a 5-pixel margin above and below; a click on a name sets "text.font" of
    // the selected objects of `scene` (none: the click only notifies).
    void AddFontList(int width, int height, NdScene* scene);
    void SetSPos(int id, int pos);
    void SetText(int id, const std::string& text);
    // Shows or hides the icon of text item `id`.
    void ShowIcon(int id, bool show);
    // The label above slider `id`.
    std::string SliderLabel(int id) const;
    int SliderPos(int id) const;
    MenuButton* GetItem(int id) const;
    int ItemCount() const { return static_cast<int>(items_.size()); }
    MenuButton* ItemAt(int i) const { return items_[static_cast<size_t>(i)].get(); }

    // Opens at a screen point, at least 100 x 100, kept inside the owner's
    // top-level window.
    [[nodiscard]] bool Create(Window* owner, QPoint screen);
    // Opens below `button`, at least 100 x 50; the button shows pressed meanwhile.
    [[nodiscard]] bool Create(Window* owner, BaseButton* button, bool keep);
    void Close();
    bool IsOpen() const { return open_; }
    void SetKeepOpen(bool keep) { keep_ = keep; }
    QSize ContentSize() const { return {width_, height_}; }

    void OnPaint(QPainter& painter) override;
    // While open the menu has the pointer: moving over one of the owner's own
    // buttons tells the owner (1028 with the button's identifier), so that a
    // bar can switch to that button's menu.
    void OnMouseMove(KeyState keys, int x, int y) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool Open(Window* owner, QRect frame);
    void Add(std::unique_ptr<MenuButton> item, int height);
    std::vector<std::unique_ptr<MenuButton>> items_;
    std::vector<int> tops_;
    std::vector<int> heights_;
    int width_ = 0;
    int height_ = 5;
    Window* owner_ = nullptr;
    BaseButton* button_ = nullptr;
    bool keep_ = false;
    bool open_ = false;
    bool closing_ = false;
    int hoverId_ = 0;
};

}  // namespace ui
