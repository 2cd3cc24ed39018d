/*
 * Shows style previews in a grid under a category selector, applies a clicked style, and manages
 * the style library's categories. StyleLibCtrl draws a whole category into one cached picture,
 * re-drawn only when size or category change or DropPicture is called. A click either copies the
 * cell's style onto the selected shapes and texts or keeps the sample and opens a menu, whose
 * answer arrives later in OnMessage and creates a new shape or text. ToolStyles steps categories
 * by key or wheel, removes a category after confirmation and restores it if the file cannot be
 * rewritten. SaveStyleTemplate adds the current selection's style and undoes the addition when
 * saving fails.
 */
#include "ui/tools/ToolStyles.h"

#include <QMessageBox>
#include <algorithm>

#include "base/Check.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

int ComboHeight() { return 5 + ToolScaled(20); }

bool AskOkCancel(const std::string& question)
{
    // True only for OK; Cancel or closing the box answers false.
    return QMessageBox::question(nullptr, "Velmora", QString::fromStdString(question),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace

// --- StyleLibCtrl --------------------------------------------------------------------

StyleLibCtrl::StyleLibCtrl(NdScene& scene, NdStyleLib& lib, ShapeLib& shapes, QWidget* parent)
    : BaseButton(parent), scene_(scene), lib_(lib), shapes_(shapes)
{
}

// Defined here, where NdShape is a complete type, because the header only declares it for the
// unique_ptr member.
StyleLibCtrl::~StyleLibCtrl() = default;

void StyleLibCtrl::SetCategory(int cat)
{
    category_ = cat;
    DropPicture();
}

void StyleLibCtrl::DropPicture()
{
    // -1 never equals a category, so the next Paint redraws.
    imgCategory_ = -1;
    update();
}

// As many whole cells of trunc(40 s) as fit, then stretched to fill the area exactly. At scale 1 a
// width of 256 gives 6 columns of 42.67 pixels; an area smaller than a cell gives 0 columns and a
// width of 0.
void StyleLibCtrl::LayoutGrid(int w, int h)
{
    const int g = ToolScaled(40);
    columns_ = g > 0 ? w / g : 0;
    rows_ = g > 0 ? h / g : 0;
    cellW_ = columns_ > 0 ? static_cast<float>(w) / static_cast<float>(columns_) : 0;
    cellH_ = rows_ > 0 ? static_cast<float>(h) / static_cast<float>(rows_) : 0;
}

// For example, with cells 42.67 wide, column 1 runs from 43 to 85.
IRect StyleLibCtrl::CellRect(int j, int i) const
{
    // Each bound rounded half away from zero, so neighbours share their edges.
    return {RoundHalfAway(j * cellW_), RoundHalfAway(i * cellH_), RoundHalfAway(j * cellW_ + cellW_),
            RoundHalfAway(i * cellH_ + cellH_)};
}

// Linear search over the cells; on a miss both indices are set to -1, since the loops leave them
// at the grid's limits.
bool StyleLibCtrl::CellAt(int x, int y, int& j, int& i) const
{
    for (i = 0; i < rows_; ++i)
        for (j = 0; j < columns_; ++j)
            if (CellRect(j, i).Contains(x, y))
                return true;
    j = i = -1;
    return false;
}

bool StyleLibCtrl::DrawPicture(int w, int h)
{
    // On failure the recorded size is unchanged, so the next Paint tries again.
    if (!VM_CHECK_NAMED("img.Create(dx,dy)", img.Create(w, h, 0) != 0))
        return false;
    imgW_ = w;
    imgH_ = h;
    // The recorded size and category are what Paint compares to decide on a redraw.
    imgCategory_ = category_;
    ++pictureDraws_;
    LayoutGrid(w, h);
    const float size = 30.0f * UiText::interfaceScale;
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < columns_; ++j) {
            // Each preview is built from the cell's position in the grid and the scene's recent
            // styles; a null preview leaves the cell blank.
            std::unique_ptr<NdShape> itm = lib_.MakePreview(category_, j, i, columns_, rows_, &scene_.recentStyles);
            if (!itm)
                continue;
            const float x = (static_cast<float>(j) + 0.5f) * cellW_;
            const float y = (static_cast<float>(i) + 0.5f) * cellH_;
            // Drawn at the cell's centre with a size of 30 at interface scale 1.
            NdStyleLib::DrawItem(img, IPoint{RoundHalfAway(x), RoundHalfAway(y)}, *itm, size);
        }
    return true;
}

void StyleLibCtrl::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFE0E8EEu);
    if (w != imgW_ || h != imgH_ || category_ != imgCategory_)
        (void)DrawPicture(w, h);
    for (int k = 1; k < columns_; ++k)
        si.ShadeVLine(RoundHalfAway(k * cellW_), 1, h - 2, -8);
    for (int k = 1; k < rows_; ++k)
        si.ShadeHLine(RoundHalfAway(k * cellH_), 1, w - 2, -8);
    if (hoverColumn_ >= 0 && hoverRow_ >= 0) {
        // The highlight is painted before the previews so they stay on top of it.
        const IRect r = CellRect(hoverColumn_, hoverRow_).Inflate(2);
        si.FillRect(r, 0xFFECECF1u);
        si.DoubleBevel(r, 15, 2, 3, 50);
    }
    si.Overlay(img, IPoint{0, 0}, BLEND_OVER);
    si.Bevel(si.Bounds(), 4 | 8 | 2, 2, 50);
}

