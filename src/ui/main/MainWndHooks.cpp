// The main window's hook points: the features other windows provide, each
// entered from here only. A body that is still a default keeps the program
// working without the window behind it.
#include "ui/main/MainWnd.h"

#include <QScreen>

#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/tools/ToolWindows.h"

namespace ui {

// Default: no library yet, the scene stays as it is.
bool MainWnd::OpenTemplateLibrary(bool atStartup) { return false; }

// Default: no browser hand-off yet.
void MainWnd::OpenWebPage(const char* page) {}

// Default: no help page yet.
void MainWnd::ShowHelp() {}

// The objects library, the styles library and the edit tool, placed over
// the window as it is shown, once.
void MainWnd::CreateToolWindows()
{
    ToolSet& tools = AppTools();
    if (tools.Exists())
        return;
    const QRect client(mapToGlobal(QPoint(0, 0)), size());
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    (void)tools.Create(*this, scene_, ShapeLib::slib, NdStyleLib::stlib, NdStyleLib::DefaultPath(),
                       InitialToolRects(client, screenArea, UiText::interfaceScale));
    if (ToolEdit* edit = tools.Edit())
        edit->onAddFonts = [this] { InstallFonts(); };
}

// 0 objects library, 1 styles library, 2 edit tool.
void MainWnd::ShowToolWindow(int which, bool on) { AppTools().Show(which, on); }

// The canvas and the edit tool's buttons follow the selection.
void MainWnd::OnSelectionChanged()
{
    view_.update();
    AppTools().SelectionChanged(scene_.selected != 0);
}

// The edit tool's open menu closes.
void MainWnd::OnCanvasPressed() { AppTools().CanvasPressed(); }

// Default: no style dialog yet.
void MainWnd::OpenStyleDialog(int page) {}

// The styles window draws its previews anew, and reads the category list
// again when a style was saved.
void MainWnd::OnStyleChanged() { AppTools().StyleChanged(); }

// Default: no dialog; the current image options stand.
bool MainWnd::ShowImageOptions(bool forNew) { return true; }

// Default: no dialog; the stored JPEG settings stand.
bool MainWnd::AskJpegParams() { return true; }

// Default: no Save for Web dialog yet.
void MainWnd::SaveForWeb() {}

// Default: the print file dialog without the print-mode image options.
void MainWnd::SaveForPrint() { (void)SavePrintFile(); }

// Default: no printer yet.
void MainWnd::PrintSetup() {}

// Default: no printer yet.
void MainWnd::Print() {}

// Default: no font installation dialog yet.
void MainWnd::InstallFonts() {}

}  // namespace ui
