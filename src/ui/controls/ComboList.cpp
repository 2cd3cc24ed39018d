/*
 * Builds a selector from a text field between two auto-repeating arrow buttons. It keeps the item
 * list and the current index, and reacts to the children's click messages and to menu choices.
 * Arrows step with wrap-around. A field click builds a menu of the items with the current one
 * marked. Every step or menu choice posts the new index to the parent. SetItems and SetCurrent
 * change the index without posting.
 */
#include "ui/controls/ComboList.h"

#include <algorithm>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/UiText.h"
#include "ui/controls/SMenu.h"
#include "ui/main/WindowMessages.h"

namespace ui {

void ComboEdit::Paint(SImage& si, int w, int h)
{
    const bool hot = Hovered();
    si.GradientRect(0, 0, w, h, hot ? 0xFFE0F0F7u : 0xFFD6E6EDu, hot ? 0xFFF9FAFBu : 0xFFEFF1F1u, 3.14159265f / 2,
                    1.0f);
    if (!text.empty() && FtLib::DefaultFace(false) != nullptr) {
        UiText ut(text, 0, -1);
        (void)ut.Render(si, IRect{0, 0, w, h}, NDT_CENTER);
    }
    si.Bevel(si.Bounds(), 15, 2, 30);
}

ComboList::ComboList(QWidget* parent) : Window(parent), edit_(this), btn1_(this), btn2_(this) {}

ComboList::~ComboList() = default;

void ComboList::Create(QWidget* parent, const QRect& rect, int kind)
{
    setParent(parent);
    SetId(IDC_COMBO);
    edit_.Create(this, QRect(), IDC_COMBO_EDIT, kind);
    // Kinds 3 and 4 draw left and right arrows; auto-repeat lets a held arrow keep stepping.
    btn1_.Create(this, QRect(), IDC_SCROLL_BTN1, 3, 1);
    btn2_.Create(this, QRect(), IDC_SCROLL_BTN2, 4, 1);
    btn1_.SetAutoRepeat(true);
    btn2_.SetAutoRepeat(true);
    setGeometry(rect);
    // The children are laid out from the given size here, since Create gave them empty rectangles.
    OnSize(rect.width(), rect.height());
    show();
}

void ComboList::OnSize(int w, int h)
{
    // The arrows are square at the control's height. For w = 100, h = 20: the left arrow is at 0,
    // the right one at 80, and the field spans 20..80.
    btn1_.setGeometry(0, 0, h, h);
    btn2_.setGeometry(std::max(w - h, 0), 0, h, h);
    edit_.setGeometry(h, 0, std::max(w - 2 * h, 0), h);
}

void ComboList::SetItems(std::vector<std::string> items)
{
    items_ = std::move(items);
    // A shorter list resets the index to 0; no change is posted.
    if (current_ >= static_cast<int>(items_.size()))
        current_ = 0;
    edit_.text = items_.empty() ? std::string() : items_[static_cast<size_t>(current_)];
    edit_.update();
}

void ComboList::SetCurrent(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    current_ = index;
    edit_.text = items_[static_cast<size_t>(index)];
    edit_.update();
}

void ComboList::Changed() { PostTo(parentWidget(), WM_SELECTOR_CHANGED, Id(), current_); }

void ComboList::Next()
{
    if (items_.empty())
        return;
    // This wraps past the end: with 3 items, 2 steps to 0. With one item the index stays put, yet
    // a change is still posted.
    SetCurrent((current_ + 1) % static_cast<int>(items_.size()));
    Changed();
}

void ComboList::Previous()
{
    if (items_.empty())
        return;
    const int n = static_cast<int>(items_.size());
    // Adding n before the modulo keeps the value non-negative: 0 steps back to 2 with 3 items.
    SetCurrent((current_ + n - 1) % n);
    Changed();
}

void ComboList::OpenMenu()
{
    // Any open menu is closed before it is replaced.
    if (menu_)
        menu_->Close();
    menu_ = std::make_unique<SMenu>();
    for (int n = 0; n < static_cast<int>(items_.size()); ++n)
        menu_->AddText(n, items_[static_cast<size_t>(n)], n == current_ ? "160.png" : std::string());
    VM_CHECK_NAMED("menu->Create(this,this,0)", menu_->Create(this, &edit_, false));
}

intptr_t ComboList::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    if (msg == WM_BTN_CLICK && wParam == IDC_SCROLL_BTN1)
        Previous();
    else if (msg == WM_BTN_CLICK && wParam == IDC_SCROLL_BTN2)
        Next();
    else if (msg == WM_BTN_CLICK && wParam == IDC_COMBO_EDIT)
        OpenMenu();
    else if (msg == WM_MENU_ITEM && wParam >= 0 && wParam < static_cast<intptr_t>(items_.size())) {
        SetCurrent(static_cast<int>(wParam));
        Changed();
    }
    return 0;
}

}  // namespace ui
