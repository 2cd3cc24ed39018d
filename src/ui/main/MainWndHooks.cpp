// The main window's hook points: the features other windows provide, each
// entered from here only. A body that is still a default keeps the program
// working without the window behind it.
#include "ui/main/MainWnd.h"

#include <QDialog>
#include <QScreen>

#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/dialogs/ImgOptDlg.h"
#include "ui/dialogs/InstallFonts.h"
#include "ui/dialogs/JpegParams.h"
#include "ui/dialogs/PrintDlg2.h"
#include "ui/dialogs/RoTmpLib.h"
#include "ui/dialogs/SaveWeb.h"
#include "ui/forms/StyleDlg.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/WebPages.h"
#include "ui/tools/ToolWindows.h"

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

// The canvas, the edit tool's buttons and the style dialog follow the
// selection.
void MainWnd::OnSelectionChanged()
{
    view_.update();
    AppTools().SelectionChanged(scene_.selected != 0);
    // The style dialog shows the new selection's values.
    if (StyleDlg* styles = StyleDlg::Active())
        styles->FollowSelection();
}

// The edit tool's open menu closes.
void MainWnd::OnCanvasPressed() { AppTools().CanvasPressed(); }

// The style dialog on `page` (0: the page it showed last).
void MainWnd::OpenStyleDialog(int page) { StyleDlg::OpenFor(scene_, this, page); }

// The styles window draws its previews anew, and reads the category list
// again when a style was saved.
void MainWnd::OnStyleChanged() { AppTools().StyleChanged(); }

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
