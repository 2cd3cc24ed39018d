#include "ui/controls/FontList.h"

#include <algorithm>

#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

FontListItem::FontListItem(NdScene* scene)
    : MenuButton(kFontList, kNumber, std::string(), 0),
      scene_(scene),
      rowHeight_(static_cast<int>(26.0f * UiText::interfaceScale)),
      scr_(1, this)
{
    for (int i = 0; i < FtLib::FontCount(); ++i) {
        // Listed by name; a row's face opens when the row is drawn.
        if (FtLib::Listed(i))
            names_.push_back(FtLib::FontName(i));
    }
    scr_.SetId(IDC_TEXT_FLIST);
    scr_.SetTarget(this);
}

IRect FontListItem::ListRect() const
{
    return {10, kMargin, std::max(width() - 30, 10), std::max(height() - kMargin, kMargin)};
}

int FontListItem::MaxOffset() const
{
    return std::max(0, static_cast<int>(names_.size()) * rowHeight_ - ListRect().Height());
}

void FontListItem::ScrollTo(int offset)
{
    const int clamped = std::clamp(offset, 0, MaxOffset());
    scr_.SetPos(-clamped);
    if (clamped == offset_)
        return;
    offset_ = clamped;
    update();
}

int FontListItem::RowAt(int x, int y) const
{
    const IRect list = ListRect();
    if (x < list.left || x >= list.right || y < list.top || y >= list.bottom)
        return -1;
    const int row = (y - list.top + offset_) / rowHeight_;
    return row < static_cast<int>(names_.size()) ? row : -1;
}

void FontListItem::OnSize(int w, int h)
{
    const IRect list = ListRect();
    scr_.setGeometry(w - 30, list.top, kBarWidth, list.Height());
    // The bar's position is minus the offset: its first arrow (up) adds the
    // step, which scrolls back towards the top like every scroll bar here.
    scr_.SetRange(-MaxOffset(), 0, rowHeight_);
    ScrollTo(offset_);
}

intptr_t FontListItem::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    if (msg == WM_SCROLL_CHANGED) {
        offset_ = std::clamp(-scr_.Pos(), 0, MaxOffset());
        update();
        return 0;
    }
    return MenuButton::OnMessage(msg, wParam, lParam);
}

bool FontListItem::OnMouseWheel(KeyState, int delta, int, int)
{
    // One notch (120) scrolls three rows.
    ScrollTo(offset_ - delta * 3 * rowHeight_ / 120);
    return true;
}

void FontListItem::Paint(SImage& si, int w, int h)
{
    PaintMenuBackground(si, w, h);
    const IRect list = ListRect();
    if (list.IsEmpty())
        return;
    // The rows are drawn into an image of the list's size, which clips the
    // partly scrolled-out ones.
    SImage rows;
    if (!rows.Create(list.Width(), list.Height(), 0xFFFFFFFFu))
        return;
    const int first = offset_ / rowHeight_;
    const int last = std::min(static_cast<int>(names_.size()), (offset_ + list.Height()) / rowHeight_ + 1);
    for (int i = first; i < last; ++i) {
        const int top = i * rowHeight_ - offset_;
        if (i == hover_)
            rows.GradientRect(0, top, list.Width(), rowHeight_, 0xFFFFFFFFu, 0xFF86B4CAu, 0, 1.0f);
        UiText ut(names_[static_cast<size_t>(i)], 0, 2);
        // In its own face; a face without the name's glyphs draws nothing,
        // as it would in a text object.
        ut.font = names_[static_cast<size_t>(i)];
        if (i == hover_)
            ut.Color(1.0f, 0x5093B3);
        (void)ut.Render(rows, IRect{5, top, list.Width() - 2, top + rowHeight_}, NDT_LEFT);
    }
    rows.Bevel(rows.Bounds(), 15, 2, 30);
    (void)rows.Copy(si, IPoint{list.left, list.top});
}

bool FontListItem::PressedAt(int x, int y)
{
    const int row = RowAt(x, y);
    if (row < 0 || scene_ == nullptr)
        return false;
    const std::string& name = names_[static_cast<size_t>(row)];
    if (!name.empty()) {
        if (beforeSet)
            beforeSet();
        scene_->SetValue("text.font", StyleValue(name));
    }
    return false;
}

bool FontListItem::Moved(int x, int y)
{
    const int row = RowAt(x, y);
    if (row == hover_)
        return false;
    hover_ = row;
    return true;
}

bool FontListItem::Left()
{
    if (hover_ == -1)
        return false;
    hover_ = -1;
    return true;
}

}  // namespace ui
