// ToolObjects: the "Objects Library" tool window. A category selector over a
// grid of the shape library's thumbnails (ObjLibCtrl) with a vertical scroll
// bar. A click on a thumbnail sends 1033 (shape << 16 | category; lParam 0
// for a click, 1 for a double-click) to the main window, which adds the
// shape or gives the selected shapes its outline (LibControl).
//
// Thumbnails are rendered once per shape and look (plain, or under the
// pointer) and kept; a paint only composes the cached pictures.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ui/canvas/ViewScroll.h"
#include "ui/controls/ComboList.h"
#include "ui/tools/BaseToolWnd.h"

class NdObj;
class NdScene;
class ShapeLib;

namespace ui {

class ObjLibCtrl : public BaseButton {
    Q_OBJECT
public:
    struct Cell {
        IRect rect;
        int n = 0;
    };

    explicit ObjLibCtrl(QWidget* parent = nullptr) : BaseButton(parent) {}

    void SetLibrary(ShapeLib* lib) { lib_ = lib; }
    void SetCategory(int cat);
    int Category() const { return category_; }
    // Pixels the grid is scrolled by (0 or negative).
    void SetOffset(int offset);
    int Offset() const { return offset_; }
    int Hovered() const { return hover_; }
    const std::vector<Cell>& Cells() const { return cells_; }

    // c = trunc(8 s) + trunc(35 s).
    static int CellSize();
    int Columns() const;
    int Rows() const;
    // Thumbnails drawn so far (each one once).
    int RenderedThumbnails() const { return rendered_; }
    void DropThumbnails();

    void Paint(SImage& si, int w, int h) override;
    bool Moved(int x, int y) override;
    bool Left() override;
    bool PressedAt(int x, int y) override;
    bool DoubleClicked(int x, int y) override;
    void Dragged(int, int) override {}

private:
    struct Thumb {
        SImage plain;
        SImage hot;
    };
    int CellAt(int x, int y) const;
    void LayoutCells(std::vector<Cell>& cells, int w, int h) const;
    const SImage* Thumbnail(int n, bool hot);
    void Send(int lParam);

    ShapeLib* lib_ = nullptr;
    int category_ = 0;
    int offset_ = 0;
    int hover_ = -1;
    std::vector<Cell> cells_;
    std::map<int, std::vector<Thumb>> thumbs_;  // per category, per shape
    int thumbCell_ = 0;                          // the cell size they were drawn for
    int rendered_ = 0;
};

class ToolObjects : public BaseToolWnd {
    Q_OBJECT
public:
    explicit ToolObjects(ShapeLib& lib, QWidget* parent = nullptr);

    // "Objects Library", BSZ_ALL; the category from "Objs"/"cat" (default 1,
    // 0 when not below the number of categories).
    [[nodiscard]] bool Create(QWidget* parent, const QRect& rect);

    ComboList& Combo() { return combo; }
    ObjLibCtrl& Grid() { return libctrl; }
    ViewScroll& Scroll() { return scroll; }
    // Columns, rows and the scroll range from the grid's size; back to the top.
    void Layout();

    void OnSize(int w, int h) override;
    bool OnMouseWheel(KeyState keys, int delta, int x, int y) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    ShapeLib& lib_;
    ComboList combo;
    ObjLibCtrl libctrl;
    ViewScroll scroll;
};

// The longer side of a library item at the identity view (1 when it has none).
float ItemExtent(NdObj& item);

// The main window's answer to 1033: with no shape selected, a new object of
// the item's kind (one undo step), selected alone, scaled to 100 pixels
// (scale 100 of an item one unit across) and filled
// with one of four colours; with shapes selected, the selected objects are
// replaced by copies keeping their style, centre and area. False when the
// indices are bad (after the checked-step report).
bool LibControl(NdScene& scene, ShapeLib& lib, int cat, int n);

}  // namespace ui
