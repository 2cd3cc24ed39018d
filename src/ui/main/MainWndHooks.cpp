// The main window's hook points: the features other windows provide, each
// entered from here only. A body that is still a default keeps the program
// working without the window behind it.
#include "ui/main/MainWnd.h"

#include "scene/NdScene.h"

namespace ui {

// Default: no library yet, the scene stays as it is.
bool MainWnd::OpenTemplateLibrary(bool atStartup) { return false; }

// Default: no browser hand-off yet.
void MainWnd::OpenWebPage(const char* page) {}

// Default: no help page yet.
void MainWnd::ShowHelp() {}

// Default: no tool windows yet.
void MainWnd::CreateToolWindows() {}

// Default: no tool windows yet.
void MainWnd::ShowToolWindow(int which, bool on) {}

// Default: only the canvas follows the selection.
void MainWnd::OnSelectionChanged() { view_.update(); }

// Default: no edit tool with a popup yet.
void MainWnd::OnCanvasPressed() {}

// Default: no style dialog yet.
void MainWnd::OpenStyleDialog(int page) {}

// Default: no styles window to refresh yet.
void MainWnd::OnStyleChanged() {}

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
