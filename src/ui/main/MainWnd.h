// MainWnd: the editor's top-level window: the 40-pixel command bar (the File,
// Edit and Help menu buttons, the zoom controls, the product logo), the canvas
// with its rulers and scroll bars, and the size grip. It owns the bar menus
// and their commands, the keyboard shortcuts, the zoom, the unsaved-changes
// prompt, the file dialogs and the window title.
//
// Features that other windows provide are reached through the hook methods
// below (MainWndHooks.cpp); each is the one place its feature is entered from
// the menus, the messages and startup.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/BarControls.h"
#include "ui/controls/Buttons.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/Ruler.h"
#include "ui/controls/SMenu.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/platform/Window.h"

class NdScene;
class NdSceneHolder;
class QLockFile;

namespace ui {

enum : int {
    IDC_BARBTN0 = 1203,
    IDC_SCALEBTN0 = 1282,
    IDC_SCALEBTN1 = 1283,
    IDC_SCALEBTN2 = 1284,
    IDC_VIEW_HSCR = 1285,
    IDC_VIEW_VSCR = 1286,
    IDC_SIZE_GRIP = 1288,
    IDC_VIEW_HRUL = 1289,
    IDC_VIEW_VRUL = 1290,
    IDC_TMP_VAZO2 = 1401,
};

// Answers of the unsaved-changes prompt and of the Yes/No/Cancel question.
enum class Answer { Yes, No, Cancel };

// File menu command numbers.
enum FileCommand : int {
    FILE_NEW = 2,
    FILE_TEMPLATES = 3,
    FILE_OPEN = 4,
    FILE_SAVE = 5,
    FILE_SAVE_AS_PROJECT = 6,
    FILE_IMPORT = 9,
    FILE_PRINT_SETUP = 11,
    FILE_PRINT = 12,
    FILE_EXIT = 13,
    FILE_SAVE_WEB = 14,
    FILE_SAVE_PRINT = 15,
    FILE_SAVE_AS = 16,
    FILE_BRAND_PACK = 17,    // beyond the classic menu: the brand pack
    FILE_SIZE_PREVIEW = 18,  // and the small-size preview (BrandCommands.cpp)
    FILE_RECENT0 = 100,  // the recent projects, 100 .. 107
};

// Edit menu command numbers.
enum EditCommand : int {
    EDIT_NEW_TEXT = 1,
    EDIT_NEW_SHAPE = 2,
    EDIT_IMPORT = 3,
    EDIT_UNDO = 4,
    EDIT_REDO = 5,
    EDIT_COPY = 6,
    EDIT_IMAGE_OPTIONS = 7,
    EDIT_PASTE = 8,
};

// Help menu command numbers.
enum HelpCommand : int {
    HELP_HELP = 1,
    HELP_HOME = 2,
    HELP_UPDATES = 4,
    HELP_ABOUT = 5,
    HELP_FONTS = 10,
};

// The zoom step from `percent`: in (direction 0) to the next leading digit,
// out (1) to the previous one or 9/10 of the place value; 1 .. 10000.
int ZoomStep(int percent, int direction);

class MainWnd : public Window {
    Q_OBJECT
public:
    static constexpr int kZoomLevels[] = {10, 25, 50, 75, 100, 150, 200, 400, 800, 1500};

    static constexpr int kMaxRecent = 8;

    explicit MainWnd(NdScene& scene);
    ~MainWnd() override;

    MainView& View() { return view_; }
    NdScene& Scene() { return scene_; }
    void SetTitle();
    int Zoom() const { return nscale_; }
    void ScaleClick(int percent);
    void ScaleAdd(int direction);
    const SImage& BarImage() const { return bgi; }
    BarButton& BarBtn(int n) { return bbar_[n]; }
    ScaleButton& ZoomButton(int n) { return n == 0 ? vscale_ : n == 1 ? scale1_ : scale2_; }

    // --- bar menus ------------------------------------------------------------
    // Opens bar button `id`'s menu (hover: only while another bar menu is open).
    void MainMenu(int id, bool hover);
    SMenu* OpenMenu() const { return mmenu_.get(); }
    int OpenMenuNumber() const { return mmenu_ && mmenu_->IsOpen() ? nmenu_ : -1; }
    SMenu* ZoomMenu() const { return mscale_.get(); }
    // `atStartup`: the template library opened because no project was named.
    void MenuFile(int command, bool atStartup = false);
    void MenuEdit(int command);
    void MenuHelp(int command);

