/*
 * Sets up and routes the three tool windows: objects, styles and edit. InitialToolRects computes
 * each window's first rectangle from the main window's client area and the interface scale,
 * keeping each on screen. ToolSet::Create stores the scene and libraries and creates the windows
 * as children of the main window. Later calls forward main-window events to whichever windows
 * still exist; QPointer guards every pointer. AppTools gives the single shared ToolSet.
 */
#include "ui/tools/ToolWindows.h"

#include <QInputDialog>
#include <algorithm>

#include "base/Check.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// Truncates toward zero, matching ToolScaled in the tool windows.
int Scaled(float v, float s) { return static_cast<int>(v * s); }

std::string AskName(QWidget* parent)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, "Save As Style Template", "Style Name:", QLineEdit::Normal, QString(), &ok);
    // Cancel gives an empty name, which SaveStyleTemplate refuses.
    return ok ? name.toStdString() : std::string();
}

}  // namespace

QRect KeepInside(QRect r, const QRect& screen)
{
    // An empty screen leaves the rectangle as it is.
    if (screen.isEmpty())
        return r;
    r.setWidth(std::min(r.width(), screen.width()));
    r.setHeight(std::min(r.height(), screen.height()));
    // After shrinking to fit, the rectangle is moved inside. For example, on a 1920-wide screen, a
    // 300-wide rectangle at x 1900 moves to x 1620.
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.left() + screen.width() - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.top() + screen.height() - r.height()));
    return r;
}

ToolRects InitialToolRects(const QRect& client, const QRect& screen, float s)
{
    const int left = client.left(), top = client.top();
    const int right = client.left() + client.width(), bottom = client.top() + client.height();
    const int libTop = top + Scaled(40, s) + 25;
    const int libBottom = bottom - 30;
    // At scale 1, five columns of 43-pixel cells plus 8 each give 255.
    const int objectsWidth = (Scaled(8, s) + Scaled(35, s) + 8) * 5;
    const int stylesWidth = Scaled(256, s);
    const int editWidth = 20 + 3 * Scaled(116, s);
    const int editHeight = 2 * Scaled(30, s) + Scaled(25, s) + 10;
    ToolRects r;
    r.objects = KeepInside(QRect(left + 25, libTop, objectsWidth, libBottom - libTop), screen);
    r.styles = KeepInside(QRect(right - 25 - stylesWidth, libTop, stylesWidth, libBottom - libTop), screen);
    // Centred horizontally; at scale 1 it is 368 by 95 and starts 20 pixels below the client top.
    r.edit = KeepInside(
        QRect(left + (client.width() - editWidth) / 2, top + Scaled(40, s) / 2, editWidth, editHeight), screen);
    return r;
}

bool ToolSet::Create(Window& main, NdScene& scene, ShapeLib& shapes, NdStyleLib& styles, const std::string& stylePath,
                     const ToolRects& rects)
{
    scene_ = &scene;
    shapes_ = &shapes;
    styleLib_ = &styles;
    stylePath_ = stylePath;
    if (!askStyleName)
        askStyleName = AskName;
    // Children of the main window: deleted with it, never before.
    objects_ = new ToolObjects(shapes, &main);
    styles_ = new ToolStyles(scene, styles, shapes, stylePath, &main);
    edit_ = new ToolEdit(scene, &main);
    // Every window is created even after an earlier failure; ok records whether all succeeded.
    bool ok = VM_CHECK_NAMED("tobjs.Create(this,r1)", objects_->Create(&main, rects.objects));
    ok = VM_CHECK_NAMED("tstyles.Create(this,r3)", styles_->Create(&main, rects.styles)) && ok;
    ok = VM_CHECK_NAMED("tedit.Create(this,r2)", edit_->Create(&main, rects.edit)) && ok;
    edit_->ShowButtons(scene.selected != 0);
    return ok;
}

void ToolSet::Show(int which, bool on)
{
    // Any value other than kObjects or kStyles selects the edit window; a deleted window is null
    // and is skipped.
    QWidget* w = which == kObjects ? static_cast<QWidget*>(objects_.data())
                 : which == kStyles ? static_cast<QWidget*>(styles_.data())
                                    : static_cast<QWidget*>(edit_.data());
    if (w)
        w->setVisible(on);
}

void ToolSet::SelectionChanged(bool selected)
{
    if (edit_)
        edit_->ShowButtons(selected);
}

void ToolSet::StyleChanged()
{
    if (!styles_)
        return;
    // A saved style changes the list; new recent styles only the previews.
    if (styles_->NamesChanged())
        styles_->Refresh();
    else
        styles_->DropPicture();
}

void ToolSet::CanvasPressed()
{
    if (edit_)
        edit_->CloseMenu();
}

bool ToolSet::LibraryShape(intptr_t wParam, intptr_t)
{
    if (!scene_ || !shapes_)
        return false;
    // Reverses ObjLibCtrl::Send: wParam 196610 gives category 2 and shape 3.
    const int cat = static_cast<int>(wParam & 0xFFFF);
    const int n = static_cast<int>((wParam >> 16) & 0xFFFF);
    return LibControl(*scene_, *shapes_, cat, n);
}

bool ToolSet::SaveStyle(QWidget* parent)
{
    if (!scene_ || !styleLib_ || !askStyleName)
        return false;
    const std::string name = askStyleName(parent);
    if (!SaveStyleTemplate(*scene_, *styleLib_, stylePath_, name))
        return false;
    if (styles_)
        styles_->Refresh();
    return true;
}

ToolSet& AppTools()
{
    // Created on first call and shared afterwards.
    static ToolSet tools;
    return tools;
}

}  // namespace ui
