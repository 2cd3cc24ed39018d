/*
 * Shows the shape library as a scrollable grid of thumbnails under a category selector and turns a
 * click into a request to add or swap a shape. ToolObjects owns the selector, the ObjLibCtrl grid
 * and a scroll bar. Layout turns the grid's row count into a scroll range, and scroll or wheel
 * positions reach the grid as a negative pixel offset. The grid lays out only the visible cells on
 * each paint and renders each thumbnail once per category, shape and hover look. A press posts the
 * packed category and shape index up to the parent, where LibControl either adds a scaled,
 * coloured copy or replaces the selected shapes.
 */
#include "ui/tools/ToolObjects.h"

#include <algorithm>
#include <cstdlib>

#include "base/Check.h"
#include "base/Settings.h"
#include "effects/FiGradient.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// The category selector's height: 5 + trunc(20 s).
int ComboHeight() { return 5 + ToolScaled(20); }

}  // namespace

// Callers divide by the result, so it is never zero or negative.
float ItemExtent(NdObj& item)
{
    // The sizes the library works with (thumbnails 35 pixels, new shapes
    // 100) take an item one unit across; items that carry their size in
    // their transform (the shipped ones are about 100 pixels) are measured
    // at the identity view and brought to that unit.
    item.Invalidate();
    const Matrix4 identity;
    // A non-zero Update result ends the measurement with the unit extent 1.
    if (item.Update(identity, identity, identity) != 0)
        return 1;
    float w = 0, h = 0;
    if (item.type == ND_SHAPE || item.type == ND_TEXT) {
        // Shapes and texts are measured from cbox, whose spans are divided by 64; other kinds use
        // GetBounds(false).
        w = static_cast<float>(item.cbox.xMax - item.cbox.xMin) / 64.0f;
        h = static_cast<float>(item.cbox.yMax - item.cbox.yMin) / 64.0f;
    } else {
        const IRect b = item.GetBounds(false);
        w = static_cast<float>(b.Width());
        h = static_cast<float>(b.Height());
    }
    // Drops the state computed at the identity view so the next Update recomputes it for the real
    // view.
    item.Invalidate();
    const float extent = std::max(w, h);
    return extent > 0 ? extent : 1;
}

namespace {

}  // namespace

// --- ObjLibCtrl ----------------------------------------------------------------------

int ObjLibCtrl::CellSize() { return ToolScaled(8) + ToolScaled(35); }

// At least one column even when narrower than a cell; at scale 1 a cell is 43 pixels, so a width
// of 220 gives 5 columns.
int ObjLibCtrl::Columns() const { return std::max(1, width() / CellSize()); }

int ObjLibCtrl::Rows() const
{
    if (!lib_ || category_ >= lib_->CountCats())
        return 0;
    const int cols = Columns();
    // Rounded-up division: 12 shapes in 5 columns take 3 rows.
    return (lib_->CountShapes(category_) + cols - 1) / cols;
}

void ObjLibCtrl::SetCategory(int cat)
{
    category_ = cat;
    // A hover index belongs to the old category, so it is cleared.
    hover_ = -1;
    // An empty cells_ makes CellAt lay out afresh until the next paint.
    cells_.clear();
    update();
}

void ObjLibCtrl::SetOffset(int offset)
{
    offset_ = offset;
    cells_.clear();
    update();
}

void ObjLibCtrl::DropThumbnails()
{
    thumbs_.clear();
    update();
}

// Places shapes row by row and keeps only cells that overlap the visible height. For example, with
// c 43 and offset -50, shape 0 at y -50 ends at -7 and is skipped, while shape 5 in 5 columns
// starts at -7 and is kept.
void ObjLibCtrl::LayoutCells(std::vector<Cell>& cells, int w, int h) const
{
    cells.clear();
    if (!lib_ || category_ < 0 || category_ >= lib_->CountCats())
        return;
    const int c = CellSize();
    const int cols = std::max(1, w / c);
    const int count = lib_->CountShapes(category_);
    for (int n = 0; n < count; ++n) {
        const int x = (n % cols) * c;
        const int y = (n / cols) * c + offset_;
        if (y + c <= 0 || y >= h)
            continue;
        cells.push_back({IRect{x, y, x + c, y + c}, n});
    }
}

