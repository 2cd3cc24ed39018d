/*
 * Shows the templates of the loaded TemplateFile as a scrollable mosaic, caching one thumbnail per
 * tile. Load, TemplatesChanged, SetCols and OnSize all end in Layout, which rebuilds tiles_ from a
 * RectFit placement, resets cell size and content height, re-clamps the scroll and restarts the
 * idle timer. Tick then renders one missing thumbnail at a time until none is left. DrawToBuf
 * composes a frame from the cached background, the thumbnails of visible tiles and their bevels.
 * The offset stays within -MaxScroll()..0 and is mirrored into the ViewScroll both ways: ScrollTo
 * sets the bar, and the bar's change message calls ScrollTo.
 */
#include "ui/controls/RoTmpView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "geometry/Matrix4.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// Used for the tile and background gradient angles.
constexpr float kPi = 3.14159265f;
// Tile backgrounds: white from nearly clear to mostly opaque.
constexpr uint32_t kTileFrom = 0x32FFFFFFu;
constexpr uint32_t kTileTo = 0xC8FFFFFFu;

// Half-open overlap test: rectangles that only touch do not meet, e.g. {0,0,10,10} and
// {10,0,20,10} give 10 < 10, false, so a tile starting at the client's bottom edge is not visible.
bool Meets(const IRect& a, const IRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

RoTmpView::RoTmpView(QWidget* parent) : BaseButton(parent) {}

RoTmpView::~RoTmpView() = default;

// The offset reset and the new layout happen whether or not the file loaded.
bool RoTmpView::Load(const std::string& path)
{
    const bool ok = tmp.Load(path);
    offset_ = 0;
    if (scr_)
        scr_->SetPos(0);
    TemplatesChanged();
    return ok;
}

// hover_ and context_ index the tiles_ that Layout rebuilds, so a kept index could name another
// template or lie past the end.
void RoTmpView::TemplatesChanged()
{
    hover_ = -1;
    context_ = -1;
    Layout();
}

void RoTmpView::SetCols(int cols)
{
    // Any value other than 2 or 3 becomes 4, e.g. SetCols(5) gives 4.
    cols_ = cols == 3 || cols == 2 ? cols : 4;
    Layout();
}

void RoTmpView::SetScrollBar(ViewScroll* scr)
{
    scr_ = scr;
    if (scr_)
        scr_->SetTarget(this);
    UpdateScrollRange();
}

// With content 900 and height 600 this is 300, so offsets run from -300 to 0; content shorter than
// the view gives 0.
int RoTmpView::MaxScroll() const { return std::max(0, contentHeight_ - height()); }

void RoTmpView::ScrollTo(int offset)
{
    // Clamped, e.g. 50 becomes 0, and -400 becomes -300 with MaxScroll 300; the bar is set even
    // when nothing changes, so it snaps back after an out-of-range request.
    const int d = std::clamp(offset, -MaxScroll(), 0);
    if (scr_)
        scr_->SetPos(d);
    if (d == offset_)
        return;
    offset_ = d;
    // The tile under a still pointer is another one now.
    if (inside_)
        (void)SetHover(TileAt(pointer_.x(), pointer_.y()));
    update();
}

// Needed after every change of content height or view height, so the offset never points below the
// new end.
void RoTmpView::UpdateScrollRange()
{
    // The bar's range may only widen around its position: bring the
    // position inside the new range first.
    const int d = std::clamp(offset_, -MaxScroll(), 0);
    offset_ = d;
    if (!scr_)
        return;
    scr_->SetPos(d);
    scr_->SetRange(-MaxScroll(), 0, kWheelStep);
    scr_->update();
}

// Also runs with no templates or a too-narrow gallery: tiles_ is left empty and the content height
// stays 0.
void RoTmpView::Layout()
{
    tiles_.clear();
    cellSize_ = 0;
    contentHeight_ = 0;
    // The old tiles are gone, so the timer stops here and restarts only if the new layout has
    // tiles.
    KillTimer(kIdleRenderTimer);
    const int n = tmp.Count();
    if (n > 0 && width() > 2 * RectFit::kMargin) {
        // Size 4 uses 10 columns, sizes 3 and 2 use 9; the third argument to Start is true only
        // for size 3.
        const int columns = cols_ == 4 ? 10 : 9;
        RectFit fit;
        if (fit.Start(columns, n, cols_ == 3)) {
            for (const auto& t : tmp.tmps)
                fit.AddTile(t->ratio);
            fit.PlaceTiles();
            fit.ExpandTiles();
            // The cell size comes from the full width shared among the columns, so every tile
            // scales with the gallery's width.
            cellSize_ = RectFit::CellSize(0, width(), columns);
            // tiles_ follows RectFit's placed tiles, not tmp.Count(); RenderThumbnail checks the
            // index against the template count itself.
            tiles_.resize(fit.pitm.size());
            for (size_t i = 0; i < tiles_.size(); ++i) {
                tiles_[i].cells = fit.pitm[i];
                // Tile 0 starts at 3π/4 and each next tile adds a quarter turn, so the gradient
                // direction repeats every four tiles.
                tiles_[i].angle = 3 * kPi / 4 + static_cast<float>(i) * kPi / 2;
            }
            // Rounded up so the last row is never cut off, e.g. height 7 cells of 48.5 px gives
            // 339.5, which becomes 340, plus the margin.
            contentHeight_ = RectFit::kMargin + static_cast<int>(std::ceil(static_cast<float>(fit.height) * cellSize_));
        }
    }
    UpdateScrollRange();
    // Restarted with a zero interval so Tick can render the off-screen thumbnails.
    if (!tiles_.empty())
        SetTimer(kIdleRenderTimer, 0);
    update();
}

IRect RoTmpView::TileRect(int i) const { return RectFit::TileRect(Cells(i), cellSize_, offset_); }

// Linear scan where the first hit wins; edges are half-open, so a point on a tile's right or
// bottom edge belongs to the next tile.
int RoTmpView::TileAt(int x, int y) const
{
    for (int i = 0; i < TileCount(); ++i) {
        const IRect r = TileRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

bool RoTmpView::RenderThumbnail(int i)
{
    Tile& tile = tiles_[static_cast<size_t>(i)];
    // Marked before any check, so a tile that fails below still counts as done and RenderPending
    // does not pick it again on every tick.
    tile.done = true;
    // Sized unscrolled: rounding a scrolled edge may move it by a pixel,
    // and the thumbnail serves at every scroll offset.
    const IRect r = RectFit::TileRect(tile.cells, cellSize_, 0);
    // Guards against having more tiles than templates.
    if (r.Width() <= 0 || r.Height() <= 0 || i >= tmp.Count())
        return false;
    SImage thumb;
    if (!VM_CHECK_NAMED("thumb.Create(dx,dy)", thumb.Create(r.Width(), r.Height(), 0)))
        return false;
    thumb.GradientRect(0, 0, r.Width(), r.Height(), kTileFrom, kTileTo, tile.angle, 2.0f);
    TmpScene& t = *tmp.tmps[static_cast<size_t>(i)];
    const IRect area = t.GetExportRect(1);
    if (area.Width() > 0 && area.Height() > 0) {
        // Fits 0.75 of the largest scale that fits: e.g. a 200x100 tile and a 400x400 export rect
        // give min(0.5, 0.25) × 0.75 = 0.1875.
        const float k = kFill * std::min(static_cast<float>(r.Width()) / static_cast<float>(area.Width()),
                                         static_cast<float>(r.Height()) / static_cast<float>(area.Height()));
        const Matrix4 m1 = Matrix4::Scale(k, k);
        // Invalidated first so that Update recomputes the scene with the thumbnail's scale.
        t.Invalidate();
        (void)VM_CHECK_CODE_NAMED("(*it)->Update(m1,m1,m1)", t.Update(m1, m1, m1));
        const IRect fitted = t.DocumentRect(k);
        // The tile's centre in the thumbnail is (w / 2, h / 2): the integer
        // half of the sum of its edges, less its left and top edge.
        const IPoint at{r.Width() / 2 - (fitted.left + fitted.right) / 2,
                        r.Height() / 2 - (fitted.top + fitted.bottom) / 2};
        (void)VM_CHECK_CODE_NAMED("(*it)->Render(si,zpos)", t.Render(thumb, at));
        // Left invalid, so that opening the template or a later layout
        // starts from its own matrices, not the thumbnail's.
        t.Invalidate();
    }
    // The thumbnail is stored only here; the early returns leave it invalid, and DrawToBuf then
    // draws only the frame.
    tile.thumb = std::move(thumb);
    ++renders_;
    return true;
}

// Two passes: first the lowest-index missing tile that meets the view, then the lowest-index
// missing tile anywhere.
bool RoTmpView::RenderPending()
{
    const IRect client{0, 0, width(), height()};
    int next = -1;
    for (int i = 0; i < TileCount() && next < 0; ++i)
        if (!HasThumbnail(i) && Meets(TileRect(i), client))
            next = i;
    for (int i = 0; i < TileCount() && next < 0; ++i)
        if (!HasThumbnail(i))
            next = i;
    if (next < 0)
        return false;
    (void)RenderThumbnail(next);
    return true;
}

void RoTmpView::Tick(int id)
{
    if (id != kIdleRenderTimer)
        return;
    // Once nothing is missing the timer stops, and only the next Layout starts it again.
    if (!RenderPending())
        KillTimer(kIdleRenderTimer);
}

bool RoTmpView::MakeBackground(int w, int h)
{
    // The background is rebuilt only when the size changes.
    if (bgi.w == w && bgi.h == h)
        return true;
    if (!bgi.Create(w, h, 0xFFEFF1F1u))
        return false;
    bgi.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0xFFEFF1F1u, kPi / 2, 1.0f);
    return true;
}

bool RoTmpView::DrawToBuf(int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    if (!VM_CHECK_NAMED("bgi!=NULL", MakeBackground(w, h)))
        return false;
    // The frame buffer is reused while the size stays the same.
    if (si_.w != w || si_.h != h) {
        if (!VM_CHECK_NAMED("si.Create(dx,dy)", si_.Create(w, h, 0, 0) != 0))
            return false;
    }
    // Copies w × h elements; MakeBackground has just made bgi exactly w by h, so the copy stays
    // inside both buffers.
    std::copy(bgi.buf, bgi.buf + static_cast<size_t>(w) * static_cast<size_t>(h), si_.buf);
    const IRect client{0, 0, w, h};
    for (int i = 0; i < TileCount(); ++i) {
        const IRect r = TileRect(i);
        if (!Meets(r, client))
            continue;
        // A visible tile is rendered here and now; off-screen tiles are left to Tick.
        if (!HasThumbnail(i))
            (void)RenderThumbnail(i);
        const SImage& thumb = tiles_[static_cast<size_t>(i)].thumb;
        if (thumb.IsValid())
            (void)si_.Overlay(thumb, IPoint{r.left, r.top}, BLEND_OVER);
        if (i == hover_)
            si_.DoubleBevel(r, 15, 2, 3, 150);
        else
            si_.Bevel(r, 15, 2, 50);
    }
    return true;
}

void RoTmpView::OnPaint(QPainter& painter)
{
    if (DrawToBuf(width(), height()))
        ToDevice(painter, si_, 0, 0);
}

void RoTmpView::OnSize(int, int) { Layout(); }

bool RoTmpView::OnMouseWheel(KeyState, int delta, int, int)
{
    // One notch of 120 moves kWheelStep pixels; a positive delta moves toward 0 (the top). E.g.
    // 120 gives +60, -240 gives -120, and 60 gives 30 through integer division.
    ScrollTo(offset_ + delta * kWheelStep / 120);
    return true;
}

intptr_t RoTmpView::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    if (msg == WM_SCROLL_CHANGED && scr_) {
        ScrollTo(scr_->Pos());
        return 0;
    }
    return BaseButton::OnMessage(msg, wParam, lParam);
}

// Returns whether the hovered tile changed; Moved, Left, PressedAt and RightPressed pass this
// result on.
bool RoTmpView::SetHover(int tile)
{
    if (tile == hover_)
        return false;
    hover_ = tile;
    return true;
}

bool RoTmpView::Moved(int x, int y)
{
    inside_ = true;
    pointer_ = QPoint(x, y);
    return SetHover(TileAt(x, y));
}

bool RoTmpView::Left()
{
    inside_ = false;
    return SetHover(-1);
}

bool RoTmpView::PressedAt(int x, int y)
{
    pointer_ = QPoint(x, y);
    return SetHover(TileAt(x, y));
}

// context_ becomes -1 when the press is over no tile.
bool RoTmpView::RightPressed(int x, int y)
{
    pointer_ = QPoint(x, y);
    context_ = TileAt(x, y);
    return SetHover(context_);
}

}  // namespace ui
