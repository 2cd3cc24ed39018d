// Sections: creation and notifications, drawing (DrawToBuf, MakeBackground),
// mouse, keyboard and timer, the context menu.
#include "ui/canvas/MainView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "imaging/HslColor.h"
#include "scene/NdScene.h"
#include "ui/controls/SMenu.h"
#include "ui/canvas/TextKeys.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265358979f;

// Packs three channels into opaque ARGB. The channels are not masked, so each must already be in
// 0..255.
uint32_t Opaque(int r, int g, int b) { return 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b); }

// Premultiplied source over premultiplied destination.
uint32_t Over(uint32_t d, uint32_t s)
{
    // Each of the four bytes, alpha included, becomes s + round(d x (255 - sa) / 255), clamped to
    // 255. A destination byte of 200 under source alpha 128 keeps (25400 + 127) / 255 = 100, and
    // the source byte is added to that.
    const uint32_t sa = s >> 24;
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t v = ((s >> sh) & 255) + (((d >> sh) & 255) * (255 - sa) + 127) / 255;
        out |= std::min<uint32_t>(v, 255) << sh;
    }
    return out;
}

void Blend(SImage& img, int x, int y, uint32_t c)
{
    // Pixels outside the image are skipped, so the glow loops may run past the edges of the image.
    if (x >= 0 && y >= 0 && x < img.w && y < img.h)
        img.Row(y)[x] = Over(img.Row(y)[x], c);
}

// One axis of the view's scroll range: the document, spanning [low, high]
// around the canvas centre, may scroll until its far edge reaches the edge of
// a view `half` pixels either side of that centre; none when it fits.
void SetScrollRange(ViewScroll& bar, int half, int low, int high)
{
    // Example: half = 300 and a document spanning [-500, 400] give r1 = 300 - 400 = -100 and r2 =
    // 500 - 300 = 200. A document within ±300 gives the range 0..0.
    const int r1 = half < high ? half - high : 0;
    VM_CHECK_NAMED("r1<=0", r1 <= 0);
    const int r2 = low < -half ? -low - half : 0;
    VM_CHECK_NAMED("r2>=0", r2 >= 0);
    bar.SetRange(r1, r2, 100);
}

}  // namespace

// --- creation and notifications ------------------------------------------------

MainView::MainView(NdScene& scene, QWidget* parent) : Window(parent), scene_(scene)
{
    // The view takes focus only from clicks. OnLButtonUp also takes it explicitly after a click or
    // drag.
    setFocusPolicy(Qt::ClickFocus);
}

MainView::~MainView() = default;

void MainView::Create(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    SetId(IDC_MVIEW);
    setGeometry(rect);
    setCursor(Qt::ArrowCursor);
    show();
    // The kTimer ticks advance the frame phase in OnTimer.
    SetTimer(kTimer, 100);
}

void MainView::SetBars(ViewScroll* h, ViewScroll* v, Ruler* hr, Ruler* vr)
{
    hscr_ = h;
    vscr_ = v;
    hrul_ = hr;
    vrul_ = vr;
    // Both scroll bars get this view as their target. The rulers are only fed values from
    // DrawToBuf.
    if (h)
        h->SetTarget(this);
    if (v)
        v->SetTarget(this);
}

void MainView::SetActive(bool on)
{
    active_ = on;
    // Deactivating abandons any drag: capture is released and dragMode_ goes back to -1, so a
    // later button-up is ignored.
    if (!on) {
        ReleaseCapture();
        dragMode_ = -1;
    }
}

void MainView::Notify(int msg, intptr_t wParam, intptr_t lParam)
{
    // Notifications are posted to the target and are dropped when no target is set.
    if (notify_)
        notify_->PostMessage(msg, wParam, lParam);
}

intptr_t MainView::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // A new scroll position invalidates the scene, so the next paint rebuilds the buffer around
    // the new origin. Menu items come back here as WM_MENU_ITEM.
    if (msg == WM_SCROLL_CHANGED) {
        scene_.valid = 0;
        update();
    } else if (msg == WM_MENU_ITEM) {
        RunMenuCommand(static_cast<int>(wParam));
    }
    return 0;
}

