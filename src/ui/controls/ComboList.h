// ComboList: a category selector, a text field between two arrow buttons.
// The arrows step through the items with wrap-around; pressing the field
// opens a menu of all items with a check mark on the current one. Every
// change of the index posts 1032 to the parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/BaseButton.h"

namespace ui {

class SMenu;

class ComboEdit : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    std::string text;
    void Paint(SImage& si, int w, int h) override;
};

class ComboList : public Window {
    Q_OBJECT
public:
    explicit ComboList(QWidget* parent = nullptr);
    ~ComboList() override;

    void Create(QWidget* parent, const QRect& rect, int kind = 0);
    void SetItems(std::vector<std::string> items);
    // Out-of-range indices are ignored.
    void SetCurrent(int index);
    int Current() const { return current_; }
    const std::vector<std::string>& Items() const { return items_; }
    void Next();
    void Previous();
    SMenu* Menu() const { return menu_.get(); }

    void OnSize(int w, int h) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    void Changed();
    void OpenMenu();
    std::vector<std::string> items_;
    int current_ = 0;
    ComboEdit edit_;
    ArrBtn btn1_;
    ArrBtn btn2_;
    std::unique_ptr<SMenu> menu_;
};

}  // namespace ui
