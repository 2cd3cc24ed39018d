// ToolStyles: the "Styles Library" tool window. A category selector over a
// grid of style previews (StyleLibCtrl). A click applies the cell's style to
// the selected shapes and texts (one undo step) or, with none selected,
// offers a new shape or text with it. Keys and the wheel step through the
// categories; Delete removes a user style after asking.
//
// The previews of a category are drawn once into one picture and kept until
// the size or the category changes, or the owner drops it (after a project
// or template brought new recent styles, message 1050).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/ComboList.h"
#include "ui/controls/SMenu.h"
#include "ui/tools/BaseToolWnd.h"

class NdScene;
class NdShape;
class NdStyleLib;
class ShapeLib;

namespace ui {

class StyleLibCtrl : public BaseButton {
    Q_OBJECT
public:
    StyleLibCtrl(NdScene& scene, NdStyleLib& lib, ShapeLib& shapes, QWidget* parent = nullptr);
    ~StyleLibCtrl() override;

    void SetCategory(int cat);
    int Category() const { return category_; }
    // The next paint draws the previews anew.
    void DropPicture();
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int HoverColumn() const { return hoverColumn_; }
    int HoverRow() const { return hoverRow_; }
    // How many times the preview picture was drawn.
    int PictureDraws() const { return pictureDraws_; }
    SMenu* Menu() const { return menu_.get(); }
    // The grid for the control's size (columns, rows, cell size) without painting.
    void LayoutGrid(int w, int h);
    // What a click on cell (column j, row i) does.
    void ApplyCell(int j, int i, QPoint screen);

    void Paint(SImage& si, int w, int h) override;
    bool Moved(int x, int y) override;
    bool Left() override;
    bool PressedAt(int x, int y) override;
    void Dragged(int, int) override {}
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    bool DrawPicture(int w, int h);
    bool CellAt(int x, int y, int& j, int& i) const;
    IRect CellRect(int j, int i) const;
    void NewObjectWithStyle(int item);

    NdScene& scene_;
    NdStyleLib& lib_;
    ShapeLib& shapes_;
    int category_ = 0;
    SImage img;
    int imgW_ = -1, imgH_ = -1, imgCategory_ = -1;
    int columns_ = 0, rows_ = 0;
    float cellW_ = 0, cellH_ = 0;
    int hoverColumn_ = -1, hoverRow_ = -1;
    int pictureDraws_ = 0;
    std::unique_ptr<NdShape> sample_;
    std::unique_ptr<SMenu> menu_;
};

class ToolStyles : public BaseToolWnd {
    Q_OBJECT
public:
    ToolStyles(NdScene& scene, NdStyleLib& lib, ShapeLib& shapes, std::string libraryPath, QWidget* parent = nullptr);

    // "Styles Library", BSZ_ALL.
    [[nodiscard]] bool Create(QWidget* parent, const QRect& rect);
    // Category names again, the first category, the previews drawn anew.
    void Refresh();
    // The previews are drawn anew at the next paint (message 1050).
    void DropPicture();
    // Whether the category list no longer shows the library's names (a
    // style was saved or removed elsewhere).
    bool NamesChanged() const;

    ComboList& Combo() { return combo; }
    StyleLibCtrl& Grid() { return stylelib; }
    const std::string& LibraryPath() const { return path_; }

    // Asks "Are you sure you wish to remove this style?" (OK and Cancel); a
    // message box unless replaced.
    std::function<bool(const std::string&)> confirm;

    bool OnKeyDown(int key, KeyState keys) override;
    bool OnMouseWheel(KeyState keys, int delta, int x, int y) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

private:
    void Show(int cat);
    void Step(int direction);
    void RemoveCurrent();

    NdStyleLib& lib_;
    std::string path_;
    ComboList combo;
    StyleLibCtrl stylelib;
    int wheelSum_ = 0;
};

// Save As Style Template: the selection's style joins the library under
// `name` and the file is rewritten atomically. Nothing happens for an empty
// name or a selection that is not exactly one shape or text; a failed write
// shows "File could not be saved: " and leaves both the file and the library
// as they were. True when the style was added and saved.
bool SaveStyleTemplate(NdScene& scene, NdStyleLib& lib, const std::string& path, const std::string& name);

}  // namespace ui