void MainView::OnSize(int, int)
{
    // Any resize invalidates the scene, so the next paint rebuilds the buffer at the new size.
    scene_.valid = 0;
    update();
}

// --- drawing --------------------------------------------------------------------

void MainView::OnPaint(QPainter& painter)
{
    if (width() <= 0 || height() <= 0 || !isVisible())
        return;
    // The buffer is rebuilt only when the scene is invalid or the widget's size differs from si's.
    // Otherwise the last si is drawn as it is.
    if (!scene_.valid || si.w != width() || si.h != height())
        (void)VM_CHECK_NAMED("DrawToBuf(rect.Width(),rect.Height())", DrawToBuf(width(), height()));
    ToDevice(painter, si, 0, 0);
}

IRect MainView::BandRect() const
{
    // Normalised from the press point and the current corner, so the band has positive size in any
    // drag direction.
    return {std::min(press_.x, corner_.x), std::min(press_.y, corner_.y), std::max(press_.x, corner_.x),
            std::max(press_.y, corner_.y)};
}

bool MainView::DrawToBuf(int dx, int dy)
{
    // The scene is updated first. A failed update is reported but does not stop the drawing.
    VM_CHECK_CODE_NAMED("StBase::gscene->Update()", scene_.Update());
    if (!VM_CHECK_NAMED("(hscr!=NULL)&&(vscr!=NULL)", (hscr_ != nullptr) && (vscr_ != nullptr)))
        return false;
    const IRect e = scene_.DocumentRect(scene_.zoom);

    // The canvas origin sits at the view's centre plus the scroll position. In an 800-pixel-wide
    // view with position -100, zpos.x is -100 + 400 = 300.
    const int hw = dx / 2;
    SetScrollRange(*hscr_, hw, e.left, e.right);
    const int hh = dy / 2;
    SetScrollRange(*vscr_, hh, e.top, e.bottom);

    zpos_ = IPoint{hscr_->Pos() + hw, vscr_->Pos() + hh};
    // Both rulers receive the zoom and the origin's position along their own axis.
    if (hrul_)
        hrul_->Set(scene_.zoom, zpos_.x);
    if (vrul_)
        vrul_->Set(scene_.zoom, zpos_.y);

    // The background is built, or kept, in bi and copied into si before the scene is drawn onto
    // si. bi therefore stays clean for reuse on the next frame.
    if (!VM_CHECK_NAMED("MakeBackground(dx,dy,zpos)", MakeBackground(dx, dy, zpos_)))
        return false;
    if (!VM_CHECK_NAMED("bi.Copy(&si)", bi.Copy(&si)))
        return false;
    VM_CHECK_CODE_NAMED("StBase::gscene->Render(si,zpos,GetFocus()==this)",
                        scene_.Render(si, zpos_, hasFocus()));
    // In band mode the rubber band is drawn as a dashed rectangle over the scene.
    if (dragMode_ == 2) {
        const IRect band = BandRect();
        (void)si.DashedRect(band.left, band.top, band.Width(), band.Height(), 0);
    }
    return true;
}