const SImage* ObjLibCtrl::Thumbnail(int n, bool hot)
{
    const int c = CellSize();
    // A new cell size (a changed interface scale) makes every cached picture stale.
    if (thumbCell_ != c) {
        thumbs_.clear();
        thumbCell_ = c;
    }
    // Each category gets its own list, sized from the library's shape count on first use.
    std::vector<Thumb>& list = thumbs_[category_];
    if (list.empty())
        list.resize(static_cast<size_t>(lib_->CountShapes(category_)));
    Thumb& t = list[static_cast<size_t>(n)];
    SImage& img = hot ? t.hot : t.plain;
    if (img.IsValid())
        return &img;
    // A copy of the item stands in as the template object: the library
    // itself keeps its own colour and caches.
    std::unique_ptr<NdObj> shp = lib_->CopyShape(category_, n);
    // A failed copy gives no thumbnail; Paint then leaves the cell empty.
    if (!VM_CHECK_NAMED("shp!=NULL", shp != nullptr))
        return nullptr;
    const HslColor colour = hot ? RgbToHsl(80, 147, 179) : HslColor{134, 94, 60};
    const float unit = ItemExtent(*shp);
    shp->Select(1);  // style keys reach selected objects only
    shp->SetValue("styles.gradient.color", StyleValue(colour));
    const float k = hot ? 1.0f : 0.8f;
    // The item's extent is brought to trunc(35 s), with the plain look at 0.8 of the hot one. At
    // scale 1 and a unit of 1, the hot scale is 35 and the plain scale is 28.
    const Matrix4 m = Matrix4::Scale(k * static_cast<float>(ToolScaled(35)) / unit);
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", img.Create(c, c, 0) != 0))
        return nullptr;
    (void)VM_CHECK_CODE_NAMED("shp->Update(m,m,m)", shp->Update(m, m, m));
    (void)VM_CHECK_CODE_NAMED("shp->Render(si,CPoint(ir.left+idx2/2,ir.top+idx2/2))",
                              shp->Render(img, IPoint{c / 2, c / 2}));
    // Counts renders, so tests can see that cached pictures are reused.
    ++rendered_;
    return &img;
}

void ObjLibCtrl::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFE0E8EEu);
    // The layout is stored in cells_ so that pointer hits match what was drawn.
    LayoutCells(cells_, w, h);
    for (const Cell& cell : cells_)
        if (const SImage* thumb = Thumbnail(cell.n, cell.n == hover_))
            si.Overlay(*thumb, IPoint{cell.rect.left, cell.rect.top}, BLEND_OVER);
}

// Returns the library index of the cell under the point, or -1.
int ObjLibCtrl::CellAt(int x, int y) const
{
    // The cells of the last paint; before any paint, the layout it would have.
    std::vector<Cell> fresh;
    if (cells_.empty())
        LayoutCells(fresh, width(), height());
    for (const Cell& cell : cells_.empty() ? fresh : cells_)
        if (cell.rect.Contains(x, y))
            return cell.n;
    return -1;
}

bool ObjLibCtrl::Moved(int x, int y)
{
    const int n = CellAt(x, y);
    // True only when the hovered cell changed.
    if (n == hover_)
        return false;
    hover_ = n;
    return true;
}

bool ObjLibCtrl::Left()
{
    if (hover_ == -1)
        return false;
    hover_ = -1;
    return true;
}

void ObjLibCtrl::Send(int lParam)
{
    if (hover_ < 0)
        return;
    // wParam holds the hovered index above bit 16 and the category in the low 16 bits. Hover 3 in
    // category 2 gives 196610, which ToolSet::LibraryShape unpacks with 0xFFFF masks.
    PostTo(parentWidget(), WM_LIBRARY_SHAPE, (static_cast<intptr_t>(hover_) << 16) | category_, lParam);
}

bool ObjLibCtrl::PressedAt(int x, int y)
{
    (void)Moved(x, y);
    Send(0);
    return true;
}

bool ObjLibCtrl::DoubleClicked(int x, int y)
{
    (void)Moved(x, y);
    Send(1);
    return false;
}

// --- ToolObjects ---------------------------------------------------------------------

ToolObjects::ToolObjects(ShapeLib& lib, QWidget* parent)
    : BaseToolWnd(parent), lib_(lib), combo(this), libctrl(this), scroll(1, this)
{
    libctrl.SetLibrary(&lib_);
}

