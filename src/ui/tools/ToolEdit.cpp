// ToolEdit: window and buttons, the menus' builders and handlers (Scale,
// Rotate, Colors, Compose, Styles, Text), the background with the hint.
#include "ui/tools/ToolEdit.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"
#include "scene/UiText.h"
#include "ui/controls/FontList.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/ResManager.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;

// Each button's index is its row × 3 + column, and the order here matches MenuKind, so ToolMenu
// can turn a button index straight into the kind of menu it opens.
const char* const kTexts[ToolEdit::kButtons] = {"Scale", "Rotate", "Colors", "Compose", "Styles", "Text"};
const char* const kIcons[ToolEdit::kButtons] = {"magnifier_zoom_in.png", "arrow_rotate_anticlockwise.png",
                                                "color_wheel.png",       "chart_organisation.png",
                                                "block.png",             "document_horizontal_text.png"};

// Renders one int through a printf format into a 64-byte buffer; snprintf cuts off anything
// longer.
std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Rounds half up for the non-negative factors used here, e.g. 0.125 → 12.5 + 0.5 → 13.
int Percent(float f) { return static_cast<int>(100.0f * f + 0.5f); }

// E.g. 90 → 1.5708 radians.
float Radians(int degrees) { return static_cast<float>(degrees) * 3.1415927f / 180.0f; }

// The style pages the Styles menu lists (7, the emboss page, is not among them).
struct StylePage {
    int number;
    const char* text;
};
// The number is both the menu item id and the page passed with WM_STYLE_DIALOG.
constexpr StylePage kStylePages[] = {{2, "Fill Shape..."},    {3, "Drop Shadow..."}, {4, "Outer Glow..."},
                                     {5, "Inner Shadow..."},  {6, "Inner Glow..."},  {8, "Stroke..."},
                                     {9, "Gloss..."},         {10, "Reflection..."}};

}  // namespace

// Two exponential curves that meet at p = 100. At 100: 1/7 + 6/7 = 1. At 150: 8/7 + 6/7 = 2. At
// 200: 64/7 + 6/7 = 10. At 0: 1/(9604/97 + 96/97) = 1/100.
float ScaleFactor(int p)
{
    if (p >= 100)
        return std::exp(static_cast<float>(p - 100) * std::log(64.0f) / 100.0f) / 7.0f + 6.0f / 7.0f;
    return 1.0f / (std::exp(static_cast<float>(100 - p) * std::log(9604.0f) / 100.0f) / 97.0f + 96.0f / 97.0f);
}

// Integer division truncates toward zero: 0 → -180, 150 → 90, 101 → 1, 99 → -1.
int RotateDegrees(int p) { return (p - 100) * 180 / 100; }

// The buttons are parented before Create places them.
ToolEdit::ToolEdit(NdScene& scene, QWidget* parent) : BaseToolWnd(parent), scene_(scene)
{
    for (auto& b : btn)
        b.setParent(this);
}

// Closes a menu that is still open while this window still exists.
ToolEdit::~ToolEdit()
{
    if (menu_)
        menu_->Close();
}

bool ToolEdit::Create(QWidget* parent, const QRect& rect)
{
    if (!VM_CHECK_NAMED("BaseToolWnd::Create(p,\"Edit Selected Object(s)\",r,BSZ_NONE,\"application_form_edit.png\")",
                        BaseToolWnd::Create(parent, "Edit Selected Object(s)", rect, BSZ_NONE,
                                            "application_form_edit.png")))
        return false;
    // Each grid cell is 116 × 30 scaled; at scale 1.5 that is 174 × 45. AddPlacement moves these
    // content rules below the title bar.
    const int bw = ToolScaled(116), bh = ToolScaled(30);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const int n1 = row * 3 + col;
            // E.g. row 1, column 2 at scale 1 gives (232, 30, 348, 60) before the frame offset. A
            // failed icon load is checked but does not stop Create.
            const QRect r1 = AddPlacement(col * bw, row * bh, (col + 1) * bw, (row + 1) * bh, &btn[n1]);
            (void)VM_CHECK_NAMED("btn[n1].LoadIcon(iname[n1])", btn[n1].LoadIcon(kIcons[n1]));
            btn[n1].label = kTexts[n1];
            btn[n1].Create(this, r1, IDC_EDITBTN0 + n1);
        }
    // Buttons stay hidden until something is selected; OnPaint then draws the hint instead.
    ShowButtons(false);
    return true;
}