bool MainView::MakeBackground(int dx, int dy, IPoint zpos)
{
    // 1. The page: kept still while a manipulation is previewed.
    const bool resized = dx != bgWidth_ || dy != bgHeight_;
    // page_ is reused unchanged while a manipulation is previewed, unless the view size changed.
    IRect page = page_;
    if (resized || !scene_.manipulating) {
        const IRect e = scene_.DocumentRect(scene_.zoom);
        if (scene_.fixedCanvas) {
            page = e;
        } else {
            // Free canvas: a 4:3 page covering the document's extent either side of the origin,
            // plus a twentieth of the view, at least 400x300. A document ±150 tall and ±100 wide
            // in an 800x600 view gives h = 150 and w = 200. That makes pw = 40 + 400 = 440 and ph
            // = 30 + 300 = 330, so the page is [-220, -165, 220, 165].
            int h = std::max(std::abs(e.top), std::abs(e.bottom));
            int w = 4 * h / 3;
            const int ew = std::max(std::abs(e.left), std::abs(e.right));
            if (w < ew) {
                w = ew;
                h = 3 * ew / 4;
            }
            const int pw = std::max(dx / 20 + 2 * w, 400);
            const int ph = std::max(dy / 20 + 2 * h, 300);
            page = IRect{-pw / 2, -ph / 2, -pw / 2 + pw, -ph / 2 + ph};
        }
    }
    const RulerSpacing hs = ComputeRulerSpacing(scene_.zoom, zpos.x);
    const RulerSpacing vs = ComputeRulerSpacing(scene_.zoom, zpos.y);
    // The scene's background colour as 0xRRGGBB, with the alpha byte stripped for comparison and
    // reuse.
    const uint32_t bg = HslToRgb(scene_.bgColor) & 0xFFFFFFu;

    // 2. The cache holds while nothing it was built from changed.
    const IRect shown = page.Offset(zpos.x, zpos.y);
    // Every input the image depends on is compared with the values saved at the last build.
    if (bi.IsValid() && !resized && page == page_ && hs.firstOffset == bgH_.firstOffset &&
        hs.spacing == bgH_.spacing && vs.firstOffset == bgV_.firstOffset && vs.spacing == bgV_.spacing &&
        bg == bgColour_ && bgGrid_ == 1 && zpos == zpos_)
        return true;
    // The inputs are saved before drawing, so the next call can compare against them.
    page_ = page;
    bgWidth_ = dx;
    bgHeight_ = dy;
    bgH_ = hs;
    bgV_ = vs;
    bgColour_ = bg;
    bgGrid_ = 1;

    // 3. Background colour and grid.
    if (!bi.Create(dx, dy, 0xFF000000u | bg))
        return false;
    const int r = static_cast<int>(bg >> 16 & 255), g = static_cast<int>(bg >> 8 & 255), b = static_cast<int>(bg & 255);
    // The grid colour is the background moved a fifth of the way towards (134, 180, 202). A white
    // background gives (1154 / 5, 1200 / 5, 1222 / 5) = (230, 240, 244).
    const uint32_t grid = Opaque((4 * r + 134) / 5, (4 * g + 180) / 5, (4 * b + 202) / 5);
    // Grid lines start at the ruler's first offset, step by its spacing and are rounded to the
    // nearest pixel. A spacing that is not positive draws no lines, which also keeps the loop from
    // never ending.
    if (hs.spacing > 0)
        for (float x = hs.firstOffset; x < static_cast<float>(dx); x += hs.spacing)
            bi.VLine(static_cast<int>(x + 0.5f), 0, dy, grid);
    if (vs.spacing > 0)
        for (float y = vs.firstOffset; y < static_cast<float>(dy); y += vs.spacing)
            bi.HLine(static_cast<int>(y + 0.5f), 0, dx, grid);

    // 4. The surround in eight regions, each its own gradient.
    const IRect img = bi.Bounds();
    // The shown page's edges split the image into a 3x3 grid. The centre cell is the page, which
    // keeps the background and grid. Cells that fall outside the image are skipped.
    const int xs[4] = {0, shown.left, shown.right, dx};
    const int ys[4] = {0, shown.top, shown.bottom, dy};
    const uint32_t upper[2] = {Opaque(239, 239, 241), Opaque(214, 230, 237)};
    const uint32_t sides[2] = {Opaque(214, 230, 237), Opaque(134, 180, 202)};
    const uint32_t lower[2] = {Opaque(134, 180, 202), Opaque(230, 240, 244)};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1)
                continue;
            const IRect region = IRect{xs[col], ys[row], xs[col + 1], ys[row + 1]}.Intersect(img);
            if (region.IsEmpty())
                continue;
            // The top row, the middle row and the bottom row each have their own colour pair, all
            // drawn at angle π/2.
            const uint32_t* c = row == 0 ? upper : row == 1 ? sides : lower;
            bi.GradientRect(region.left, region.top, region.Width(), region.Height(), c[0], c[1], kPi / 2, 1.0f);
        }

    // 5. The glow around the page: a ramp stepped outwards from each edge and
    // quarter discs into the corners.
    uint32_t ramp[20];
    // A 20-step ramp with its innermost step replaced by opaque white. It is then made
    // premultiplied, as Over expects.
    SImage::ColorRamp(ramp, 20, Opaque(26, 151, 212), 0x0086B4CAu, -0.2f);
    ramp[0] = 0xFFFFFFFFu;
    (void)SImage::PremulColors(ramp, 20);
    // Step i lies i + 1 pixels outside each page edge, along the edge's length clipped to the
    // image.
    for (int i = 0; i < 20; ++i) {
        for (int x = std::max(shown.left, 0); x < std::min(shown.right, dx); ++x) {
            Blend(bi, x, shown.top - 1 - i, ramp[i]);
            Blend(bi, x, shown.bottom + i, ramp[i]);
        }
        for (int y = std::max(shown.top, 0); y < std::min(shown.bottom, dy); ++y) {
            Blend(bi, shown.left - 1 - i, y, ramp[i]);
            Blend(bi, shown.right + i, y, ramp[i]);
        }
    }
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            // Corner pixel (i, j) takes the ramp step at its rounded distance from the corner, so
            // (3, 4) uses step 5. Distances of 20 or more are skipped, which leaves a quarter
            // disc.
            const int k = static_cast<int>(std::lround(std::sqrt(static_cast<double>(i * i + j * j))));
            if (k >= 20)
                continue;
            Blend(bi, shown.left - 1 - i, shown.top - 1 - j, ramp[k]);
            Blend(bi, shown.right + i, shown.top - 1 - j, ramp[k]);
            Blend(bi, shown.left - 1 - i, shown.bottom + j, ramp[k]);
            Blend(bi, shown.right + i, shown.bottom + j, ramp[k]);
        }
    return true;
}

