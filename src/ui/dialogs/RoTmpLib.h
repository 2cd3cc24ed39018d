// RoTmpLib: the template library dialog. Category buttons down the left, the
// gallery of the chosen category (RoTmpView) with its scroll bar, and along
// the top "New Blank Project...", "Load Saved Project...", the three gallery
// sizes and the product logo (the "home" web page).
//
// Picking a template replaces the scene with a copy of it and closes the
// dialog; the two project buttons close it and leave the rest to the main
// window, which learns what was chosen from DoModal's result. A right press
// on a template opens its context commands: reorder, move to another
// category, delete (into del.dat, after "Are You Sure?"); each rewrites the
// category file at once.
//
// Settings "Tmp": "cat" (the last category, an index; out-of-range reads as
// 0) and "cols" (the gallery size, 4 written each time the dialog opens,
// then read back).
#pragma once

#include <QEventLoop>
#include <functional>
#include <memory>
#include <string>

#include "imaging/SImage.h"
#include "library/TemplateFile.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/controls/BarControls.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/RoTmpView.h"
#include "ui/controls/SMenu.h"
#include "ui/platform/Window.h"

class NdScene;

namespace ui {

class RoTmpLib : public Window {
    Q_OBJECT
public:
    enum class Result { Cancel, Opened, NewBlank, LoadSaved };

    enum : int {
        IDC_TMP_VAZO = 1400,
        IDC_TMP_CAT0 = 1410,   // + category index
        IDC_TMP_SIZE0 = 1430,  // + 0, 1, 2: sizes 4, 3, 2
        IDC_TMP_NEW = 1440,
        IDC_TMP_LOAD = 1441,
        IDC_TMP_VIEW = 1442,
        IDC_TMP_VSCR = 1443,
    };

    // Context command numbers: Reorder's operations 1 to 6 keep theirs.
    enum : int {
        kCmdMoveTo0 = 100,  // + category index
        kCmdDelete = 200,
    };

    static constexpr int kSizes[3] = {4, 3, 2};

    explicit RoTmpLib(NdScene& scene, QWidget* parent = nullptr);
    ~RoTmpLib() override;

    // Shows the dialog application-modal, centred on `owner` (else on its
    // parent), and returns once it is closed.
    Result DoModal(QWidget* owner = nullptr);
    void EndDialog(Result result);
    Result GetResult() const { return result_; }
    bool IsRunning() const { return loop_ != nullptr; }

    // Highlights category n's button, loads its file into the gallery and
    // remembers it in the settings.
    void ChooseCategory(int n);
    int Category() const { return cat_; }
    // One of 4, 3, 2: stored in the settings, the gallery laid out again.
    void SetSize(int cols);
    // OpenTemplate: the scene becomes a copy of template `index`.
    bool OpenTemplate(int index);
    // A context command on the template the context menu was opened for.
    void ContextCommand(int command);

    RoTmpView& View() { return view_; }
    ViewScroll& ScrollBar() { return vscr_; }
    DlgButton& CategoryButton(int n) { return cats_[n]; }
    DlgButton& SizeButton(int i) { return sizes_[i]; }
    DlgButton& NewButton() { return newBtn_; }
    DlgButton& LoadButton() { return loadBtn_; }
    SMenu* ContextMenu() const { return menu_.get(); }

    // Opens a page of the product's web site (the main window's OpenWebPage).
    std::function<void(const char*)> openWebPage;
    // Asks an OK / Cancel question; true for OK. A message box unless replaced.
    std::function<bool(const std::string&)> confirm;

    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;
    bool OnKeyDown(int key, KeyState keys) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void OpenContextMenu();
    bool DrawBackground(int w, int h);

    NdScene& scene_;
    DlgButton cats_[kTemplateCategories];
    DlgButton sizes_[3];
    DlgButton newBtn_;
    DlgButton loadBtn_;
    ImgLinkButton vazo_;
    RoTmpView view_;
    ViewScroll vscr_;
    std::unique_ptr<SMenu> menu_;
    SImage bgi;
    int cat_ = 0;
    Result result_ = Result::Cancel;
    QEventLoop* loop_ = nullptr;
};

}  // namespace ui
