// The three tool windows together: their first rectangles over the main
// window, their creation once the main window is shown, and what the main
// window's messages ask of them (the selection changed, styles changed,
// the canvas was pressed, a library shape was chosen, a style is saved).
#pragma once

#include <QPointer>
#include <QRect>
#include <functional>
#include <string>

#include "ui/tools/ToolEdit.h"
#include "ui/tools/ToolObjects.h"
#include "ui/tools/ToolStyles.h"

class NdScene;
class NdStyleLib;
class ShapeLib;

namespace ui {

struct ToolRects {
    QRect objects;
    QRect styles;
    QRect edit;
};

// The first rectangles (screen pixels) from the main window's client
// rectangle on the screen at interface scale s, each kept inside `screen`.
ToolRects InitialToolRects(const QRect& client, const QRect& screen, float s);
// Moved (then cut) so that it lies inside `screen`.
QRect KeepInside(QRect r, const QRect& screen);

class ToolSet {
public:
    enum Which { kObjects = 0, kStyles = 1, kEdit = 2 };

    // Creates the three windows owned by `main` (which deletes them with
    // itself). False when a window could not be created.
    bool Create(Window& main, NdScene& scene, ShapeLib& shapes, NdStyleLib& styles, const std::string& stylePath,
                const ToolRects& rects);
    bool Exists() const { return edit_ != nullptr; }

    ToolObjects* Objects() const { return objects_; }
    ToolStyles* Styles() const { return styles_; }
    ToolEdit* Edit() const { return edit_; }

    void Show(int which, bool on);
    // 1037 / 1038: the edit tool's buttons follow the selection.
    void SelectionChanged(bool selected);
    // 1050: the style previews are drawn anew (new recent styles); after a
    // style was saved the category list is read again too.
    void StyleChanged();
    // 1039: the edit tool's menu closes.
    void CanvasPressed();
    // 1033: add the library shape or give the selection its outline.
    bool LibraryShape(intptr_t wParam, intptr_t lParam);
    // 1047, Alt+S: asks for a name ("Save As Style Template", "Style Name:")
    // and saves the selection's style into the library; the styles window
    // shows the new list.
    bool SaveStyle(QWidget* parent);
    // The name dialog; Qt's input dialog unless replaced. Empty: cancelled.
    std::function<std::string(QWidget*)> askStyleName;

private:
    NdScene* scene_ = nullptr;
    ShapeLib* shapes_ = nullptr;
    NdStyleLib* styleLib_ = nullptr;
    std::string stylePath_;
    QPointer<ToolObjects> objects_;
    QPointer<ToolStyles> styles_;
    QPointer<ToolEdit> edit_;
};

// The application's tool windows.
ToolSet& AppTools();

}  // namespace ui