void ToolEdit::ShowButtons(bool selected)
{
    // shown_ also decides in OnPaint whether the cached background must be redrawn with or without
    // the hint.
    shown_ = selected;
    for (auto& b : btn)
        b.setVisible(selected);
    update();
}

void ToolEdit::CloseMenu()
{
    if (menu_)
        menu_->Close();
}

void ToolEdit::NotifyOwner(int msg, intptr_t wParam)
{
    (void)VM_CHECK_NAMED("prnt!=NULL", parentWidget() != nullptr);
    // lParam is always 0 for these notifications.
    PostTo(parentWidget(), msg, wParam, 0);
}

// --- opening a menu ------------------------------------------------------------------

void ToolEdit::ToolMenu(int ni)
{
    if (!VM_CHECK_NAMED("ni<TOOLEDIT_BUTTONS", ni >= 0 && ni < kButtons))
        return;
    // Read before the reset below, which would make it report None.
    const MenuKind previous = OpenMenu();
    if (menu_) {
        menu_->Close();
        // Commit still sees the old kind_ here, so an open Scale or Rotate preview becomes its own
        // undo step before the new menu resets that state.
        Commit();
    }
    menu_.reset();
    kind_ = MenuKind::None;
    // A second press on the same button only closes its menu.
    if (previous == static_cast<MenuKind>(ni))
        return;
    menu_ = std::make_unique<SMenu>();
    // The menu kind is set before the Init call, which resets the state for that kind.
    kind_ = static_cast<MenuKind>(ni);
    switch (kind_) {
    case MenuKind::Scale: VM_CHECK_NAMED("InitMenuScale(menu)", (InitMenuScale(*menu_), true)); break;
    case MenuKind::Rotate: VM_CHECK_NAMED("InitMenuRotate(menu)", (InitMenuRotate(*menu_), true)); break;
    case MenuKind::Colors: VM_CHECK_NAMED("InitMenuColors(menu)", (InitMenuColors(*menu_), true)); break;
    case MenuKind::Compose: VM_CHECK_NAMED("InitMenuCompose(menu)", (InitMenuCompose(*menu_), true)); break;
    case MenuKind::Styles: VM_CHECK_NAMED("InitMenuStyles(menu)", (InitMenuStyles(*menu_), true)); break;
    case MenuKind::Text: VM_CHECK_NAMED("InitMenuText(menu)", (InitMenuText(*menu_), true)); break;
    default: break;
    }
    (void)VM_CHECK_NAMED("menu->Create(this,&btn[ni])", menu_->Create(this, &btn[ni], false));
}

