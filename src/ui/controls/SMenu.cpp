/*
 * Builds and runs a popup menu of MenuButton items. Items must be added before Create: each Add
 * appends to items_ and records its top and height in tops_/heights_, widening width_ to the
 * widest item. Open clamps the frame into the owner's top-level window and then creates every item
 * as a child at its recorded top, with the identifier IDC_MENUITM0 plus its index. Item clicks and
 * slider moves come back through OnMessage, which maps the identifier to an index and posts to the
 * owner. Close posts the closed message, releases the button's forced state and hides the menu and
 * its items.
 */
#include "ui/controls/SMenu.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/UiText.h"
#include "ui/controls/FontList.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// Truncates, e.g. 20 at scale 1.5 gives 30, and at 1.25 gives 25.
int Scaled(int v) { return static_cast<int>(static_cast<float>(v) * UiText::interfaceScale); }

// Label and shortcut of a text item.
void SplitLabel(const std::string& all, std::string& label, std::string& shortcut)
{
    // Split at the first '#': "Save#Ctrl+S" gives "Save" and "Ctrl+S"; without a '#' the whole
    // text is the label and the shortcut is empty.
    const size_t hash = all.find('#');
    label = all.substr(0, hash);
    shortcut = hash == std::string::npos ? std::string() : all.substr(hash + 1);
}

bool DrawLabel(SImage& si, const std::string& text, const IRect& r, int align, uint32_t rgb)
{
    // Nothing to draw, or no face to draw with, counts as success.
    if (text.empty() || FtLib::DefaultFace(false) == nullptr)
        return true;
    UiText ut(text, 0, -1);
    ut.Color(1.0f, rgb);
    return ut.Render(si, r, align) == 0;
}

}  // namespace

void PaintMenuBackground(SImage& si, int w, int h)
{
    si.Fill(0xFFFFFFFFu);
    si.GradientRect(0, 0, w, h, 0x64CDDBE5u, 0x0ACDDBE5u, -3.14159265f / 2, 1.0f);
}

// --- items -------------------------------------------------------------------------

void MenuButton::SetSliderPos(int p)
{
    sliderPos_ = std::clamp(p, 0, 200);
    update();
}

// Only text items need width; separators, sliders and other kinds report 0.
int MenuButton::ContentWidth() const
{
    if (kind_ != kText)
        return 0;
    std::string label, shortcut;
    SplitLabel(label_, label, shortcut);
    float w = 0, h = 0;
    if (FtLib::DefaultFace(false) != nullptr) {
        // Label and shortcut are measured as one string with six spaces between them, which
        // reserves the gap between the two columns.
        UiText ut(label + (shortcut.empty() ? "" : "      " + shortcut), 0, -1);
        if (ut.GetExtent(w, h) != 0)
            w = 0;
    } else {
        // Without a font, a guess of 7 px per character of the whole unsplit text, '#' and
        // shortcut included: "Open#O" gives 42, so 87 in total.
        w = 7.0f * static_cast<float>(label_.size());
    }
    // The 45 covers the space left of the label, which starts at x 30, and the right margin.
    return static_cast<int>(w) + 45;
}

