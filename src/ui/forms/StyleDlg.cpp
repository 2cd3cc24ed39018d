/*
 * Runs the single modeless style dialog, reached through OpenFor, which reuses the open dialog or
 * builds one and calls Open. The constructor lays out fixed widgets in dialog units and parents
 * every page form hidden. FillCombo lists only the pages whose EffectState is not negative and
 * creates their forms lazily; ShowPage swaps the chosen form into the scroll area. Open saves an
 * undo step and the history position. OK, Cancel, Escape, the title bar and losing activation all
 * set finished_, so the closing work runs once; that work is trimming the undo step if nothing
 * changed and storing the centre.
 */
#include "ui/forms/StyleDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTimer>

#include "base/Settings.h"
#include "scene/NdScene.h"
#include "ui/forms/FoPages.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// At scale 1, Dlu(7, 7, 25, 12) gives x 11, y 11, width 38 and height 20.
QRect Dlu(int l, int t, int w, int h) { return QRect(PnForm::DluX(l), PnForm::DluY(t), PnForm::DluX(w), PnForm::DluY(h)); }

bool IsOwnWindow(const QWidget* dialog, const QWidget* w)
{
    // Walks up the parent chain, so any window parented somewhere under the dialog counts as its
    // own.
    for (; w != nullptr; w = w->parentWidget())
        if (w == dialog)
            return true;
    return false;
}

}  // namespace

namespace {

QPointer<StyleDlg>& OpenDialog()
{
    // A QPointer clears itself when the dialog is deleted, which WA_DeleteOnClose does after
    // closing.
    static QPointer<StyleDlg> dialog;
    return dialog;
}

// The selected objects, to tell a new selection from a redraw request.
std::vector<const void*> SelectionOf(const NdScene& scene)
{
    std::vector<const void*> s;
    // Compared by identity and in scene order, so a change in membership or order both count as a
    // new selection.
    for (const auto& o : scene.objs)
        if (o->selected)
            s.push_back(o.get());
    return s;
}

}  // namespace

StyleDlg* StyleDlg::OpenFor(NdScene& scene, QWidget* mainWnd, int page)
{
    // A finished dialog still waiting for deletion is not reused; a new one is built instead.
    if (StyleDlg* open = Active()) {
        // Page 0 leaves the shown page as it is.
        if (page > 0)
            open->ShowPage(page);
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dlg = new StyleDlg(scene, mainWnd);
    OpenDialog() = dlg;
    dlg->Open(page);
    return dlg;
}

StyleDlg* StyleDlg::Active()
{
    StyleDlg* d = OpenDialog().data();
    return d != nullptr && !d->finished_ ? d : nullptr;
}

int& StyleDlg::RememberedPage()
{
    static int page = 0;
    return page;
}

QPoint StyleDlg::Placement(QPoint storedCentre, QSize size, QRect screen, QRect owner)
{
    // Example: with no stored centre (0, 0) and a 255 by 301 window, the top-left is (-127, -150).
    QPoint tl(storedCentre.x() - size.width() / 2, storedCentre.y() - size.height() / 2);
    const int sw = screen.width(), sh = screen.height();
    const QPoint rel = tl - screen.topLeft();
    // The top-left must be at least 30 pixels inside the top and left edges and 100 short of the
    // right and bottom. If not, as in the example on a 1920 by 1080 screen, the window goes to
    // (1313, 210).
    if (rel.x() < 30 || rel.y() < 30 || rel.x() > sw - 100 || rel.y() > sh - 100)
        tl = screen.topLeft() + QPoint(sw * 3 / 4 - size.width() / 2, sh / 3 - size.height() / 2);
    const QRect placed(tl, size);
    // The owner-centred fallback is used without checking it again.
    if (!screen.contains(placed))
        tl = owner.center() - QPoint(size.width() / 2, size.height() / 2);
    return tl;
}

StyleDlg::StyleDlg(NdScene& scene, QWidget* mainWnd)
    : Window(mainWnd, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), scene_(scene), main_(mainWnd)
{
    setWindowTitle("Style");
    // close() therefore deletes the dialog, and OpenDialog's pointer goes null.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font("Arial");
    font.setPointSize(8);
    setFont(font);
    setFixedSize(PnForm::DluX(170), PnForm::DluY(185));

    auto* label = new QLabel("Page:", this);
    label->setGeometry(Dlu(7, 7, 25, 12));
    combo_ = new QComboBox(this);
    combo_->setGeometry(Dlu(33, 6, 129, 13));
    host_ = new QScrollArea(this);
    host_->setGeometry(Dlu(7, 23, 155, 128));
    host_->setFrameShape(QFrame::NoFrame);
    host_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form stretches to the viewport's width, and its minimum height makes the area scroll
    // vertically.
    host_->setWidgetResizable(true);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Dlu(7, 155, 155, 2));
    close_ = new QPushButton("OK", this);
    close_->setGeometry(Dlu(58, 163, 50, 14));
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setGeometry(Dlu(112, 163, 50, 14));
    connect(close_, &QPushButton::clicked, this, [this] { CloseOk(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelDlg(); });
    // filling_ mutes changes made by the code itself; i is -1 while the combo is cleared.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_ && i >= 0)
            ShowPage(combo_->itemData(i).toInt());
    });

    // The page-build order of the combo.
    forms_ = {new FoGeneral(scene_, main_),  new FoText(scene_, main_),   new FoGradient(scene_, main_),
              new FoOutShad(scene_, main_),  new FoOutGlow(scene_, main_), new FoInShad(scene_, main_),
              new FoInGlow(scene_, main_),   new FoEmboss(scene_, main_), new FoStroke(scene_, main_),
              new FoGlitter(scene_, main_),  new FoReflect(scene_, main_)};
    // The dialog owns every form through Qt's parent tree, and each stays hidden until shown.
    for (PnForm* f : forms_) {
        f->setParent(this);
        f->hide();
    }
}

