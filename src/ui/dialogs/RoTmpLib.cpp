/*
 * Runs the template library: a window with category buttons, three gallery-size buttons, new and
 * load buttons and a scrollable gallery of templates. The constructor creates and lays out the
 * controls and restores the last category from the "Tmp" settings. DoModal then spins its own
 * event loop until EndDialog records a Result and quits it. Button clicks, right clicks and menu
 * picks arrive through OnMessage as control ids and go to ChooseCategory, SetSize, OpenTemplate or
 * the tile context menu. The menu's commands reorder, move or delete templates through view_.tmp.
 * The background picture is kept in bgi and rebuilt only when the window size changes.
 */
#include "ui/dialogs/RoTmpLib.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "base/Check.h"
#include "base/Settings.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kScrollWidth = 20;
constexpr int kLogoSize = 34;

// Scales a layout size by the interface scale: at 1.5, Scaled(50) is 75.
int Scaled(float v) { return static_cast<int>(v * UiText::interfaceScale); }

const char* const kSizeIcons[3] = {"application_view_icons.png", "application_view_tile.png",
                                   "application_view_gallery.png"};

const char* const kReorderTexts[6] = {"Move to the Front", "Move to the End",      "Move Up",
                                      "Move Down",         "Move 10 Places Up",    "Move 10 Places Down"};