bool StyleLibCtrl::Moved(int x, int y)
{
    // Before the first paint the grid is laid out from the control's size.
    if (columns_ == 0)
        LayoutGrid(width(), height());
    int j, i;
    (void)CellAt(x, y, j, i);
    if (j == hoverColumn_ && i == hoverRow_)
        return false;
    hoverColumn_ = j;
    hoverRow_ = i;
    return true;
}

bool StyleLibCtrl::Left()
{
    // False only when nothing was hovered.
    if (hoverColumn_ < 0 && hoverRow_ < 0)
        return false;
    hoverColumn_ = hoverRow_ = -1;
    return true;
}

bool StyleLibCtrl::PressedAt(int x, int y)
{
    // The window takes the keys (categories, Delete) once it is used.
    if (QWidget* owner = parentWidget())
        owner->setFocus(Qt::MouseFocusReason);
    (void)Moved(x, y);
    if (hoverColumn_ >= 0 && hoverRow_ >= 0)
        ApplyCell(hoverColumn_, hoverRow_, mapToGlobal(QPoint(x, y)));
    return true;
}

void StyleLibCtrl::ApplyCell(int j, int i, QPoint screen)
{
    if (columns_ == 0)
        LayoutGrid(width(), height());
    // The sample is kept as a member because the menu's answer arrives later in OnMessage.
    sample_ = lib_.MakePreview(category_, j, i, columns_, rows_, &scene_.recentStyles);
    if (!sample_)
        return;
    // With any text or shape selected, the scene copies the style and the sample is dropped at
    // once.
    if (scene_.IsSelectedOfType(ND_TEXT) + scene_.IsSelectedOfType(ND_SHAPE) > 0) {
        scene_.CopyStyle(*sample_);
        sample_.reset();
        // Tells ToolStyles, which asks the main window to refresh.
        PostTo(parentWidget(), WM_LIBRARY_SHAPE, 0, 0);
        return;
    }
    // An open menu from an earlier click is closed before it is replaced.
    if (menu_)
        menu_->Close();
    menu_ = std::make_unique<SMenu>();
    // The heading uses id -1, so OnMessage ignores it.
    menu_->AddText(-1, "No Shapes Selected", "exclamation_2.png", MenuButton::kHeading);
    menu_->Separator();
    menu_->AddText(1, "Apply to New Shape", "shape_square_key.png");
    menu_->AddText(2, "Apply to New Text", "shape_square_edit.png");
    menu_->Separator();
    menu_->AddText(3, "Cancel");
    (void)VM_CHECK_NAMED("menu->Create(this,point)", menu_->Create(this, screen));
}

void StyleLibCtrl::NewObjectWithStyle(int item)
{
    (void)scene_.SaveUndo();
    std::unique_ptr<NdObj> obj;
    // Item 1 is the library shape at category 0, index 1, scaled by 100; any other item is a text
    // "New Text".
    if (item == 1) {
        obj = shapes_.CopyShape(0, 1);
        if (!obj)
            return;
        obj->transform = Matrix4::Scale(100.0f);
    } else {
        auto text = std::make_unique<NdText>();
        text->text = "New Text";
        obj = std::move(text);
    }
    NdObj* added = scene_.Add(std::move(obj));
    scene_.SelectOnly(added);
    scene_.ChooseActiveText();
    // The object's own CopyStyle: the scene's would record a second undo
    // step for what the user sees as one action.
    added->CopyStyle(*sample_);
    added->Invalidate();
    scene_.valid = 0;
}

intptr_t StyleLibCtrl::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // Only answers from the menu this control currently holds are handled.
    if (msg == WM_MENU_ITEM && menu_ && reinterpret_cast<SMenu*>(lParam) == menu_.get()) {
        // Ids outside 1 to 3, or a sample already used, are ignored.
        if (wParam < 1 || wParam > 3 || !sample_)
            return 0;
        // Id 3 is Cancel: the sample is dropped and nothing is created.
        if (wParam != 3)
            NewObjectWithStyle(static_cast<int>(wParam));
        sample_.reset();
        PostTo(parentWidget(), WM_LIBRARY_SHAPE, 0, 0);
        return 0;
    }
    return BaseButton::OnMessage(msg, wParam, lParam);
}