void MenuButton::Paint(SImage& si, int w, int h)
{
    PaintMenuBackground(si, w, h);
    if (kind_ == kSeparator) {
        si.HLine(h / 2, 5, w - 5, 0xFFCDDBE5u);
        return;
    }
    if (kind_ == kSlider) {
        // The track runs from 30 to 230, one pixel per position 0..200; the knob is 7 px wide
        // around x0 + pos, e.g. pos 100 gives 127..134.
        const int x0 = 30, x1 = 230;
        si.HLine(h / 2, x0, x1, 0xFF86B4CAu);
        const int knob = x0 + sliderPos_;
        si.FillRect(IRect{knob - 3, 3, knob + 4, h - 3}, Hovered() ? 0xFF5093B3u : 0xFF86B4CAu);
        return;
    }
    uint32_t colour = 0x000000;
    // Only normal and toggle items highlight under the pointer; headings (4) and disabled items
    // (3) get fixed colours.
    if ((state_ == kNormal || state_ == kToggle) && Hovered()) {
        si.GradientRect(0, 0, w, h, 0xFFFFFFFFu, 0xFF86B4CAu, 0, 1.0f);
        colour = 0x5093B3;
    } else if (state_ == 4) {
        colour = 0xC80000;
    } else if (state_ == 3) {
        colour = 0x9A9A9A;
    }
    std::string label, shortcut;
    SplitLabel(label_, label, shortcut);
    // Label and shortcut share one rectangle, from x 30 to 10 px before the right edge, aligned
    // left and right.
    const IRect r{30, 0, w - 10, h};
    DrawLabel(si, label, r, NDT_LEFT, colour);
    DrawLabel(si, shortcut, r, NDT_RIGHT, colour);
    // Placed at x 7 and centred vertically for a 16-pixel icon.
    if (icon.IsValid() && showIcon_)
        si.Overlay(icon, IPoint{7, (h - 16) / 2}, BLEND_OVER);
}

// Maps x onto the track and posts only on a change: x 10 gives 0, x 130 gives 100, x 300 gives
// 200.
bool MenuButton::SlideTo(int x)
{
    const int p = std::clamp(x - 30, 0, 200);
    if (p == sliderPos_)
        return false;
    sliderPos_ = p;
    // Posted to the parent, the menu, whose OnMessage forwards it to the owner.
    PostTo(parentWidget(), WM_MENU_SLIDER, number_, p);
    return true;
}

// The press point is kept so that Dragged can add up relative moves.
bool MenuButton::PressedAt(int x, int y)
{
    lastX_ = x;
    if (kind_ == kSlider)
        SlideTo(x);
    return true;
}

void MenuButton::Dragged(int dx, int)
{
    if (kind_ != kSlider)
        return;
    // E.g. a press at 130 then two drags of +5 reach 140, position 110; lastX_ may run past the
    // track, and SlideTo clamps it.
    lastX_ += dx;
    if (SlideTo(lastX_))
        update();
}

// --- the menu ----------------------------------------------------------------------

SMenu::SMenu() : Window(nullptr, Qt::Popup | Qt::FramelessWindowHint) {}

SMenu::~SMenu() = default;

// Items past kMaxItems are dropped without notice. height_ starts at 5, so 20-pixel items get tops
// 5, 25, 45 and so on.
void SMenu::Add(std::unique_ptr<MenuButton> item, int height)
{
    if (static_cast<int>(items_.size()) >= kMaxItems)
        return;
    tops_.push_back(height_);
    heights_.push_back(height);
    height_ += height;
    width_ = std::max(width_, item->ContentWidth() + 10);
    items_.push_back(std::move(item));
}

void SMenu::AddText(int id, const std::string& text, const std::string& iconName, int state)
{
    // Id -1 skips the duplicate check, so any number of unnumbered items, such as slider labels,
    // can be added.
    if (id != -1 && !VM_CHECK_NAMED("GetItem(id)==NULL", GetItem(id) == nullptr))
        return;
    auto item = std::make_unique<MenuButton>(MenuButton::kText, id, text, state);
    if (!iconName.empty())
        (void)item->LoadIcon(iconName);
    Add(std::move(item), Scaled(20));
}

void SMenu::AddSlider(int id, const std::string& label)
{
    // The label is a heading with id -1 placed right before its slider; SliderLabel and SetText
    // find it through that position.
    AddText(-1, label, {}, 4);
    Add(std::make_unique<MenuButton>(MenuButton::kSlider, id, std::string(), 0), Scaled(20));
    // At least 270 wide, so the 30..230 track and its knob fit.
    width_ = std::max(width_, 270);
}

void SMenu::AddFontList(int width, int height, NdScene* scene)
{
    if (!VM_CHECK_NAMED("GetItem(id)==NULL", GetItem(FontListItem::kNumber) == nullptr))
        return;
    // The extra 10 holds the margin above and below the list.
    Add(std::make_unique<FontListItem>(scene), height + 10);
    width_ = std::max(width_, width);
}