    // --- files ----------------------------------------------------------------
    // Yes (after saving) counts as No; the answer is No or Cancel.
    Answer SavePrompt();
    // Each true when the file was read or written.
    bool OpenProjectFile(const std::string& path);
    bool SaveProjectTo(const std::string& path);
    bool ImportImageFile(const std::string& path);
    // Save Project (Save Project As when never saved); true when written.
    bool SaveProjectCommand();
    bool SaveProjectAsCommand();
    void SaveAsCommand();
    // Adds library shape `shape` of `category`, or gives it to the selected shapes.
    void LibControl(int category, int shape, int doubleClick);
    // The Save As filter index (1 PNG, 2 WebP, 3 SVG, 4 PDF, 5 EPS, 6 JPEG).
    bool SaveImageAs(const std::string& path, int index);
    std::vector<std::string> RecentProjects() const;
    // The recovery file beside the settings, written by the autosave timer.
    static std::string RecoveryPath();
    void Autosave();
    // At startup: offers the recovery file left by a run that did not end cleanly.
    bool OfferRecovery();

    // --- clipboard ------------------------------------------------------------
    bool CanPaste() const;
    bool CopyToClipboard();
    bool PasteFromClipboard();

    // --- keyboard ---------------------------------------------------------------
    // The shortcut table; true when the key was used.
    bool ShortcutKey(int key, KeyState keys);

    // --- hook points filled in by the windows that provide them ------------------
    // (The ones that open modal windows are virtual: tests answer them.)
    // The template library; true when the scene was replaced.
    virtual bool OpenTemplateLibrary(bool atStartup);
    // A page of the product's web site in the browser.
    void OpenWebPage(const char* page);
    // The help page.
    void ShowHelp();
    // The three floating tool windows, after the main window is shown.
    void CreateToolWindows();
    // Shows or hides tool window `which` (0 objects, 1 styles, 2 edit).
    void ShowToolWindow(int which, bool on);
    // The selection changed: the tool windows and the style dialog follow it.
    void OnSelectionChanged();
    // A mouse press on the canvas: the edit tool closes its open popup menu.
    void OnCanvasPressed();
    // The style dialog on page `page` (-1: its General page).
    virtual void OpenStyleDialog(int page);
    // After a project or template was loaded: the styles window's picture is stale.
    void OnStyleChanged();
    // The image options dialog; true on OK (`forNew`: before a new project).
    virtual bool ShowImageOptions(bool forNew);
    // The JPEG options before a JPEG export; false cancels it.
    virtual bool AskJpegParams();
    void SaveForWeb();
    void SaveForPrint();
    // The Save for Printing file dialog and export; true when a file was written.
    bool SavePrintFile();
    void PrintSetup();
    void Print();
    void InstallFonts();
    // Save As Style Template (message 1047, Alt+S).
    void SaveStyleTemplate();
    // The about box.
    void ShowAbout();
    // BrandCommands.cpp: the brand pack into a chosen folder, the logo at icon
    // sizes on light and dark, and the third-party credits the About box shows.
    void ExportBrandPackCommand();
    void ShowSizePreview();
    static std::string CreditsText();

    // --- questions to the user (tests answer them instead) ------------------------
    virtual Answer AskYesNoCancel(const std::string& text);
    virtual bool AskYesNo(const std::string& text);
    // A line of text (trimmed); empty when cancelled.
    virtual std::string AskText(const std::string& title, const std::string& label);
    // An existing file to open; empty when cancelled.
    virtual std::string AskOpenPath(const std::string& title, const QStringList& filters);
    // A file to write; empty when cancelled. `index` (1-based) in and out.
    virtual std::string AskSavePath(const std::string& title, const QStringList& filters, const std::string& name,
                                    int& index);

    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void OnTimer(int id) override;

private:
    static constexpr int kAutosaveTimer = 7;
    static constexpr int kAutosaveMs = 120000;

    void SizeControls();
    void FillMenu(SMenu& menu, int n);
    void ResetZoom();
    void AfterLoad();
    void AddRecent(const std::string& path);
    void DeleteRecovery();
    bool HoldRecovery();
    bool ExportVectorFile(const std::string& path);
    bool DrawBar(int w, int h);
    void ScaleMenu();

    NdScene& scene_;
    Ruler hrul_;
    Ruler vrul_;
    ViewScroll hscr_;
    ViewScroll vscr_;
    MainView view_;
    BarButton bbar_[3];
    ScaleButton vscale_;
    ScaleButton scale1_;
    ScaleButton scale2_;
    SizeGrip sgrip_;
    ImgLinkButton vazo_;
    SImage bgi;
    std::unique_ptr<SMenu> mscale_;
    std::unique_ptr<SMenu> mmenu_;
    int nmenu_ = -1;
    int nscale_ = 100;
    std::vector<std::string> recentShown_;
    bool exiting_ = false;
    std::unique_ptr<NdSceneHolder> autosaved_;  // what the recovery file holds
    // Held while this run owns the recovery file: a second running copy of
    // the program neither offers nor overwrites the first one's.
    std::unique_ptr<QLockFile> recoveryLock_;
};

}  // namespace ui
