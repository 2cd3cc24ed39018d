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
#include "ui/dialogs/RoTmpLib.h"
#include "ui/dialogs/SaveWeb.h"
#include "ui/forms/StyleDlg.h"
#include "ui/main/WindowMessages.h"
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
    switch (dlg.DoModal(this)) {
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
void MainWnd::OnSelectionChanged()
{
    view_.update();
    // The style dialog shows the new selection's values.
    if (StyleDlg* styles = StyleDlg::Active())
        styles->FollowSelection();
}

// Default: no edit tool with a popup yet.
void MainWnd::OnCanvasPressed() {}

// The style dialog on `page` (0: the page it showed last).
void MainWnd::OpenStyleDialog(int page) { StyleDlg::OpenFor(scene_, this, page); }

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