bool ToolObjects::Create(QWidget* parent, const QRect& rect)
{
    if (!VM_CHECK_NAMED("BaseToolWnd::Create(p,\"Objects Library\",r,BSZ_ALL,\"application_view_gallery.png\")",
                        BaseToolWnd::Create(parent, "Objects Library", rect, BSZ_ALL, "application_view_gallery.png")))
        return false;
    const int h = ComboHeight();
    combo.Create(this, AddPlacement(0, 0, -1, h, &combo), 1);
    // The grid fills the area below the selector, and the scroll bar takes the strip at the -21
    // edge.
    libctrl.Create(this, AddPlacement(0, h, -21, -1, &libctrl), IDC_OBJ_LIB_CTRL);
    scroll.setParent(this);
    scroll.SetId(IDC_SCROLL_BAR1);
    scroll.SetTarget(this);
    scroll.setGeometry(AddPlacement(-21, h, -1, -1, &scroll));
    scroll.show();

    std::vector<std::string> names;
    // Names follow lib_.objs in order, so a selector index is a category index.
    for (const auto& cat : lib_.objs)
        names.push_back(cat->name);
    combo.SetItems(std::move(names));
    // Default 1; a saved or default value outside the categories falls back to 0.
    int cat = AppSettings().GetInt("Objs", "cat", 1);
    if (cat < 0 || cat >= lib_.CountCats())
        cat = 0;
    combo.SetCurrent(cat);
    libctrl.SetCategory(cat);
    // Runs after SetCategory so Rows counts the current category.
    Layout();
    return true;
}

void ToolObjects::Layout()
{
    const int c = ObjLibCtrl::CellSize();
    // Content height minus visible height. With c 43, 3 rows and a grid 100 high, the extent is 29
    // and the range becomes -29 to 0, stepping by c. Content that fits gives a negative extent,
    // clamped to a range of 0 to 0.
    const int extent = c * libctrl.Rows() - libctrl.height();
    scroll.SetPos(0);
    scroll.SetRange(-std::max(0, extent), 0, c);
    scroll.SetPos(0);
    // Every layout returns the grid to the top.
    libctrl.SetOffset(0);
}

void ToolObjects::OnSize(int w, int h)
{
    BaseToolWnd::OnSize(w, h);
    // Relays out only while the grid is a child of this window.
    if (libctrl.parentWidget() == this)
        Layout();
}

bool ToolObjects::OnMouseWheel(KeyState, int delta, int, int)
{
    // Turns over the grid or the scroll bar arrive here: 30 pixels a notch.
    scroll.SetPos(scroll.Pos() + delta / 4);
    // Reads the position back from the scroll bar, so the grid uses the position the scroll bar
    // holds after SetPos.
    libctrl.SetOffset(scroll.Pos());
    return true;
}

intptr_t ToolObjects::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_SELECTOR_CHANGED:
        libctrl.SetCategory(combo.Current());
        // Stores the choice for the next Create.
        AppSettings().SetInt("Objs", "cat", combo.Current());
        Layout();
        return 0;
    case WM_SCROLL_CHANGED:
        libctrl.SetOffset(scroll.Pos());
        return 0;
    case WM_LIBRARY_SHAPE:
        // The grid's request goes up unchanged to the main window.
        PostTo(parentWidget(), WM_LIBRARY_SHAPE, wParam, lParam);
        return 0;
    default:
        return BaseToolWnd::OnMessage(msg, wParam, lParam);
    }
}

// --- adding a library shape ------------------------------------------------------------

bool LibControl(NdScene& scene, ShapeLib& lib, int cat, int n)
{
    // Both indices are checked before the library is touched.
    if (!VM_CHECK_NAMED("cat<CountCats()", cat >= 0 && cat < lib.CountCats()))
        return false;
    if (!VM_CHECK_NAMED("n<CountShapes(cat)", n >= 0 && n < lib.CountShapes(cat)))
        return false;
    NdObj* item = lib.GetShape(cat, n);
    if (!item)
        return false;
    // With any shape selected, the selection is replaced from the library's own item rather than a
    // copy.
    if (scene.IsSelectedOfType(ND_SHAPE) > 0) {
        scene.ReplaceSelected(*item);
        scene.valid = 0;
        return true;
    }
    std::unique_ptr<NdObj> obj = lib.CopyShape(cat, n);
    if (!obj)
        return false;
    (void)scene.SaveUndo();
    // Measured before the scene sees the object, at the identity view.
    const float unit = ItemExtent(*obj);
    NdObj* added = scene.Add(std::move(obj));
    scene.SelectOnly(added);
    scene.ChooseActiveText();
    // Scales the object to 100 pixels on its longer side: an extent of 2 gives a scale of 50.
    added->transform = added->transform * Matrix4::Scale(100.0f / unit);
    static const HslColor kColours[4] = {{19, 240, 120}, {141, 240, 106}, {79, 240, 94}, {31, 240, 120}};
    const int r = std::rand() % 32768;
    // 4 * r / 32768 picks 0 to 3; for example, r 20000 gives 80000 / 32768 = 2.
    added->SetValue("styles.gradient.color", StyleValue(kColours[4 * r / 32768]));
    added->Invalidate();
    scene.valid = 0;
    return true;
}

}  // namespace ui