void SMenu::Separator() { Add(std::make_unique<MenuButton>(MenuButton::kSeparator, -1, std::string(), 0), 10); }

// Separators never match; the first matching item wins.
MenuButton* SMenu::GetItem(int id) const
{
    for (const auto& item : items_)
        if (item->Number() == id && item->ItemKind() != MenuButton::kSeparator)
            return item.get();
    return nullptr;
}

// Updates every slider with that number, not just the first.
void SMenu::SetSPos(int id, int pos)
{
    for (const auto& item : items_)
        if (item->Number() == id && item->ItemKind() == MenuButton::kSlider)
            item->SetSliderPos(pos);
}

void SMenu::ShowIcon(int id, bool show)
{
    if (MenuButton* item = GetItem(id); item && item->ItemKind() == MenuButton::kText)
        item->ShowIcon(show);
}

std::string SMenu::SliderLabel(int id) const
{
    for (size_t i = 1; i < items_.size(); ++i)
        if (items_[i]->Number() == id && items_[i]->ItemKind() == MenuButton::kSlider)
            return items_[i - 1]->Text();
    return {};
}

int SMenu::SliderPos(int id) const
{
    for (const auto& item : items_)
        if (item->Number() == id && item->ItemKind() == MenuButton::kSlider)
            return item->SliderPos();
    return -1;
}

void SMenu::SetText(int id, const std::string& text)
{
    // The label sits right above its slider.
    for (size_t i = 1; i < items_.size(); ++i)
        if (items_[i]->Number() == id && items_[i]->ItemKind() == MenuButton::kSlider)
            items_[i - 1]->SetText(text);
}

// Items are created here with the frame's width, so changes made after opening do not lay items
// out again.
bool SMenu::Open(Window* owner, QRect frame)
{
    owner_ = owner;
    // Kept inside the main window: moved left, then up. A tool window is a
    // top-level of its own, owned by the main window: its menus may pass its
    // edges, not the main window's.
    if (owner) {
        const QWidget* top = owner->window();
        // Climbs from tool windows to their owning top-level, whose edges then bound the menu.
        while (top->parentWidget() && (top->windowFlags() & Qt::Tool) == Qt::Tool)
            top = top->parentWidget()->window();
        const QRect area(top->mapToGlobal(QPoint(0, 0)), top->size());
        // Right and bottom first, then left and top: a frame larger than the area ends flush with
        // the left and top edges. E.g. area right 799 and frame 700..899 move to 600..799.
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        if (frame.bottom() > area.bottom())
            frame.moveBottom(area.bottom());
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    setGeometry(frame);
    for (size_t n = 0; n < items_.size(); ++n)
        items_[n]->Create(this, QRect(0, tops_[n], frame.width(), heights_[n]), IDC_MENUITM0 + static_cast<int>(n),
                          items_[n]->ItemKind());
    open_ = true;
    show();
    return true;
}

bool SMenu::Create(Window* owner, QPoint screen)
{
    // The extra 5 gives a bottom margin to match the 5 above the first item.
    return Open(owner, QRect(screen, QSize(std::max(100, width_), std::max(100, height_ + 5))));
}

bool SMenu::Create(Window* owner, BaseButton* button, bool keep)
{
    keep_ = keep;
    button_ = button;
    QPoint at(0, 0);
    if (button) {
        // Opens at the button's bottom-left corner.
        at = button->mapToGlobal(QPoint(0, button->height()));
        button->SetForcedState(1);
    }
    return Open(owner, QRect(at, QSize(std::max(100, width_), std::max(50, height_ + 5))));
}

void SMenu::Close()
{
    // hide() below raises hideEvent; the flags keep that nested call from closing a second time.
    if (!open_ || closing_)
        return;
    closing_ = true;
    open_ = false;
    // The menu's own pointer goes in lParam, so an owner with several menus can tell which one
    // closed.
    if (owner_)
        owner_->PostMessage(WM_MENU_CLOSED, 0, reinterpret_cast<intptr_t>(this));
    if (button_)
        button_->SetForcedState(-1);
    hide();
    for (auto& item : items_)
        item->hide();
    closing_ = false;
}

void SMenu::hideEvent(QHideEvent* e)
{
    // A popup loses activation by a click elsewhere: it closes then.
    Window::hideEvent(e);
    // Closing through Close still informs the owner even when the system hid the popup; keep_
    // menus skip this.
    if (open_ && !keep_)
        Close();
}

void SMenu::mousePressEvent(QMouseEvent* e)
{
    // A press on the button this menu hangs from only closes the menu: it is
    // not replayed to the button, which would open the menu again.
    if (button_ && button_->isVisible() &&
        QRect(button_->mapToGlobal(QPoint(0, 0)), button_->size()).contains(e->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    Window::mousePressEvent(e);
    // Any press outside the menu's own rectangle closes it.
    if (!rect().contains(e->position().toPoint()))
        Close();
}

void SMenu::OnPaint(QPainter& painter)
{
    SImage si;
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0xFFFFFFFFu)))
        return;
    PaintMenuBackground(si, width(), height());
    // A menu hanging from a button gets a 7-pixel fade at its top edge.
    if (button_)
        si.GradientRect(0, 0, width(), 7, 0xFFFFFFFFu, 0x00FFFFFFu, 3.14159265f / 2, 1.0f);
    si.Bevel(si.Bounds(), 15, 2, 40);
    ToDevice(painter, si, 0, 0);
}