// --- ToolStyles ----------------------------------------------------------------------

ToolStyles::ToolStyles(NdScene& scene, NdStyleLib& lib, ShapeLib& shapes, std::string libraryPath, QWidget* parent)
    : BaseToolWnd(parent), lib_(lib), path_(std::move(libraryPath)), combo(this), stylelib(scene, lib, shapes, this)
{
    // Tests or callers may replace this with another question.
    confirm = AskOkCancel;
    // A click gives this window keyboard focus for the category and Delete keys.
    setFocusPolicy(Qt::ClickFocus);
}

bool ToolStyles::Create(QWidget* parent, const QRect& rect)
{
    if (!VM_CHECK_NAMED("BaseToolWnd::Create(p,\"Styles Library\",r,BSZ_ALL,\"application_view_gallery.png\")",
                        BaseToolWnd::Create(parent, "Styles Library", rect, BSZ_ALL, "application_view_gallery.png")))
        return false;
    const int h = ComboHeight();
    combo.Create(this, AddPlacement(0, 0, -1, h, &combo));
    stylelib.Create(this, AddPlacement(0, h, -1, -1, &stylelib), IDC_STYLE_LIB_CTRL);
    Refresh();
    return true;
}

void ToolStyles::Refresh()
{
    std::vector<std::string> names;
    lib_.Names(names);
    // The "Empty" placeholder keeps the selector from being empty.
    if (names.empty())
        names.push_back("Empty");
    combo.SetItems(std::move(names));
    combo.SetCurrent(0);
    // Always back to the first category, which also forces a new picture.
    stylelib.SetCategory(0);
}

void ToolStyles::DropPicture() { stylelib.DropPicture(); }

bool ToolStyles::NamesChanged() const
{
    std::vector<std::string> names;
    lib_.Names(names);
    // Uses the same placeholder rule as Refresh, so an empty library does not count as changed.
    if (names.empty())
        names.push_back("Empty");
    return names != combo.Items();
}

void ToolStyles::Show(int cat) { stylelib.SetCategory(cat); }

void ToolStyles::Step(int direction)
{
    if (direction > 0)
        combo.Next();
    else
        combo.Previous();
}

void ToolStyles::RemoveCurrent()
{
    const int cat = combo.Current();
    // Category 0 and indices outside the library are never removed.
    if (cat <= 0 || cat >= static_cast<int>(lib_.objs.size()))
        return;
    // An unset confirm removes without asking.
    if (confirm && !confirm("Are you sure you wish to remove this style?"))
        return;
    // A copy comes back if the file cannot be rewritten: the list keeps
    // showing what the file holds.
    auto kept = std::make_unique<NdShape>();
    // Copied before removal so a failed save can put it back at the same index.
    lib_.objs[static_cast<size_t>(cat)]->CopyTo(*kept);
    lib_.RemoveStyle(cat);
    if (!lib_.Save(path_))
        lib_.objs.insert(lib_.objs.begin() + cat, std::move(kept));
    // Refreshes in both cases, so the selector matches the library.
    Refresh();
}

bool ToolStyles::OnKeyDown(int key, KeyState keys)
{
    // Combinations with Alt or Ctrl are left to other handlers.
    if (keys.alt || keys.ctrl)
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: Step(-1); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: Step(1); return true;
    case Qt::Key_Delete: RemoveCurrent(); return true;
    default: return false;
    }
}

bool ToolStyles::OnMouseWheel(KeyState, int delta, int, int)
{
    // Deltas add up until they reach 120 in either direction; then one step is taken and the sum
    // reset. For example, 60 and 60 step once, and -40 then 120 reaches 80 with no step.
    wheelSum_ += delta;
    if (std::abs(wheelSum_) >= 120) {
        Step(wheelSum_ > 0 ? 1 : -1);
        wheelSum_ = 0;
    }
    return true;
}

intptr_t ToolStyles::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_SELECTOR_CHANGED: Show(combo.Current()); return 0;
    // Sent by the grid after a style was applied or a new object was made.
    case WM_LIBRARY_SHAPE: PostTo(parentWidget(), WM_REFRESH, 0, 0); return 0;
    default: return BaseToolWnd::OnMessage(msg, wParam, lParam);
    }
}

// --- saving a style ------------------------------------------------------------------

bool SaveStyleTemplate(NdScene& scene, NdStyleLib& lib, const std::string& path, const std::string& name)
{
    // An empty name or a refused AddStyle leaves everything untouched.
    if (name.empty() || !lib.AddStyle(name, scene))
        return false;
    if (!lib.Save(path)) {
        // On a failed write the last list entry is popped off before returning false.
        lib.objs.pop_back();
        return false;
    }
    return true;
}

}  // namespace ui