void ToolEdit::TakePivot()
{
    // Integer midpoint of the selection bounds, e.g. left 10, right 31 → 20. It is fixed for as
    // long as the menu stays open, so every drag scales or turns about the same point.
    const IRect b = scene_.GetSelectionBounds();
    pivot_ = IPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

void ToolEdit::InitMenuScale(SMenu& menu)
{
    TakePivot();
    keep_ = true;
    // Both sliders start at 100 %, so nothing is committed yet and every factor is 1.
    fw_ = fh_ = committedW_ = committedH_ = 1;
    menu.AddText(1, "Keep Proportions", "lock.png", MenuButton::kToggle);
    menu.Separator();
    menu.AddSlider(2, "Width 100%");
    menu.AddSlider(3, "Height 100%");
    menu.Separator();
    menu.AddText(4, "Close", "door_out.png");
}

void ToolEdit::InitMenuRotate(SMenu& menu)
{
    TakePivot();
    // committed_ goes back to identity; rotated_ false means the first preview needs no
    // correction.
    rot_ = flipH_ = flipV_ = 0;
    committed_ = Matrix4();
    rotated_ = false;
    menu.AddSlider(1, "Rotate 0");
    menu.Separator();
    menu.AddSlider(2, "Flip (Horizontal) 0");
    menu.AddSlider(3, "Flip (Vertical) 0");
    menu.Separator();
    menu.AddText(6, "Close", "door_out.png");
}

void ToolEdit::InitMenuColors(SMenu& menu)
{
    std::vector<ColorRef> refs;
    // Snapshot of the opening values: each shift is applied to these, not to the already shifted
    // colours, so moving a slider back restores them.
    scene_.CollectColors(refs, true);
    clrs0_.clear();
    for (ColorRef c : refs)
        clrs0_.push_back(HslColor{c[0], c[1], c[2]});
    shift_[0] = shift_[1] = shift_[2] = 0;
    // The first change made by this menu saves an undo step.
    colourStepDue_ = true;
    menu.AddSlider(1, "Hue: 0");
    menu.AddSlider(2, "Saturation: 0");
    menu.AddSlider(3, "Lightness: 0");
    menu.Separator();
    menu.AddText(4, "Advanced...", "lightning.png");
    menu.AddText(5, "Close", "door_out.png");
}

void ToolEdit::InitMenuCompose(SMenu& menu)
{
    auto state = [](bool on) { return on ? MenuButton::kNormal : MenuButton::kDisabled; };
    int top = 0;
    bool group = false, parts = false;
    // Counts the selected top-level objects and notes whether any of them is a group or a shape
    // with more than one contour; ClickMenuCompose repeats this to refuse disabled items.
    for (const auto& child : scene_.objs) {
        if (!child->selected)
            continue;
        ++top;
        group = group || child->type == ND_GROUP;
        if (child->type == ND_SHAPE)
            parts = parts || static_cast<const NdShape&>(*child).ol.n_contours > 1;
    }
    menu.AddText(1, "Bring Closer#Ctrl+C", "shape_move_front.png", state(scene_.CanBringForward()));
    menu.AddText(2, "Send Farther#Ctrl+F", "shape_move_back.png", state(scene_.CanSendBackward()));
    menu.AddText(3, "Bring to Front", {}, state(scene_.CanBringToFront()));
    menu.AddText(4, "Send to Back", {}, state(scene_.CanSendToBack()));
    menu.Separator();
    menu.AddText(5, "Group", "shape_handles.png", state(top >= 2));
    // "Disjoin Shape" wins whenever a multi-contour shape is selected, even alongside a group; the
    // handler still tries ungrouping first.
    menu.AddText(6, parts ? "Disjoin Shape" : "Ungroup", "shape_group.png", state(group || parts));
    menu.Separator();
    menu.AddText(7, "Remove#Ctrl+Del", "cross_circle.png");
    menu.AddText(8, "Duplicate#Ctrl+D", "books.png");
    menu.Separator();
    menu.AddText(9, "Close", "door_out.png");
}

void ToolEdit::InitMenuStyles(SMenu& menu)
{
    // True when any shape or text is selected.
    const bool drawn = scene_.IsSelectedOfType(ND_SHAPE) + scene_.IsSelectedOfType(ND_TEXT) > 0;
    menu.AddText(1, "General...#Ctrl S", "application_view_detail.png");
    menu.Separator();
    for (const StylePage& page : kStylePages) {
        const bool always = page.number >= 9;  // gloss and reflection exist on every object
        // Fill is ticked whenever something drawable is selected; every other page is ticked when
        // its EffectState is 1.
        const bool on = page.number == 2 ? drawn : scene_.EffectState(page.number) == 1;
        const bool enabled = always || drawn;
        menu.AddText(page.number, page.text, on ? "tick_circle.png" : std::string(),
                     enabled ? MenuButton::kNormal : MenuButton::kDisabled);
    }
    menu.Separator();
    menu.AddText(11, "Close", "door_out.png");
}

void ToolEdit::InitMenuText(SMenu& menu)
{
    const bool text = scene_.IsSelectedOfType(ND_TEXT) > 0;
    // The handler checks the selection again, so the label and the action agree.
    menu.AddText(1, text ? "Styles..." : "New Line");
    menu.Separator();
    menu.AddFontList(ToolScaled(275), ToolScaled(200), &scene_);
    if (auto* fonts = dynamic_cast<FontListItem*>(menu.GetItem(FontListItem::kNumber)))
        fonts->beforeSet = [this] { (void)scene_.SaveUndo(); };
    menu.Separator();
    menu.AddText(3, "Add Fonts...");
    menu.Separator();
    menu.AddText(4, "Close", "door_out.png");
}

// --- sliders ---------------------------------------------------------------------------

void ToolEdit::SliderPressed(int)
{
    // Arms the colour undo step at the start of each drag.
    if (kind_ == MenuKind::Colors)
        colourStepDue_ = true;
}

void ToolEdit::SliderReleased(int)
{
    // Releasing a slider commits a Scale or Rotate preview. The flag is re-armed so the next
    // colour drag saves a fresh step.
    if (kind_ == MenuKind::Scale || kind_ == MenuKind::Rotate)
        Commit();
    colourStepDue_ = true;
}

void ToolEdit::SliderMoved(int item, int pos)
{
    switch (kind_) {
    case MenuKind::Scale: Scale(item, pos); break;
    case MenuKind::Rotate: Rotate(item, pos); break;
    case MenuKind::Colors: Colors(item, pos); break;
    default: break;
    }
}

void ToolEdit::Scale(int item, int pos)
{
    if (!menu_)
        return;
    // E.g. pos 150 → factor 2 → labels "Width 200%" and "Height 200%".
    const float f = ScaleFactor(pos);
    const std::string w = Format("Width %d%%", Percent(f));
    const std::string h = Format("Height %d%%", Percent(f));
    // Keeping proportions moves both sliders and both factors together, whichever slider was
    // dragged.
    if (keep_) {
        (void)VM_CHECK_NAMED("menu->SetSPos(2,p2)", (menu_->SetSPos(2, pos), true));
        (void)VM_CHECK_NAMED("menu->SetSPos(3,p2)", (menu_->SetSPos(3, pos), true));
        fw_ = fh_ = f;
        (void)VM_CHECK_NAMED("menu->SetText(2,s2)", (menu_->SetText(2, w), true));
        (void)VM_CHECK_NAMED("menu->SetText(3,s3)", (menu_->SetText(3, h), true));
    } else if (item == 2) {
        fw_ = f;
        (void)VM_CHECK_NAMED("menu->SetText(2,s2)", (menu_->SetText(2, w), true));
    } else if (item == 3) {
        fh_ = f;
        (void)VM_CHECK_NAMED("menu->SetText(3,s3)", (menu_->SetText(3, h), true));
    } else {
        return;
    }
    // With nothing selected the labels and factors still follow the slider. Otherwise the preview
    // asks for fw/committedW: e.g. a first drag committed 2 and the slider now reads 3, so the
    // objects scale by 1.5.
    if (scene_.selected == 0)
        return;
    // On top of what earlier drags committed: scaling about the same pivot,
    // the remaining factor is the quotient.
    scene_.ScaleSelected(fw_ / committedW_, fh_ / committedH_, pivot_, false);
    NotifyOwner(WM_REFRESH, 0);
}

void ToolEdit::Rotate(int item, int pos)
{
    if (!menu_)
        return;
    const int degrees = RotateDegrees(pos);
    switch (item) {
    case 1:
        // Each slider sets only its own angle; the other two keep their last values, so the
        // preview combines all three.
        rot_ = Radians(degrees);
        (void)VM_CHECK_NAMED("menu->SetText(1,r3)", (menu_->SetText(1, Format("Rotate %d", degrees)), true));
        break;
    case 2:
        flipH_ = Radians(degrees);
        (void)VM_CHECK_NAMED("menu->SetText(2,s3)", (menu_->SetText(2, Format("Flip (Horizontal) %d", degrees)), true));
        break;
    case 3:
        flipV_ = Radians(degrees);
        (void)VM_CHECK_NAMED("menu->SetText(3,c3)", (menu_->SetText(3, Format("Flip (Vertical) %d", degrees)), true));
        break;
    default: return;
    }
    // Returns before previewing, but the angles and label are already updated.
    if (scene_.selected == 0)
        return;
    scene_.RotateSelected(rot_, pivot_, flipH_, flipV_, 0, 0);
    // The objects already carry what earlier drags committed: the preview is
    // the rest of the way, committed^-1 x total (all turns, so invertible).
    if (rotated_)
        scene_.MO = committed_.Inverse() * scene_.MO;
    NotifyOwner(WM_REFRESH, 0);
}

void ToolEdit::Colors(int item, int pos)
{
    if (!menu_ || item < 1 || item > 3)
        return;
    // E.g. pos 150 → a = 50 → a hue shift of 1.195 × 50 = 59.75.
    const int a = pos - 100;
    static const char* const kLabels[3] = {"Hue: %d", "Saturation: %d", "Lightness: %d"};
    static const float kSteps[3] = {1.195f, 2.4f, 2.4f};
    shift_[item - 1] = kSteps[item - 1] * static_cast<float>(a);
    (void)VM_CHECK_NAMED("menu->SetText(n,c3)", (menu_->SetText(item, Format(kLabels[item - 1], a)), true));
    if (colourStepDue_) {
        (void)scene_.SaveUndo();
        colourStepDue_ = false;
    }
    // Pointers are gathered anew on every move: an undo step in between
    // replaces the objects they pointed into.
    std::vector<ColorRef> refs;
    scene_.CollectColors(refs, true);
    const size_t nc = refs.size();
    // If the set of collected colours no longer matches the snapshot, nothing is changed.
    if (!VM_CHECK_NAMED("clrs0.size()==nc", clrs0_.size() == nc))
        return;
    for (size_t k = 0; k < nc; ++k) {
        float hue = clrs0_[k].h + shift_[0];
        // Wraps by one period, e.g. 230 + 59.75 = 289.75 → 50.75; the largest shift, 119.5, never
        // needs two.
        if (hue > 239)
            hue -= 239;
        else if (hue < 0)
            hue += 239;
        refs[k][0] = hue;
        // Saturation and lightness stop at the ends of 0..240 instead of wrapping.
        refs[k][1] = std::clamp(clrs0_[k].s + shift_[1], 0.0f, 240.0f);
        refs[k][2] = std::clamp(clrs0_[k].l + shift_[2], 0.0f, 240.0f);
    }
    scene_.InvalidateSelected();
    // Both resets are needed so the changed colours reach the owner's repaint.
    scene_.valid = 0;
    NotifyOwner(WM_REFRESH, 0);
}

void ToolEdit::Commit()
{
    // Does nothing unless the scene has a manipulation under way, e.g. a menu opened and closed
    // without a drag.
    if (!scene_.manipulating)
        return;
    // Records what is now committed, so the next Scale preview divides it out and the next Rotate
    // preview multiplies by its inverse.
    if (kind_ == MenuKind::Scale) {
        committedW_ = fw_;
        committedH_ = fh_;
    } else if (kind_ == MenuKind::Rotate) {
        const float cx = static_cast<float>(pivot_.x), cy = static_cast<float>(pivot_.y);
        // Moves the pivot to the origin, turns about Z, flips about X and then Y, and moves back,
        // using the same total angles as the preview.
        committed_ = Matrix4::Translate(-cx, -cy) * Matrix4::RotateZ(rot_) * Matrix4::RotateX(flipH_) *
                     Matrix4::RotateY(flipV_) * Matrix4::Translate(cx, cy);
        rotated_ = true;
    }
    scene_.CommitManipulation();
    NotifyOwner(WM_REFRESH, 0);
}

// --- menu items ------------------------------------------------------------------------

void ToolEdit::MenuItem(int item)
{
    switch (kind_) {
    case MenuKind::Scale: ClickMenuScale(item); break;
    case MenuKind::Rotate: break;  // only Close, which closes by itself
    case MenuKind::Colors:
        // "Advanced..." opens the style dialog at page 2.
        if (item == 4)
            NotifyOwner(WM_STYLE_DIALOG, 2);
        break;
    case MenuKind::Compose: ClickMenuCompose(item); break;
    case MenuKind::Styles: ClickMenuStyles(item); break;
    case MenuKind::Text: ClickMenuText(item); break;
    default: break;
    }
}

void ToolEdit::ClickMenuScale(int n)
{
    if (n != 1 || !menu_)
        return;
    // Switching proportions on sets both sliders back to 100 % and commits that as one step, since
    // the two factors may have differed.
    keep_ = !keep_;
    menu_->ShowIcon(1, keep_);
    if (keep_) {
        menu_->SetSPos(2, 100);
        menu_->SetSPos(3, 100);
        Scale(2, 100);
        Commit();
    }
}

void ToolEdit::ClickMenuCompose(int n)
{
    // Disabled items still arrive here; a command that cannot run does nothing.
    int top = 0;
    bool group = false, parts = false;
    for (const auto& child : scene_.objs) {
        if (!child->selected)
            continue;
        ++top;
        group = group || child->type == ND_GROUP;
        if (child->type == ND_SHAPE)
            parts = parts || static_cast<const NdShape&>(*child).ol.n_contours > 1;
    }
    // Indexed by item number; slot 0 is unused, and Remove and Duplicate only need a selection.
    const bool can[9] = {false,
                         scene_.CanBringForward(),
                         scene_.CanSendBackward(),
                         scene_.CanBringToFront(),
                         scene_.CanSendToBack(),
                         top >= 2,
                         group || parts,
                         scene_.selected != 0,
                         scene_.selected != 0};
    // Close (9), out-of-range numbers and commands that cannot run return without saving an undo
    // step.
    if (n < 1 || n > 8 || !can[n])
        return;
    (void)scene_.SaveUndo();
    switch (n) {
    case 1: scene_.BringForward(); break;
    case 2: scene_.SendBackward(); break;
    case 3: scene_.BringToFront(); break;
    case 4: scene_.SendToBack(); break;
    case 5: (void)scene_.GroupSelected(); break;
    case 6:
        // Ungrouping is tried first; only when it ungroups nothing are multi-contour shapes split.
        if (!scene_.UngroupSelected())
            (void)scene_.SplitSelected();
        break;
    case 7: scene_.DeleteSelected(); break;
    case 8: scene_.DuplicateSelected(); break;
    default: break;
    }
    // A command can add, remove or reorder objects, so the owner is told that the selection
    // changed and is asked to repaint.
    scene_.valid = 0;
    NotifyOwner(WM_SELECTION_CHANGED);
    NotifyOwner(WM_REFRESH, 0);
}

void ToolEdit::ClickMenuStyles(int n)
{
    // Items 1..10 are pages; 11 is Close, which closes the menu by itself.
    if (n < 1 || n > 10 || !menu_)
        return;
    const MenuButton* item = menu_->GetItem(n);
    if (item && item->State() == MenuButton::kDisabled)
        return;
    // wParam is the page number, 1 being General.
    NotifyOwner(WM_STYLE_DIALOG, n);
}

void ToolEdit::ClickMenuText(int n)
{
    if (n == 1) {
        // With no text selected, a "New Text" object is added and selected as one undo step before
        // the text style dialog (page 11) opens.
        if (scene_.IsSelectedOfType(ND_TEXT) == 0) {
            (void)scene_.SaveUndo();
            auto text = std::make_unique<NdText>();
            text->text = "New Text";
            NdObj* added = scene_.Add(std::move(text));
            scene_.SelectOnly(added);
            scene_.ChooseActiveText();
            scene_.valid = 0;
            NotifyOwner(WM_REFRESH, 0);
        }
        NotifyOwner(WM_STYLE_DIALOG, 11);
    } else if (n == 3 && onAddFonts) {
        onAddFonts();
    }
}

// --- messages and painting ---------------------------------------------------------------

intptr_t ToolEdit::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_BTN_CLICK:
        // Turns a button id into its index.
        if (wParam >= IDC_EDITBTN0 && wParam < IDC_EDITBTN0 + kButtons)
            ToolMenu(static_cast<int>(wParam) - IDC_EDITBTN0);
        return 0;
    case WM_MENU_ITEM:
        // lParam carries the sending menu; items from a menu that has since been replaced are
        // ignored.
        if (menu_ && reinterpret_cast<SMenu*>(lParam) == menu_.get())
            MenuItem(static_cast<int>(wParam));
        return 0;
    case WM_MENU_SLIDER:
        SliderMoved(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_BTN_DRAG:
        // Ids below IDC_TITLE_CTRL are menu sliders; drags on the title bar and borders (1005 and
        // up) fall through to the base window for moving and sizing.
        if (menu_ && wParam < IDC_TITLE_CTRL) {
            SliderPressed(static_cast<int>(wParam));
            return 0;
        }
        break;
    case WM_BTN_RELEASE:
        if (menu_ && wParam < IDC_TITLE_CTRL) {
            SliderReleased(static_cast<int>(wParam));
            return 0;
        }
        break;
    case WM_MENU_CLOSED:
        // Whatever preview is still open becomes one undo step.
        Commit();
        return 0;
    // A press on the canvas closes the menu.
    case WM_CANVAS_PRESSED: CloseMenu(); return 0;
    default: break;
    }
    // Anything not handled here, including drags on the title bar and borders, goes to the base
    // window.
    return BaseToolWnd::OnMessage(msg, wParam, lParam);
}