// --- mouse, keyboard and timer ----------------------------------------------------

void MainView::OnLButtonDown(KeyState, int x, int y)
{
    if (!active_)
        return;
    // A left click first closes any open context menu.
    if (menu_)
        menu_->Close();
    SetCapture();
    Notify(WM_CANVAS_PRESSED);
    // dragMode_ is -1 when idle, 0 after a press with no movement yet, 1 while moving the
    // selection and 2 while dragging a band.
    press_ = corner_ = IPoint{x, y};
    dragMode_ = 0;
}

void MainView::OnMouseMove(KeyState keys, int x, int y)
{
    if (!active_)
        return;
    // The ruler markers follow the mouse even when no button is held.
    if (hrul_)
        hrul_->SetMarker(x);
    if (vrul_)
        vrul_->SetMarker(y);
    if (dragMode_ < 0)
        return;
    if (dragMode_ == 0) {
        // The first move decides the mode. Pressing on a selected object moves the selection.
        // Otherwise the object under the current point is click-selected, and the drag moves it if
        // anything ends up selected, or draws a band if not.
        if (scene_.HitSelected(press_)) {
            dragMode_ = 1;
        } else {
            scene_.ClickSelect(IPoint{x, y}, keys.ctrl);
            dragMode_ = scene_.selected ? 1 : 2;
        }
    }
    if (dragMode_ == 1) {
        // The offset is measured from the press point, not from the previous move.
        scene_.MoveSelected(static_cast<float>(x - press_.x), static_cast<float>(y - press_.y));
    } else {
        corner_ = IPoint{x, y};
        scene_.valid = 0;
    }
    // The view is redrawn only when the scene was invalidated.
    if (!scene_.valid)
        update();
}

void MainView::OnLButtonUp(KeyState keys, int x, int y)
{
    if (!active_ || dragMode_ < 0)
        return;
    // A release without movement, mode 0, is a plain click select at the release point.
    if (dragMode_ == 2)
        scene_.SelectInRect(BandRect());
    else if (dragMode_ == 1)
        scene_.CommitManipulation();
    else
        scene_.ClickSelect(IPoint{x, y}, keys.ctrl);
    dragMode_ = -1;
    ReleaseCapture();
    // Focus is taken here so later keys reach OnKeyDown and OnChar.
    setFocus();
    scene_.valid = 0;
    Notify(WM_SELECTION_CHANGED);
    update();
}