void SMenu::OnMouseMove(KeyState, int x, int y)
{
    // Acts only while open, with an owner, and while the pointer is outside the menu.
    if (!open_ || !owner_ || rect().contains(x, y))
        return;
    const auto* under = dynamic_cast<const Window*>(QApplication::widgetAt(mapToGlobal(QPoint(x, y))));
    // Only windows that are direct children of the owner count; anything else gives id 0.
    const int id = under && under != this && under->parentWidget() == owner_ ? under->Id() : 0;
    // Posted only on a change to a nonzero id; hoverId_ drops to 0 over anything else, so coming
    // back to the same button posts again.
    if (id != hoverId_ && id != 0)
        owner_->PostMessage(WM_BTN_OVER, id);
    hoverId_ = id;
}

intptr_t SMenu::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // ni is the item's index, recovered from the identifier given in Open.
    const int ni = static_cast<int>(wParam) - IDC_MENUITM0;
    if (msg == WM_BTN_CLICK) {
        if (!VM_CHECK_NAMED("(ni>=0)&&(ni<nitm)", (ni >= 0) && (ni < static_cast<int>(items_.size()))))
            return 0;
        const MenuButton& item = *items_[static_cast<size_t>(ni)];
        // Slider clicks are ignored; their moves arrive as WM_MENU_SLIDER.
        if (item.ItemKind() == MenuButton::kSlider)
            return 0;
        if (owner_)
            owner_->PostMessage(WM_MENU_ITEM, item.Number(), reinterpret_cast<intptr_t>(this));
        // Only normal text items close the menu; toggles, headings, disabled items and the font
        // list leave it open.
        if (item.ItemKind() == MenuButton::kText && item.State() == 0)
            Close();
    } else if (msg == WM_MENU_SLIDER) {
        if (owner_)
            owner_->PostMessage(WM_MENU_SLIDER, wParam, lParam);
    } else if ((msg == WM_BTN_DRAG && lParam == 0) || msg == WM_BTN_RELEASE) {
        // A slider's press (the capture starting) and release.
        if (ni >= 0 && ni < static_cast<int>(items_.size()) &&
            items_[static_cast<size_t>(ni)]->ItemKind() == MenuButton::kSlider && owner_)
            owner_->PostMessage(msg, items_[static_cast<size_t>(ni)]->Number(), 0);
    }
    return 0;
}

}  // namespace ui
