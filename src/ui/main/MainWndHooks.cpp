// The main window's hook points: the features other windows provide, each
// entered from here only. A body that is still a default keeps the program
// working without the window behind it.
#include "ui/main/MainWnd.h"

#include <QDialog>

#include "scene/NdScene.h"
#include "ui/dialogs/ImgOptDlg.h"
#include "ui/dialogs/InstallFonts.h"
#include "ui/dialogs/JpegParams.h"
#include "ui/dialogs/PrintDlg2.h"
#include "ui/dialogs/SaveWeb.h"
#include "ui/main/WindowMessages.h"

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

bool MainWnd::ShowImageOptions(bool forNew)
{
    ImgOptDlg dlg(scene_, false, this, [this] { PostMessage(WM_REFRESH, 1); });
    const bool ok = dlg.exec() == QDialog::Accepted;
    scene_.valid = 0;  // the content was measured at zoom 1
    view_.update();
    return ok;
}

bool MainWnd::AskJpegParams() { return ui::AskJpegParams(this); }

void MainWnd::SaveForWeb()
{
    SaveWeb dlg(scene_, this, [this](const char* page) { OpenWebPage(page); });
    dlg.exec();
    scene_.valid = 0;
    view_.update();
}

void MainWnd::SaveForPrint()
{
    ImgOptDlg dlg(scene_, true, this, [this] { PostMessage(WM_REFRESH, 1); });
    const bool ok = dlg.exec() == QDialog::Accepted;
    scene_.valid = 0;
    view_.update();
    if (ok)
        (void)SavePrintFile();
}

void MainWnd::PrintSetup() { PrintState::Setup(this); }

void MainWnd::Print()
{
    (void)PrintState::Print(this, scene_);
    scene_.valid = 0;  // printing rendered the scene at the printer's scale
    view_.update();
}

void MainWnd::InstallFonts()
{
    class ui::InstallFonts dlg(this);
    dlg.exec();
}

}  // namespace ui
