// StyleDlg: the modeless style dialog. One page at a time, chosen in the
// page combo; the pages listed are those that apply to the selection, and
// the dialog follows the selection while it is open. Every edit goes live
// into the selection; one undo step recorded when it opens lets Cancel give
// everything back. Close (and losing activation to another window of the
// program) posts 1050 to the main window; Escape just closes.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

#include "ui/forms/PnForm.h"
#include "ui/platform/Window.h"

class NdScene;
class QComboBox;
class QPushButton;
class QScrollArea;

namespace ui {

enum : int {
    IDC_STYLE_PAGES = 1315,
    IDC_STYLE_HOST = 1318,
    IDC_STYLE_CLOSE = 1340,
    IDC_STYLE_CANCEL = 1350,
};

class StyleDlg : public Window {
    Q_OBJECT
public:
    // The page the next dialog opens on (process-wide; 0 at start).
    static int& RememberedPage();
    // Top-left for a window of `size` from the stored centre on `screen`,
    // centred on `owner` when it would still reach beyond the screen.
    static QPoint Placement(QPoint storedCentre, QSize size, QRect screen, QRect owner);

    // The main window's way in: opens the one dialog on `page`, or shows
    // that page of the dialog already open.
    static StyleDlg* OpenFor(NdScene& scene, QWidget* mainWnd, int page);
    // The dialog now open, or null.
    static StyleDlg* Active();

    // `mainWnd` receives 1038 and 1050; may be null.
    StyleDlg(NdScene& scene, QWidget* mainWnd);
    ~StyleDlg() override;

    // Builds the pages, shows page `page` (0: the remembered one), places the
    // dialog, records the undo step and shows it.
    void Open(int page);
    void ShowPage(int page);
    int CurrentPage() const { return current_ != nullptr ? current_->Page() : 0; }
    PnForm* CurrentForm() const { return current_; }
    PnForm* Form(int page) const;
    // The page numbers listed in the combo, in order.
    std::vector<int> ListedPages() const;
    QComboBox* PageCombo() const { return combo_; }

    // The selection changed: list the pages that apply and show its values.
    void FollowSelection();
    void CloseOk();
    void CancelDlg();
    void EscapeClose();
    // Another window became active; closes as Close does unless it is one of
    // the dialog's own (colour picker, gradient editor).
    void OnDeactivated(QWidget* nowActive);

    bool OnKeyDown(int key, KeyState keys) override;
    void OnPaint(QPainter& painter) override;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FillCombo(int wanted);
    void Finish();
    // The centre of the window rectangle into the settings.
    void StoreCentre();
    // Frame size minus client size, as measured when the last dialog closed.
    static QSize& FrameExtra();
    // True when the scene is as the dialog found it; the step recorded on
    // opening is then taken back, so the history stays as it was.
    bool ForgetUnchanged();

    NdScene& scene_;
    QWidget* main_;
    QComboBox* combo_ = nullptr;
    QScrollArea* host_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<PnForm*> forms_;  // owned by the Qt tree; in page-build order
    PnForm* current_ = nullptr;
    bool filling_ = false;
    bool finished_ = false;
    bool recorded_ = false;  // opening recorded a step (the scene differed from the newest one)
    int32_t openDepth_ = -1;  // the history position after opening
    std::vector<const void*> selection_;  // the selection the pages were listed for
};

}  // namespace ui
