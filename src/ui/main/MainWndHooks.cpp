// The main window's hook points: the features other windows provide, each
// entered from here only. A body that is still a default keeps the program
// working without the window behind it.
#include "ui/main/MainWnd.h"

#include "scene/NdScene.h"
#include "ui/dialogs/RoTmpLib.h"
#include "ui/platform/WebPages.h"

namespace ui {

// The library runs modal over this window (the caller has offered to save
// and disabled the window). Its two project buttons continue here without a
// second unsaved-changes prompt: the user has just answered it. At startup
// the library behaves the same; the scene is empty then.
bool MainWnd::OpenTemplateLibrary(bool /*atStartup*/)
{
    RoTmpLib dlg(scene_);
    dlg.openWebPage = [this](const char* page) { OpenWebPage(page); };
    const RoTmpLib::Result result = dlg.DoModal(this);
    // The window is disabled while the library runs; the dialogs that follow
    // hang from it and would be disabled with it.
    setEnabled(true);
    switch (result) {
    case RoTmpLib::Result::Opened:
        return true;
    case RoTmpLib::Result::NewBlank:
        if (!ShowImageOptions(true))
            return false;
        scene_.Reset();
        ResetZoom();
        scene_.MarkSaved();
        return true;
    case RoTmpLib::Result::LoadSaved: {
        const std::string path =
            AskOpenPath("Open Velmora Project File", {"Velmora Project File (*.vm4 *.vm8 *.json)"});
        return !path.empty() && OpenProjectFile(path);
    }
    case RoTmpLib::Result::Cancel:
        break;
    }
    return false;
}

void MainWnd::OpenWebPage(const char* page) { (void)OpenWebPageInBrowser(page); }

void MainWnd::ShowHelp() { (void)OpenHelpPage(); }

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