StyleDlg::~StyleDlg() = default;

PnForm* StyleDlg::Form(int page) const
{
    // Returns the first form with that page number, or null.
    for (PnForm* f : forms_)
        if (f->Page() == page)
            return f;
    return nullptr;
}

std::vector<int> StyleDlg::ListedPages() const
{
    std::vector<int> pages;
    for (int i = 0; i < combo_->count(); ++i)
        pages.push_back(combo_->itemData(i).toInt());
    return pages;
}

void StyleDlg::FillCombo(int wanted)
{
    filling_ = true;
    combo_->clear();
    int selected = -1;
    for (PnForm* f : forms_) {
        // A negative state means the page does not apply to the selection; it is neither listed
        // nor created.
        if (scene_.EffectState(f->Page()) < 0)
            continue;
        if (!f->Created()) {
            // Created at the viewport's width and kept hidden until ShowPage puts it in the scroll
            // area.
            f->Create(this, host_->viewport()->width());
            f->hide();
        }
        combo_->addItem(QString::fromStdString(f->Title()), f->Page());
        if (f->Page() == wanted)
            selected = combo_->count() - 1;
    }
    // If the wanted page is not listed, the first entry is selected and the remembered page
    // becomes 1.
    if (selected < 0) {
        selected = 0;
        RememberedPage() = 1;
    }
    // Because filling_ is still set, ShowPage does not run from here; callers show the page
    // themselves.
    combo_->setCurrentIndex(selected);
    filling_ = false;
}

void StyleDlg::Open(int page)
{
    // Page 0 reopens on the page remembered from the last dialog.
    if (page != 0)
        RememberedPage() = page;
    // Recorded so FollowSelection can tell a new selection from a redraw.
    selection_ = SelectionOf(scene_);
    FillCombo(RememberedPage());
    // Shows whatever the combo settled on, which may differ from the page that was asked for.
    ShowPage(combo_->itemData(combo_->currentIndex()).toInt());
    const QPoint centre(AppSettings().GetInt("StyleDlg", "Cx", 0), AppSettings().GetInt("StyleDlg", "Cy", 0));
    QScreen* screen = main_ != nullptr && main_->screen() != nullptr ? main_->screen() : QApplication::primaryScreen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // The owner's rectangle in screen coordinates, for the fallback in Placement.
    const QRect ownerRect = main_ != nullptr ? QRect(main_->mapToGlobal(QPoint(0, 0)), main_->size()) : screenRect;
    // The frame is not known before the window is shown: the one measured
    // when the last dialog closed stands in, so that a dialog reopens where
    // the last one was instead of creeping by half the frame each time.
    move(Placement(centre, size() + FrameExtra(), screenRect, ownerRect));
    // The state before the dialog's edits, for Cancel.
    recorded_ = scene_.SaveUndo();
    // SaveUndo's result tells whether a step was added; pundo is then the position Cancel and
    // ForgetUnchanged compare against.
    openDepth_ = scene_.pundo;
    show();
    // Active from the start, as a dialog that was just opened is: otherwise
    // a click elsewhere would not count as leaving it until the user had
    // clicked into it once.
    raise();
    activateWindow();
}

void StyleDlg::ShowPage(int page)
{
    PnForm* form = Form(page);
    // An unknown page or the page already shown leaves everything as it is.
    if (form == nullptr || form == current_)
        return;
    if (!form->Created())
        form->Create(this, host_->viewport()->width());
    if (current_ != nullptr) {
        // takeWidget hands the old form back without deleting it, and reparenting keeps it owned
        // by the dialog.
        current_->hide();
        (void)host_->takeWidget();
        current_->setParent(this);
        current_->hide();
    }
    current_ = form;
    host_->setWidget(form);
    form->show();
    // Loads the values for the current selection into the newly shown form.
    form->Refresh();
    RememberedPage() = page;
    // The combo follows a page chosen from outside; filling_ stops that change from calling
    // ShowPage again.
    for (int i = 0; i < combo_->count(); ++i) {
        if (combo_->itemData(i).toInt() == page && combo_->currentIndex() != i) {
            filling_ = true;
            combo_->setCurrentIndex(i);
            filling_ = false;
        }
    }
}