void MainView::OnLButtonDblClk(KeyState, int, int)
{
    if (!active_)
        return;
    // Page 11 when exactly one text and no shape is selected, page 2 when any texts or shapes are,
    // page 1 otherwise.
    const int texts = scene_.IsSelectedOfType(ND_TEXT);
    const int shapes = scene_.IsSelectedOfType(ND_SHAPE);
    int page = 1;
    if (texts == 1 && shapes == 0)
        page = 11;
    else if (texts + shapes > 0)
        page = 2;
    Notify(WM_STYLE_DIALOG, page);
}

void MainView::OnMouseLeave()
{
    // -1 hides the marker on each ruler.
    if (hrul_)
        hrul_->SetMarker(-1);
    if (vrul_)
        vrul_->SetMarker(-1);
}

bool MainView::OnKeyDown(int key, KeyState keys)
{
    if (!scene_.activeText)
        return false;
    // Ctrl and Alt combinations are the main window's shortcuts (Ctrl+Delete
    // deletes objects, not a character).
    const bool plain = !keys.ctrl && !keys.alt;
    // Ctrl and Alt combinations bypass text editing. Keys the editor does not take switch the
    // active text: Tab, Return, Enter, PageDown and Down go forward, PageUp and Up go back. Any
    // other key returns false.
    if (!(plain && TextKeyDown(*scene_.activeText, key))) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageDown:
        case Qt::Key_Down: scene_.ChooseActiveText(true); break;
        case Qt::Key_PageUp:
        case Qt::Key_Up: scene_.ChooseActiveText(false); break;
        default: return false;
        }
    }
    // Every key handled here restarts the frame phase and redraws.
    ShowCaretAgain();
    return true;
}

bool MainView::OnChar(const std::string& text)
{
    if (!scene_.activeText || !TextChar(*scene_.activeText, text))
        return false;
    ShowCaretAgain();
    return true;
}

void MainView::ShowCaretAgain()
{
    // The phase is set to 5 of OnTimer's 0..9 cycle and pushed to the scene with a redraw.
    phase_ = 5;
    scene_.framePhase = phase_;
    scene_.valid = 0;
    update();
}

void MainView::OnTimer(int id)
{
    if (id != kTimer || !active_)
        return;
    // The phase cycles 0..9 on every tick. The scene is only redrawn while something is selected.
    phase_ = (phase_ + 1) % 10;
    if (scene_.selected) {
        scene_.framePhase = phase_;
        scene_.valid = 0;
        update();
    }
}

// --- the context menu ----------------------------------------------------------------

void MainView::OnRButtonUp(KeyState, int x, int y)
{
    if (active_)
        OpenContextMenu(x, y);
}