// Cancel is the default button, so pressing Enter does not confirm.
bool AskOkCancel(QWidget* parent, const std::string& question)
{
    return QMessageBox::question(parent, "Velmora", QString::fromStdString(question),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace

RoTmpLib::RoTmpLib(NdScene& scene, QWidget* parent)
    : Window(parent, Qt::Dialog), scene_(scene), view_(this), vscr_(1, this)
{
    setWindowTitle("Template Library");
    // ContextCommand calls this before a delete. As a plain callable member, it can be replaced.
    confirm = [this](const std::string& question) { return AskOkCancel(this, question); };

    for (int n = 0; n < kTemplateCategories; ++n) {
        // Created with an empty rectangle. OnSize sets the real geometry.
        cats_[n].Create(this, QRect(), IDC_TMP_CAT0 + n);
        cats_[n].label = kTemplateCategoryList[n].name;
    }
    for (int i = 0; i < 3; ++i) {
        sizes_[i].Create(this, QRect(), IDC_TMP_SIZE0 + i);
        (void)sizes_[i].LoadIcon(kSizeIcons[i]);
    }
    newBtn_.Create(this, QRect(), IDC_TMP_NEW);
    newBtn_.label = "New Blank Project...";
    (void)newBtn_.LoadIcon("page.png");
    loadBtn_.Create(this, QRect(), IDC_TMP_LOAD);
    loadBtn_.label = "Load Saved Project...";
    (void)loadBtn_.LoadIcon("page_refresh.png");
    vazo_.Create(this, QRect(), IDC_TMP_VAZO);
    (void)vazo_.LoadPicture("vmr.png");
    // The control is given the window's background picture.
    vazo_.SetBackground(&bgi);
    view_.Create(this, QRect(), IDC_TMP_VIEW);
    vscr_.SetId(IDC_TMP_VSCR);
    vscr_.show();
    view_.SetScrollBar(&vscr_);

    setMinimumSize(Scaled(640), Scaled(480));
    QSize size(Scaled(1100), Scaled(720));
    // The size is never larger than the available screen area.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    // Laid out now, not at the first show, so that the gallery knows its width.
    OnSize(size.width(), size.height());

    // The gallery size starts at 4 every time; the category is the last one.
    Settings& settings = AppSettings();
    settings.SetInt("Tmp", "cols", 4);
    const int cols = settings.GetInt("Tmp", "cols", 4);
    view_.SetCols(cols);
    for (int i = 0; i < 3; ++i)
        sizes_[i].selected = kSizes[i] == view_.Cols();
    int cat = settings.GetInt("Tmp", "cat", 0);
    // A stored category outside the list falls back to the first one.
    if (cat < 0 || cat >= kTemplateCategories)
        cat = 0;
    ChooseCategory(cat);
}

RoTmpLib::~RoTmpLib() = default;

RoTmpLib::Result RoTmpLib::DoModal(QWidget* owner)
{
    // The result stays Cancel unless something ends the dialog with another one. Closing the
    // window, for example, keeps Cancel.
    result_ = Result::Cancel;
    if (!owner)
        owner = parentWidget();
    if (owner) {
        const QRect area = owner->window()->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
        // Kept above its owner by the window manager without being its
        // child: a disabled owner would disable a child dialog too.
        create();
        if (windowHandle() && owner->window()->windowHandle())
            windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Runs until EndDialog quits this loop. loop_ is what lets EndDialog find it.
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    hide();
    return result_;
}

void RoTmpLib::EndDialog(Result result)
{
    result_ = result;
    // An open context menu is closed together with the dialog.
    if (menu_)
        menu_->Close();
    // Outside DoModal there is no loop, so the window is only hidden.
    if (loop_)
        loop_->quit();
    else
        hide();
}

void RoTmpLib::ChooseCategory(int n)
{
    // Out-of-range numbers are ignored. Otherwise the gallery reloads from that category's path
    // and the choice is saved for the next opening.
    if (n < 0 || n >= kTemplateCategories)
        return;
    cat_ = n;
    for (int i = 0; i < kTemplateCategories; ++i) {
        cats_[i].selected = i == n;
        cats_[i].update();
    }
    (void)view_.Load(TemplateFile::CategoryPath(kTemplateCategoryList[n].code));
    AppSettings().SetInt("Tmp", "cat", n);
}

void RoTmpLib::SetSize(int cols)
{
    AppSettings().SetInt("Tmp", "cols", cols);
    view_.SetCols(cols);
    // The selection follows view_.Cols(), the value the view actually took, not the requested one.
    for (int i = 0; i < 3; ++i) {
        sizes_[i].selected = kSizes[i] == view_.Cols();
        sizes_[i].update();
    }
}

bool RoTmpLib::OpenTemplate(int index)
{
    // An index outside the list opens nothing, so a gallery click that yields such an index keeps
    // the dialog open.
    if (index < 0 || index >= view_.tmp.Count())
        return false;
    return view_.tmp.OpenTemplate(index, scene_, UiText::interfaceScale);
}

void RoTmpLib::ContextCommand(int command)
{
    const int index = view_.ContextTile();
    if (index < 0 || index >= view_.tmp.Count())
        return;
    // Reorder commands move the tile within the current category.
    if (command >= TemplateFile::kToFront && command <= TemplateFile::kTenDown) {
        (void)view_.tmp.Reorder(index, command);
    } else if (command >= kCmdMoveTo0 && command < kCmdMoveTo0 + kTemplateCategories) {
        // Moving a tile to the category already shown does nothing.
        if (command - kCmdMoveTo0 == cat_)
            return;
        (void)view_.tmp.MoveTo(index, kTemplateCategoryList[command - kCmdMoveTo0].code);
    } else if (command == kCmdDelete) {
        // With no confirm callback, or on Cancel, nothing happens. Otherwise the template is moved
        // to kDeletedTemplatesCode.
        if (!confirm || !confirm("Are You Sure?"))
            return;
        (void)view_.tmp.MoveTo(index, kDeletedTemplatesCode);
    } else {
        return;
    }
    // Reached only after a command was applied, so the gallery refreshes once.
    view_.TemplatesChanged();
}

void RoTmpLib::OpenContextMenu()
{
    // A negative ContextTile means no tile was hit, and no menu opens.
    if (view_.ContextTile() < 0)
        return;
    if (menu_)
        menu_->Close();
    // A new menu replaces any open one. OnMessage accepts picks only from this instance.
    menu_ = std::make_unique<SMenu>();
    for (int op = TemplateFile::kToFront; op <= TemplateFile::kTenDown; ++op)
        menu_->AddText(op, kReorderTexts[op - 1]);
    menu_->Separator();
    menu_->AddText(-1, "Move to Category", {}, 4);
    for (int c = 0; c < kTemplateCategories; ++c)
        if (c != cat_)
            menu_->AddText(kCmdMoveTo0 + c, kTemplateCategoryList[c].name);
    menu_->Separator();
    menu_->AddText(kCmdDelete, "Delete", "cross_circle.png");
    (void)VM_CHECK_NAMED("menu->Create(this,point)", menu_->Create(this, QCursor::pos()));
    // A window that is not the modal dialog's own is blocked while it runs.
    if (menu_->windowHandle() && windowHandle())
        menu_->windowHandle()->setTransientParent(windowHandle());
}

bool RoTmpLib::DrawBackground(int w, int h)
{
    // Returns false when the image cannot be made. The fill covers the whole window; the gradients
    // and the shaded line cover only the header band.
    if (!bgi.Create(w, h, 0xFFEFF1F1u))
        return false;
    const int header = Scaled(50);
    bgi.GradientRect(0, 0, w, header, 0xFF86B4CAu, 0xFFFFFFFFu, kPi / 2, -0.1f);
    bgi.GradientRect(0, 0, w, header, 0xFF86B4CAu, 0x00FFFFFFu, -kPi / 2, 0.0f);
    bgi.ShadeHLine(header - 1, 0, w, -40);
    return true;
}

void RoTmpLib::OnSize(int w, int h)
{
    const int header = Scaled(50);
    const int bh = Scaled(30);
    const int by = (header - bh) / 2;
    const int bw = Scaled(180);
    newBtn_.setGeometry(10, by, bw, bh);
    loadBtn_.setGeometry(10 + bw + 6, by, bw, bh);
    vazo_.setGeometry(w - 10 - kLogoSize, (header - kLogoSize) / 2, kLogoSize, kLogoSize);
    // The three size buttons sit left of the logo with 3-pixel gaps. At scale 1, bh is 30, so the
    // first button starts at w - 163.
    int x = w - 10 - kLogoSize - 20 - 3 * (bh + 3);
    for (auto& button : sizes_) {
        button.setGeometry(x, by, bh, bh);
        x += bh + 3;
    }
    const int column = Scaled(200);
    for (int n = 0; n < kTemplateCategories; ++n)
        cats_[n].setGeometry(10, header + 10 + n * (bh + 4), column, bh);
    // The gallery fills the space right of the category column and leaves room for the scroll bar.
    // Its width and height never go below 1.
    const int gx = 10 + column + 10;
    const int gw = std::max(w - gx - 10 - kScrollWidth, 1);
    const int gh = std::max(h - header - 10, 1);
    view_.setGeometry(gx, header, gw, gh);
    vscr_.setGeometry(gx + gw, header, kScrollWidth, gh);
    // The show repeats the size the constructor set: the picture stands.
    if (bgi.w != w || bgi.h != h)
        (void)VM_CHECK_NAMED("bgi.Create(dx,dy)", DrawBackground(w, h));
    update();
}

void RoTmpLib::OnPaint(QPainter& painter)
{
    // Rebuilds the background if the window size changed without an OnSize.
    if (bgi.w != width() || bgi.h != height())
        (void)DrawBackground(width(), height());
    ToDevice(painter, bgi, 0, 0);
}

bool RoTmpLib::OnKeyDown(int key, KeyState)
{
    // Other keys are left unhandled and return false.
    if (key != Qt::Key_Escape)
        return false;
    EndDialog(Result::Cancel);
    return true;
}

intptr_t RoTmpLib::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    const int id = static_cast<int>(wParam);
    switch (msg) {
    case WM_BTN_CLICK:
        if (id >= IDC_TMP_CAT0 && id < IDC_TMP_CAT0 + kTemplateCategories)
            ChooseCategory(id - IDC_TMP_CAT0);
        else if (id >= IDC_TMP_SIZE0 && id < IDC_TMP_SIZE0 + 3)
            SetSize(kSizes[id - IDC_TMP_SIZE0]);
        else if (id == IDC_TMP_NEW)
            EndDialog(Result::NewBlank);
        else if (id == IDC_TMP_LOAD)
            EndDialog(Result::LoadSaved);
        else if (id == IDC_TMP_VAZO && openWebPage)
            openWebPage("home");
        else if (id == IDC_TMP_VIEW && OpenTemplate(view_.HoverTile()))
            EndDialog(Result::Opened);
        break;
    case WM_BTN_RIGHT:
        if (id == IDC_TMP_VIEW)
            OpenContextMenu();
        break;
    case WM_MENU_ITEM:
        // Picks are accepted only from the menu currently open.
        if (menu_ && reinterpret_cast<SMenu*>(lParam) == menu_.get())
            ContextCommand(id);
        break;
    default:
        break;
    }
    return 0;
}

void RoTmpLib::closeEvent(QCloseEvent* e)
{
    // Closing the window ends the loop the same way as Cancel.
    EndDialog(Result::Cancel);
    e->accept();
}

}  // namespace ui