void StyleDlg::FollowSelection()
{
    // Redraw requests after the dialog's own edits come this way too; only a
    // new selection lists the pages again.
    std::vector<const void*> now = SelectionOf(scene_);
    // An unchanged selection means a redraw after the dialog's own edit, so the combo is left
    // alone.
    if (now == selection_)
        return;
    selection_ = std::move(now);
    const int page = CurrentPage();
    FillCombo(page);
    const int shown = combo_->itemData(combo_->currentIndex()).toInt();
    // If the current page no longer applies, FillCombo selected the first page and that page is
    // shown. Otherwise the same page is refreshed for the new selection.
    if (shown != page)
        ShowPage(shown);
    else if (current_ != nullptr)
        current_->Refresh();
}

bool StyleDlg::ForgetUnchanged()
{
    // With a step recorded, DropUnchangedUndo decides and takes the step back. Without one, the
    // scene counts as unchanged only while the position is still openDepth_ and that step equals
    // the scene.
    if (recorded_)
        return scene_.DropUnchangedUndo(openDepth_);
    // Nothing was recorded because the newest step already was this state.
    return openDepth_ >= 0 && scene_.pundo == openDepth_ &&
           static_cast<size_t>(openDepth_) < scene_.undoes.size() &&
           scene_.undoes[static_cast<size_t>(openDepth_)]->Equals(scene_);
}

QSize& StyleDlg::FrameExtra()
{
    static QSize extra(0, 0);
    return extra;
}

void StyleDlg::StoreCentre()
{
    const QRect frame = frameGeometry();
    // The difference between frame and client size is measured here, because Open cannot know the
    // frame before the window is shown.
    FrameExtra() = frame.size() - size();
    AppSettings().SetInt("StyleDlg", "Cx", frame.center().x());
    AppSettings().SetInt("StyleDlg", "Cy", frame.center().y());
}

void StyleDlg::Finish()
{
    // The flag set next also makes closeEvent skip the closing work that Finish already did.
    if (finished_)
        return;
    finished_ = true;
    (void)ForgetUnchanged();
    StoreCentre();
    close();
}

void StyleDlg::CloseOk()
{
    if (finished_)
        return;
    // OK tells the main window that styling ended, and only then closes.
    if (main_ != nullptr)
        PostTo(main_, WM_AFTER_STYLE, 0, 0);
    Finish();
}

void StyleDlg::CancelDlg()
{
    if (finished_)
        return;
    // If the scene is unchanged, nothing is undone. Otherwise one Undo returns to the step saved
    // in Open, and the main window redraws.
    if (!ForgetUnchanged()) {
        scene_.Undo();
        if (main_ != nullptr)
            PostTo(main_, WM_REFRESH, 0, 0);
    }
    Finish();
}

// Escape closes without posting the after-style message; the edits made so far stay.
void StyleDlg::EscapeClose() { Finish(); }

void StyleDlg::OnDeactivated(QWidget* nowActive)
{
    // Only another window of the program counts: a window manager that
    // briefly activates nothing must not close the dialog, nor may a message
    // box (it may belong to an editor the dialog opened).
    if (finished_ || nowActive == nullptr || IsOwnWindow(this, nowActive) || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget() != nullptr)
        return;
    CloseOk();
}

void StyleDlg::changeEvent(QEvent* e)
{
    Window::changeEvent(e);
    // Deferred to the next event-loop pass, so the active window has changed before OnDeactivated
    // reads it.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        QTimer::singleShot(0, this, [this] { OnDeactivated(QApplication::activeWindow()); });
}

void StyleDlg::closeEvent(QCloseEvent* e)
{
    // The title bar's close button closes as Close does.
    if (!finished_) {
        // Does CloseOk's work inline, because the dialog is already closing and Finish would call
        // close() again.
        if (main_ != nullptr)
            PostTo(main_, WM_AFTER_STYLE, 0, 0);
        finished_ = true;
        (void)ForgetUnchanged();
        StoreCentre();
    }
    Window::closeEvent(e);
}

bool StyleDlg::OnKeyDown(int key, KeyState)
{
    // Escape is handled here and reported as consumed.
    if (key == Qt::Key_Escape) {
        EscapeClose();
        return true;
    }
    return false;
}

// Fills the dialog with the palette's button colour.
void StyleDlg::OnPaint(QPainter& painter) { painter.fillRect(rect(), palette().color(QPalette::Button)); }

}  // namespace ui
