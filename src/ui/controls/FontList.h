// FontListItem: the font list embedded in a popup menu (item kind 4, item
// number 2). Each loaded face's name is drawn in that face; the list scrolls
// with its own vertical scroll bar and the wheel. A click on a name sets the
// style key "text.font" of the selected objects to it; the menu stays open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/SMenu.h"
#include "ui/canvas/ViewScroll.h"

class NdScene;

namespace ui {

class FontListItem : public MenuButton {
    Q_OBJECT
public:
    static constexpr int kNumber = 2;
    static constexpr int IDC_TEXT_FLIST = 1291;
    static constexpr int kMargin = 5;       // above and below the list
    static constexpr int kBarWidth = 20;    // the scroll bar, 10 pixels off the right edge

    // The names of the faces loaded now, in the font table's order.
    explicit FontListItem(NdScene* scene);

    // Runs right before a click sets the font (the owner records its undo step).
    std::function<void()> beforeSet;

    const std::vector<std::string>& Names() const { return names_; }
    int RowHeight() const { return rowHeight_; }
    // Pixels scrolled past the top of the list.
    int Offset() const { return offset_; }
    int MaxOffset() const;
    void ScrollTo(int offset);
    // The row under a point of the item, -1 for none.
    int RowAt(int x, int y) const;
    int HoverRow() const { return hover_; }
    ViewScroll& ScrollBar() { return scr_; }
    // The list's area inside the item.
    IRect ListRect() const;

    void Paint(SImage& si, int w, int h) override;
    bool PressedAt(int x, int y) override;
    bool Moved(int x, int y) override;
    bool Left() override;
    void Dragged(int dx, int dy) override {}
    bool OnMouseWheel(KeyState keys, int delta, int x, int y) override;
    void OnSize(int w, int h) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    NdScene* scene_;
    std::vector<std::string> names_;
    int rowHeight_;
    int offset_ = 0;
    int hover_ = -1;
    ViewScroll scr_;
};

}  // namespace ui