bool ToolEdit::DrawBackground(int dx, int dy)
{
    // A white canvas of the full client size.
    if (!VM_CHECK_NAMED("si.Create(dx,dy,RGB_MAKE(255,255,255))", si.Create(dx, dy, 0xFFFFFFFFu) != 0))
        return false;
    si.GradientRect(0, 0, dx, dy, 0x6486B4CAu, 0xFFFFFFFFu, -kPi / 2, 1.0f);
    // Size and hint state are recorded for OnPaint's check of whether the cache is still good.
    siW_ = dx;
    siH_ = dy;
    siHint_ = !shown_;
    if (shown_)
        return true;
    const int line = ToolScaled(18);
    // The hint starts 10 scaled pixels below the title bar; lines are 18 scaled pixels apart.
    const int y0 = ToolScaled(10) + ToolTitleHeight();
    SImage cursor;
    // The cursor image is optional; without resources the hint simply shows no icon.
    if (AppResources().IsLoaded() && AppResources().GetImage("cursor24.png", cursor))
        si.Overlay(cursor, IPoint{20, y0 - cursor.h / 2}, BLEND_OVER);
    si.ShadeHLine(y0 + line / 3, 20, dx - 20, -40);
    // Without a default font face the hint texts are skipped, but the background still counts as
    // drawn.
    if (FtLib::DefaultFace(false) == nullptr)
        return true;
    auto label = [&](const char* text, int x, int y, uint32_t rgb, bool heavy) {
        UiText ut(text, 0, -1);
        ut.Color(1.0f, rgb);
        ut.spacing = 0.03f;
        if (heavy)
            ut.embolden = 0.03f;
        (void)ut.Render(si, IRect{x, y - line / 2, dx - 10, y + line / 2}, NDT_LEFT);
    };
    label("No Items Selected", 40, y0, 0xC80000, true);
    label("Click on the canvas to select element(s)", 20, y0 + line, 0x646464, false);
    label("Hold CTRL-key to select multiple items", 20, y0 + 2 * line, 0x646464, false);
    return true;
}

void ToolEdit::OnPaint(QPainter& painter)
{
    // A zero-sized window has nothing to draw into.
    if (width() <= 0 || height() <= 0)
        return;
    // Drawn again only for a new size or when the hint comes or goes.
    if (siW_ != width() || siH_ != height() || siHint_ != !shown_)
        (void)VM_CHECK_NAMED("DrawBackground(dx,dy)", DrawBackground(width(), height()));
    // Copies the cached image to the device at the client origin.
    ToDevice(painter, si, 0, 0);
}

}  // namespace ui
