// RoTmpView: the template library's gallery. The templates of one category
// file, laid out as a mosaic of tiles (RectFit) over a cell grid scaled to
// the gallery's width; each tile shows its template fitted to 0.75 of the
// tile over a translucent gradient, framed by a bevel that doubles under the
// pointer. A vertical scroll bar (owned by the dialog) moves the mosaic.
//
// Thumbnails are rendered once per layout and kept: a paint composes the
// background, the cached thumbnails and the frames, so scrolling and hover
// never render a template again. Visible tiles are rendered by the paint
// that first needs them, the rest one per idle tick, so a category opens
// fast and is ready by the time the user scrolls. A new layout (category,
// size setting, gallery width, a reorder) drops the thumbnails.
//
// Pointer states: hover = the first tile containing the pointer, -1 over no
// tile or after leaving; a left press reports the tile under the pointer to
// the parent (1025, the dialog opens it); a right press remembers that tile
// for the context commands (1049).
#pragma once

#include <vector>

#include "imaging/SImage.h"
#include "library/RectFit.h"
#include "library/TemplateFile.h"
#include "ui/controls/BaseButton.h"

namespace ui {

class ViewScroll;

class RoTmpView : public BaseButton {
    Q_OBJECT
public:
    static constexpr int kIdleRenderTimer = 2;
    static constexpr float kFill = 0.75f;     // of the largest size that fits the tile
    static constexpr int kWheelStep = 60;     // pixels a wheel notch scrolls

    explicit RoTmpView(QWidget* parent = nullptr);
    ~RoTmpView() override;

    // The category file shown. Load reads it (the file unit shows its own
    // message on failure and the gallery stays empty), scrolls to the top
    // and lays the gallery out again.
    TemplateFile tmp;
    [[nodiscard]] bool Load(const std::string& path);
    // After the templates changed in place (reorder, move): lay out again.
    void TemplatesChanged();

    // The size setting: 4 (10 columns), 3 (9, compact) or 2 (9 columns).
    void SetCols(int cols);
    int Cols() const { return cols_; }

    // The scroll bar that moves the gallery; it notifies the gallery.
    void SetScrollBar(ViewScroll* scr);
    // The scroll offset d added to every tile's top (0 at the top, negative down).
    int ScrollOffset() const { return offset_; }
    void ScrollTo(int offset);
    int MaxScroll() const;

    // Layout results.
    float CellSize() const { return cellSize_; }
    int ContentHeight() const { return contentHeight_; }
    int TileCount() const { return static_cast<int>(tiles_.size()); }
    const RectFit::Tile& Cells(int i) const { return tiles_[static_cast<size_t>(i)].cells; }
    float Angle(int i) const { return tiles_[static_cast<size_t>(i)].angle; }
    // Tile i's pixel rectangle at the current scroll offset.
    IRect TileRect(int i) const;
    // The first tile containing the point, -1 for none.
    int TileAt(int x, int y) const;
    int HoverTile() const { return hover_; }
    int ContextTile() const { return context_; }

    // Thumbnails: how many have been rendered since the gallery was made (a
    // cache that works renders each tile once per layout).
    int ThumbnailRenders() const { return renders_; }
    bool HasThumbnail(int i) const { return tiles_[static_cast<size_t>(i)].done; }
    // Renders one missing thumbnail (visible ones first); false when none is missing.
    bool RenderPending();

    // The whole picture of the gallery at w x h into Frame().
    [[nodiscard]] bool DrawToBuf(int w, int h);
    const SImage& Frame() const { return si_; }

    void OnPaint(QPainter& painter) override;
    void OnSize(int w, int h) override;
    bool OnMouseWheel(KeyState keys, int delta, int x, int y) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;
    bool Moved(int x, int y) override;
    bool Left() override;
    bool PressedAt(int x, int y) override;
    bool Released(int x, int y) override { return false; }
    bool RightPressed(int x, int y) override;
    void Tick(int id) override;

private:
    struct Tile {
        RectFit::Tile cells;
        float angle = 0;
        SImage thumb;  // tile background and template, premultiplied, tile-sized
        bool done = false;  // rendered (a failed render is not tried again)
    };

    void Layout();
    void UpdateScrollRange();
    bool RenderThumbnail(int i);
    bool SetHover(int tile);
    bool MakeBackground(int w, int h);

    std::vector<Tile> tiles_;
    int cols_ = 4;
    float cellSize_ = 0;
    int contentHeight_ = 0;
    int offset_ = 0;
    int hover_ = -1;
    int context_ = -1;
    int renders_ = 0;
    QPoint pointer_;       // where the pointer was last seen over the gallery
    bool inside_ = false;  // the pointer is over the gallery
    ViewScroll* scr_ = nullptr;
    SImage bgi;   // the gallery's background at its client size
    SImage si_;   // the composed frame
};

}  // namespace ui