void MainView::OpenContextMenu(int x, int y)
{
    // Only one menu exists at a time. The old one is closed before its replacement takes menu_.
    if (menu_)
        menu_->Close();
    menu_ = std::make_unique<SMenu>();
    SMenu& m = *menu_;
    // The item ids added below are the cases RunMenuCommand handles.
    const bool any = scene_.selected != 0;
    const int texts = scene_.IsSelectedOfType(ND_TEXT);
    const int shapes = scene_.IsSelectedOfType(ND_SHAPE);
    if (!any) {
        m.AddText(1, "New Text...", "table_edit.png");
        m.AddText(2, "New Shape...", "shape_square_add.png");
        m.AddText(3, "Import Image...", "image_add.png");
    } else {
        m.AddText(20, "Edit Styles...");
        if (texts > 0)
            m.AddText(21, "Edit Text...");
        m.Separator();
        m.AddText(10, "Duplicate#Ctrl+D", "books.png");
        m.AddText(11, "Remove#Ctrl+Del", "cross_circle.png");
        // Only selected top-level objects are counted. Group needs two of them, and Ungroup needs
        // at least one group among them.
        int top = 0;
        bool group = false;
        for (const auto& child : scene_.objs)
            if (child->selected) {
                ++top;
                group = group || child->type == ND_GROUP;
            }
        if (top >= 2)
            m.AddText(12, "Group", "shape_handles.png");
        if (group)
            m.AddText(13, "Ungroup", "shape_group.png");
        if (scene_.CanBringToFront())
            m.AddText(14, "Bring to Front");
        if (scene_.CanSendToBack())
            m.AddText(15, "Send to Back");
        m.AddText(16, "Center");
        // Save Style is offered only for a single text or a single shape.
        if ((texts == 1 && shapes == 0) || (shapes == 1 && texts == 0)) {
            m.Separator();
            m.AddText(22, "Save Style...#Alt+S");
        }
    }
    m.Separator();
    m.AddText(7, "Background...");
    // The objects under the point get ids from 100 upward and are named by their own name or their
    // type's word. menuObjects_ keeps them so RunMenuCommand can map an id back to its object.
    menuObjects_.clear();
    scene_.HitTestAll(IPoint{x, y}, menuObjects_);
    if (!menuObjects_.empty()) {
        m.Separator();
        for (size_t i = 0; i < menuObjects_.size(); ++i)
            m.AddText(100 + static_cast<int>(i), menuObjects_[i]->name.empty() ? TypeWord(menuObjects_[i]->type)
                                                                                 : menuObjects_[i]->name);
    }
    if (!any) {
        m.Separator();
        m.AddText(4, "Select All...");
    }
    // The menu opens at the click point converted to screen coordinates.
    const QPoint pos = mapToGlobal(QPoint(x, y));
    VM_CHECK_NAMED("menu->Create(this,pos)", m.Create(this, pos));
}

void MainView::RunMenuCommand(int item)
{
    switch (item) {
    case 1:
    case 2:
    case 3:
    // These items are forwarded to the notify target with their id as wParam.
    case 7: Notify(WM_EDIT_COMMAND, item); break;
    case 4: scene_.SelectAll(1); break;
    // Undo is saved before each change to the object list or its order.
    case 10: (void)scene_.SaveUndo(); scene_.DuplicateSelected(); break;
    case 11: (void)scene_.SaveUndo(); scene_.DeleteSelected(); break;
    case 12: (void)scene_.SaveUndo(); (void)scene_.GroupSelected(); break;
    case 13:
        (void)scene_.SaveUndo();
        // When nothing is ungrouped, the selection is split instead.
        if (!scene_.UngroupSelected())
            (void)scene_.SplitSelected();
        break;
    case 14: (void)scene_.SaveUndo(); scene_.BringToFront(); break;
    case 15: (void)scene_.SaveUndo(); scene_.SendToBack(); break;
    case 16: {
        const IRect b = scene_.GetSelectionBounds();
        // The selection moves so its bounds' centre lands on the origin: bounds [10, 20, 50, 40]
        // move by (-30, -30). The integer division truncates odd sums.
        scene_.MoveSelected(static_cast<float>(-(b.left + b.right) / 2), static_cast<float>(-(b.top + b.bottom) / 2));
        scene_.CommitManipulation();
        break;
    }
    // The sum is tested as a whole: page 2 when any text or shape is selected, page 1 otherwise.
    case 20: Notify(WM_STYLE_DIALOG, scene_.IsSelectedOfType(ND_TEXT) + scene_.IsSelectedOfType(ND_SHAPE) ? 2 : 1); break;
    case 21: Notify(WM_STYLE_DIALOG, 11); break;
    case 22: Notify(WM_SAVE_STYLE); break;
    default:
        // An id from 100 up selects only that hit object and then chooses the active text. An id
        // out of range returns without a redraw.
        if (item >= 100 && item - 100 < static_cast<int>(menuObjects_.size())) {
            scene_.SelectAll(0);
            scene_.SelectOnly(menuObjects_[static_cast<size_t>(item - 100)]);
            scene_.ChooseActiveText(true);
        } else {
            return;
        }
    }
    // Every handled command invalidates the scene, tells the main window the selection changed and
    // redraws.
    scene_.valid = 0;
    Notify(WM_SELECTION_CHANGED);
    update();
}

}  // namespace ui
