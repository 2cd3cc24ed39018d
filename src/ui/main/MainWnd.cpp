/*
 * Implements the editor's main window. It lays out and paints the top bar, the rulers, the scroll
 * bars and the canvas view, and turns button, menu and keyboard notices into commands on the
 * shared scene. Child controls report through OnMessage, which sends each notice to the File, Edit
 * or Help handlers or to zoom; commands that change the picture post refresh messages back to the
 * window rather than repainting at once. Project files are read into a scratch scene before the
 * real open, and saves run through ShowsMessage so that failures are noticed. A timer writes a
 * recovery copy guarded by a lock file, and the clipboard carries the selection in the program's
 * own format plus PNG and SVG renderings.
 */
#include "ui/main/MainWnd.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLockFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Check.h"
#include "base/Messages.h"
#include "base/Settings.h"
#include "export/ClipboardBlock.h"
#include "export/ExportVector.h"
#include "export/RasterExport.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdBitmap.h"
#include "scene/NdFactory.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "ui/dialogs/ExportProgress.h"
#include "scene/NdText.h"
#include "scene/StBase.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/ResManager.h"
#include "ui/tools/ToolObjects.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;

// Sizes are given at 96-DPI-like units and multiplied by the interface scale, then truncated: at
// scale 1.44, Scaled(40) is 57 (57.6 cut down), Scaled(100) is 144.
int Scaled(float v) { return static_cast<int>(v * UiText::interfaceScale); }

// Turns a zoom percentage into its label, so 150 becomes "150%"; the 16-byte buffer holds any int
// with the sign.
std::string Percent(int p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", p);
    return text;
}

const char* const kAppName = "Velmora";
const char* const kSavePromptText = "Velmora Project file was not saved. Would you like to save changes?";
const char* const kOpenErrorText = "File could not be opened: ";
const char* const kLoadErrorText = "File couldn't be loaded: ";
const char* const kClipboardErrorText = "Clipboard couldn't be opened";
const char* const kRecoveryQuestion =
    "Velmora did not close normally last time. Would you like to recover the project it saved automatically?";

// Runs `step` with the user messages it shows passed on (or swallowed) and
// answers whether it showed any: the project and picture readers report
// their own failures, and the callers need to know that one happened.
template <typename Step>
bool ShowsMessage(Step step, bool swallow = false)
{
    // Set by the hook on any message during the step, whether or not the message is passed on.
    bool shown = false;
    MessageHook previous;
    // `previous` receives the hook that was in place, and the lambda reads it by reference, so
    // forwarding reaches the outer hook; with none installed the text goes to stderr.
    previous = SetMessageHook([&](const std::string& text) {
        shown = true;
        if (swallow)
            return;
        if (previous)
            previous(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    });
    step();
    // The outer hook is put back once the step returns, so nesting ShowsMessage calls stacks hooks
    // correctly.
    SetMessageHook(previous);
    return shown;
}

// Settings keys for the recent list run "p0", "p1", ... up to kMaxRecent - 1.
std::string RecentKey(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "p%d", i);
    return key;
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The extension keeps its dot and is lowered byte by byte: "Logo.PNG" gives ".png", "a.tar.JSON"
// gives ".json", and a name without a dot gives "".
std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The three project extensions the Open dialog also lists; drag-and-drop uses this to tell
// projects from pictures.
bool IsProjectPath(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".vm4" || ext == ".vm8" || ext == ".json";
}

bool IsPicturePath(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// A copy of `obj` of the same kind.
std::unique_ptr<NdObj> Clone(const NdObj& obj)
{
    // MakeObject picks the class by the stored type; when it yields nothing the null is returned
    // and callers skip the object.
    std::unique_ptr<NdObj> copy = MakeObject(obj.type);
    if (copy)
        obj.CopyTo(*copy);
    return copy;
}

QImage ToQImage(const SImage& image)
{
    // copy() gives the QImage its own pixel buffer, so the result stays valid after `image`
    // changes or is freed.
    return ImageView(image).copy();
}

bool FromQImage(const QImage& source, SImage& out)
{
    // Converting first means each row is 4 bytes per pixel in premultiplied ARGB, matching the
    // byte layout the rows are copied into.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image (undecodable clipboard data) or a failed allocation both answer false, leaving
    // `out` for the caller to discard.
    if (image.isNull() || !out.Create(image.width(), image.height(), 0))
        return false;
    // Rows are copied one at a time because QImage rows may be padded; the target offset y * out.w
    // assumes `out` is packed at exactly its width.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.buf + static_cast<size_t>(y) * static_cast<size_t>(out.w), image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    return true;
}

// Qt's filter strings end in their patterns: "label (*.a *.b)".
QStringList SaveAsFilters()
{
    // The order matters: the 1-based position in this list is the index SaveImageAs and the "ext2"
    // setting use, with 1, 2 and 6 raster and 3 to 5 vector.
    return {"PNG file (*.png)",
            "Google WebP for Web, SEO boost! (*.webp)",
            "vector SVG for Web & Print (layers can be edited in any vector software) (*.svg)",
            "vector PDF for Print (layers can be edited in any vector software) (*.pdf)",
            "vector EPS for HQ Printing (*.eps)",
            "JPEG File Raster (*.jpg)"};
}

QStringList PrintFilters()
{
    // Positions 1 to 3 are vector exports and 4 is the PNG raster, as SavePrintFile tests.
    return {"Scalable Vector Graphics (*.svg)", "Adobe Portable Document (*.pdf)", "Adobe PostScript (*.eps)",
            "Raster PNG file (*.png)"};
}

// The extension a filter string names first ("png" for "PNG file (*.png)").
QString FilterExtension(const QString& filter)
{
    // lastIndexOf skips any earlier parenthesis in the label, such as "(layers can be edited
    // ...)", and finds the pattern group at the end.
    const int star = filter.lastIndexOf("(*.");
    if (star < 0)
        return {};
    QString ext = filter.mid(star + 3);
    const int end = ext.indexOf(QRegularExpression("[ )]"));
    // The extension stops at the first space or closing parenthesis: "(*.vm4 *.vm8 *.json)" gives
    // "vm4", "(*.png)" gives "png", and a filter without "(*." gives "".
    return end < 0 ? ext : ext.left(end);
}

}  // namespace

// Steps a zoom percentage to the next round value in its leading digit: `place` grows to the power
// of ten of that digit, so 150 gives place 100 and digit 1.
int ZoomStep(int percent, int direction)
{
    // Traced: 150 up gives (1 + 1) * 100 = 200, and 75 up gives 80.
    int place = 1;
    while (percent / place >= 10)
        place *= 10;
    const int g = percent / place;
    // Direction 0 is up (the IDC_SCALEBTN1 button) and any other value is down.
    int next;
    if (direction == 0)
        next = (g + 1) * place;
    else
        next = g - 1 > 0 ? (g - 1) * place : 9 * place / 10;
    // The clamp keeps the result within 1 to 10000 percent; 1 down gives 9 * 1 / 10 = 0, which
    // becomes 1.
    return std::clamp(next, 1, 10000);
}


MainWnd::MainWnd(NdScene& scene)
    : scene_(scene), hrul_(0, this), vrul_(1, this), hscr_(0, this), vscr_(1, this), view_(scene, this)
{
    // The view starts at a 1x1 rectangle; SizeControls gives it its real place on the first
    // resize.
    view_.Create(this, QRect(0, 0, 1, 1));
    // The view drives the scroll bars and rulers, and notifies this window so that its changes
    // arrive in OnMessage.
    view_.SetBars(&hscr_, &vscr_, &hrul_, &vrul_);
    view_.SetNotifyTarget(this);
    hscr_.SetId(IDC_VIEW_HSCR);
    vscr_.SetId(IDC_VIEW_VSCR);
    hrul_.SetId(IDC_VIEW_HRUL);
    vrul_.SetId(IDC_VIEW_VRUL);

    const char* titles[3] = {"File", "Edit", "Help"};
    const char* icons[3] = {"folder.png", "image_edit.png", "lightbulb.png"};
    // The three bar buttons get consecutive ids from IDC_BARBTN0, which MainMenu turns back into
    // menu numbers 0 to 2.
    for (int n = 0; n < 3; ++n) {
        bbar_[n].Create(this, QRect(), IDC_BARBTN0 + n);
        (void)VM_CHECK_NAMED("bbar[n].LoadIcon(inames[n])", bbar_[n].LoadIcon(icons[n]));
        bbar_[n].label = titles[n];
    }
    vscale_.Create(this, QRect(), IDC_SCALEBTN0, 0);
    (void)vscale_.LoadIcon("magnifier_2.png");
    // The zoom button shows the current level from the start, e.g. "100%".
    vscale_.label = Percent(nscale_);
    scale1_.Create(this, QRect(), IDC_SCALEBTN1, 1);
    scale2_.Create(this, QRect(), IDC_SCALEBTN2, 2);
    sgrip_.Create(this, QRect(), IDC_SIZE_GRIP);
    vazo_.Create(this, QRect(), IDC_TMP_VAZO2);
    (void)vazo_.LoadPicture("vmr.png");
    // The logo control draws over the bar image, so it must be repainted whenever DrawBar makes a
    // new one.
    vazo_.SetBackground(&bgi);
    setMinimumSize(750, 500);
    resize(1024, 700);
    setAcceptDrops(true);
    // Shortcuts are looked at before the focused window sees the key.
    qApp->installEventFilter(this);
    // Starts the periodic recovery save handled in OnTimer.
    SetTimer(kAutosaveTimer, kAutosaveMs);
    SetTitle();
}

MainWnd::~MainWnd() = default;

void MainWnd::SetTitle()
{
    // Without a project path the title is always "Velmora: New Project", even when a title is set;
    // otherwise "Velmora: " plus the title, such as "Velmora: logo".
    const std::string& title = view_.projectTitle;
    setWindowTitle(QString::fromStdString(view_.projectPath.empty() ? std::string("Velmora: New Project")
                                                                    : "Velmora: " + title));
}

void MainWnd::OnSize(int, int) { (void)VM_CHECK_NAMED("SizeControls()", (SizeControls(), true)); }

void MainWnd::SizeControls()
{
    // At scale 1, d is the 40-pixel bar height; the rulers and scroll bars take 20-pixel strips
    // around a view placed at (20, 60) with size W - 40 by H - 80.
    const int W = width(), H = height();
    const int d = Scaled(40);
    // The view's size never drops below 1x1, even in a window smaller than the controls around it.
    view_.setGeometry(20, d + 20, std::max(W - 40, 1), std::max(H - d - 40, 1));
    hscr_.setGeometry(0, H - 20, W - 20, 20);
    vscr_.setGeometry(W - 20, d, 20, H - 20 - d);
    hrul_.setGeometry(20, d, W - 40, 20);
    vrul_.setGeometry(0, d, 20, H - 20 - d);
    sgrip_.setGeometry(W - 20, H - 20, 20, 20);
    // At scale 1: b = 100, m = (40 - 30) / 2 = 5 and bh = 30, so buttons are 30 high with a
    // 5-pixel margin above and below.
    const int b = Scaled(100);
    const int m = (d - Scaled(30)) / 2;
    const int bh = d - 2 * m;
    int x = 2;
    // The three menu buttons sit at x = 2, 105 and 208, each b wide with a 3-pixel gap.
    for (auto& button : bbar_) {
        button.setGeometry(x, m, b, bh);
        x += b + 3;
    }
    // The zoom label spans from 3.3 b to 4 b (330 to 400 at scale 1), and the two step buttons
    // stack at 4 b, each half the button height (15 pixels).
    const int zx = static_cast<int>(3.3f * static_cast<float>(b));
    vscale_.setGeometry(zx, m, 4 * b - zx, bh);
    const int half = bh / 2;
    scale1_.setGeometry(4 * b, m, half, half);
    scale2_.setGeometry(4 * b, m + half, bh - half, bh - half);
    // The logo control is fixed at 110x34 pixels, 130 from the right edge, centred vertically in
    // the bar.
    vazo_.setGeometry(W - 130, (d - 34) / 2, 110, 34);
    // The bar image is rebuilt only when the width changes; a change of height alone keeps the old
    // image.
    if (bgi.w != W)
        (void)VM_CHECK_NAMED("DrawBar(dx,bh)", DrawBar(W, d));
}

bool MainWnd::DrawBar(int w, int h)
{
    // A failed allocation leaves the bar unpainted and reports false through the check.
    if (!VM_CHECK_NAMED("bgi.Create(dx,bh,RGB_MAKE(239,241,241))", bgi.Create(w, h, 0xFFEFF1F1u)))
        return false;
    // Two passes with opposite angles lay a vertical gradient and then a fading overlay over the
    // base colour.
    bgi.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0xFFFFFFFFu, kPi / 2, -0.1f);
    bgi.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0x00FFFFFFu, -kPi / 2, 0.0f);
    // Three one-pixel lines at 151, 150 and 149 pixels from the right edge divide the logo area,
    // which starts 130 from the edge.
    bgi.GradientVLine(w - 151, 0, h, 0x00FFFFFFu, 0xFFFFFFFFu, 1.0f);
    bgi.GradientVLine(w - 150, 0, h, 0x005F9AB7u, 0xC85F9AB7u, 2.0f);
    bgi.GradientVLine(w - 149, 0, h, 0x00FFFFFFu, 0xFFFFFFFFu, 1.0f);
    // Both the bar area and the logo control that shows this image as its background are
    // repainted.
    update(0, 0, w, h);
    vazo_.update();
    return true;
}

void MainWnd::OnPaint(QPainter& painter)
{
    // Only the bar is the frame's own; the children cover the rest.
    if (bgi.w != width())
        (void)DrawBar(width(), Scaled(40));
    ToDevice(painter, bgi, 0, 0);
}

// --- zoom ---------------------------------------------------------------------------

void MainWnd::ScaleClick(int percent)
{
    // Choosing the current level again is skipped, so no repaint happens.
    if (percent == nscale_)
        return;
    nscale_ = percent;
    vscale_.label = Percent(percent);
    vscale_.update();
    // The scene keeps zoom as a factor: 150 percent becomes 1.5.
    scene_.zoom = static_cast<float>(percent) / 100.0f;
    // valid = 0 together with Invalidate makes the next paint render the scene again at the new
    // zoom.
    scene_.Invalidate();
    scene_.valid = 0;
    hscr_.update();
    vscr_.update();
    view_.update();
}

void MainWnd::ScaleAdd(int direction) { ScaleClick(ZoomStep(nscale_, direction)); }

void MainWnd::ResetZoom() { ScaleClick(100); }

void MainWnd::ScaleMenu()
{
    // Only one zoom menu exists at a time: the old one is closed before the pointer is replaced.
    if (mscale_)
        mscale_->Close();
    mscale_ = std::make_unique<SMenu>();
    // Menu item n maps to kZoomLevels[n]; OnMessage uses the same index to set the level, and the
    // current level alone gets an icon.
    for (int n = 0; n < static_cast<int>(std::size(kZoomLevels)); ++n)
        mscale_->AddText(n, Percent(kZoomLevels[n]), kZoomLevels[n] == nscale_ ? "160.png" : std::string());
    (void)VM_CHECK_NAMED("mscale->Create(this,&vscale,0)", mscale_->Create(this, &vscale_, false));
}

// --- bar menus ------------------------------------------------------------------------

void MainWnd::FillMenu(SMenu& m, int n)
{
    // Menu 0 is File, 1 is Edit, and any other number is Help.
    if (n == 0) {
        m.AddText(FILE_SAVE_AS, "Save As...", "disk_2.png");
        m.AddText(FILE_SAVE_WEB, "Save for Web...", "disk_2.png");
        m.AddText(FILE_SAVE_PRINT, "Save for Print...", "disk_2.png");
        m.AddText(FILE_BRAND_PACK, "Export Brand Pack...", "disk_2.png");
        m.AddText(FILE_SIZE_PREVIEW, "Small-Size Preview...");
        m.Separator();
        m.AddText(FILE_TEMPLATES, "Template Library...");
        m.Separator();
        m.AddText(FILE_NEW, "New...", "page.png");
        m.AddText(FILE_OPEN, "Open Project...", "page_refresh.png");
        m.AddText(FILE_SAVE, "Save Project", "page_save.png");
        m.AddText(FILE_SAVE_AS_PROJECT, "Save Project As...");
        // The list is kept so that MenuFile maps FILE_RECENT0 + i to the same path the menu
        // showed, even if the settings change meanwhile.
        recentShown_ = RecentProjects();
        if (!recentShown_.empty()) {
            m.Separator();
            for (size_t i = 0; i < recentShown_.size(); ++i)
                m.AddText(FILE_RECENT0 + static_cast<int>(i),
                          std::to_string(i + 1) + " " + std::filesystem::path(recentShown_[i]).filename().string());
        }
        m.Separator();
        m.AddText(FILE_IMPORT, "Import...", "image_add.png");
        m.Separator();
        m.AddText(FILE_PRINT, "Print...", "printer_2.png");
        m.AddText(FILE_PRINT_SETUP, "Print Setup...");
        m.Separator();
        m.AddText(FILE_EXIT, "Exit");
    } else if (n == 1) {
        m.AddText(EDIT_NEW_TEXT, "New Text...", "table_edit.png");
        m.AddText(EDIT_NEW_SHAPE, "New Shape...", "shape_square_add.png");
        m.AddText(EDIT_IMPORT, "Import Image...", "image_add.png");
        m.Separator();
        // The last argument is 3 when the command has nothing to act on and 0 otherwise, here for
        // undo and redo.
        m.AddText(EDIT_UNDO, "Undo#Ctrl+Z", "arrow_circle_225.png", scene_.CanUndo() ? 0 : 3);
        m.AddText(EDIT_REDO, "Redo#Ctrl+Y", "arrow_circle_double_135.png", scene_.CanRedo() ? 0 : 3);
        m.Separator();
        // Copy is offered whenever the scene has objects; with none selected it copies them all.
        m.AddText(EDIT_COPY, "Copy", "page_copy.png", scene_.objs.empty() ? 3 : 0);
        m.AddText(EDIT_PASTE, "Paste", "page_paste.png", CanPaste() ? 0 : 3);
        m.Separator();
        m.AddText(EDIT_IMAGE_OPTIONS, "Image Options...");
    } else {
        m.AddText(HELP_HELP, "Help...", "help.png");
        m.Separator();
        m.AddText(HELP_FONTS, "Install Additional Fonts...");
        m.Separator();
        m.AddText(HELP_HOME, std::string(kAppName) + " Home Page...", "house.png");
        m.AddText(HELP_UPDATES, "Check for Updates...", "application_go.png");
        m.Separator();
        m.AddText(HELP_ABOUT, std::string("About ") + kAppName + "...");
    }
}

void MainWnd::MainMenu(int id, bool hover)
{
    // Only bar buttons 0 to 2 open menus; other ids in the range OnMessage passes are ignored
    // here.
    const int n = id - IDC_BARBTN0;
    if (n < 0 || n >= 3)
        return;
    const bool open = mmenu_ && mmenu_->IsOpen();
    // Hovering switches menus only while one is open, so the pointer can slide along the bar once
    // a menu is up.
    if (hover && !open)
        return;
    // A click or hover on the button whose menu is already open changes nothing.
    if (open && n == nmenu_)
        return;
    auto menu = std::make_unique<SMenu>();
    FillMenu(*menu, n);
    // The new menu is built and shown before the old one is closed.
    std::unique_ptr<SMenu> old = std::move(mmenu_);
    nmenu_ = n;
    mmenu_ = std::move(menu);
    (void)VM_CHECK_NAMED("mmenu->Create(this,&bbar[nmenu])", mmenu_->Create(this, &bbar_[n], false));
    if (old) {
        old->Close();
        // Its closing notice is still queued: the object goes once that is handled.
        old.release()->deleteLater();
    }
}

// --- messages -------------------------------------------------------------------------

intptr_t MainWnd::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_BTN_CLICK:
        // The id range admits ten bar buttons, though MainMenu acts on the first three only.
        if (wParam >= IDC_BARBTN0 && wParam <= IDC_BARBTN0 + 9)
            MainMenu(static_cast<int>(wParam), false);
        else if (wParam == IDC_SCALEBTN0)
            ScaleMenu();
        else if (wParam == IDC_SCALEBTN1 || wParam == IDC_SCALEBTN2)
            ScaleAdd(static_cast<int>(wParam) - IDC_SCALEBTN1);
        else if (wParam == IDC_TMP_VAZO2)
            OpenWebPage("home");
        break;
    case WM_BTN_DRAG:
        // The grip drags the bottom-right corner to the cursor.
        if (wParam == IDC_SIZE_GRIP && lParam != 0) {
            const QPoint at = mapFromGlobal(QCursor::pos());
            if (at.x() > 0 && at.y() > 0)
                resize(at.x(), at.y());
        }
        break;
    case WM_BTN_OVER:
        if (wParam >= IDC_BARBTN0 && wParam <= IDC_BARBTN0 + 9)
            MainMenu(static_cast<int>(wParam), true);
        break;
    case WM_LIBRARY_SHAPE:
        // Category is in the low 16 bits of wParam and shape in the next 16: wParam 0x00030002
        // gives category 2, shape 3.
        LibControl(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF),
                   static_cast<int>(lParam));
        break;
    case WM_MENU_ITEM: {
        // lParam names the menu that sent the item; items from a menu that has since been replaced
        // match neither pointer and are dropped.
        const auto* menu = reinterpret_cast<SMenu*>(lParam);
        if (mscale_ && menu == mscale_.get()) {
            // Only indices inside kZoomLevels are taken, so a bad item number cannot read past the
            // table.
            if (wParam >= 0 && wParam < static_cast<intptr_t>(std::size(kZoomLevels)))
                ScaleClick(kZoomLevels[wParam]);
        } else if (mmenu_ && menu == mmenu_.get()) {
            const int command = static_cast<int>(wParam);
            // nmenu_ still names the menu that mmenu_ holds, since MainMenu sets both together.
            if (nmenu_ == 0)
                MenuFile(command);
            else if (nmenu_ == 1)
                MenuEdit(command);
            else if (nmenu_ == 2)
                MenuHelp(command);
        }
        break;
    }
    case WM_SELECTION_CHANGED:
        OnSelectionChanged();
        break;
    case WM_REFRESH:
        OnSelectionChanged();
        // wParam 1 marks a new document (new, opened, recovered or from a template): the
        // background is dropped, scrolling returns to the origin and the title is refreshed.
        if (wParam == 1) {
            view_.DropBackground();
            scene_.Invalidate();
            hscr_.SetPos(0);
            vscr_.SetPos(0);
            SetTitle();
        }
        scene_.valid = 0;
        view_.update();
        break;
    case WM_CANVAS_PRESSED:
        OnCanvasPressed();
        break;
    case WM_STYLE_DIALOG:
        OpenStyleDialog(static_cast<int>(wParam));
        break;
    case WM_EDIT_COMMAND:
        MenuEdit(static_cast<int>(wParam));
        break;
    case WM_SAVE_STYLE:
        SaveStyleTemplate();
        break;
    case WM_FILE_COMMAND:
        MenuFile(static_cast<int>(wParam), lParam == 1);
        break;
    case WM_AFTER_STYLE:
        scene_.RememberStyles();
        OnStyleChanged();
        break;
    default:
        break;
    }
    // Every message answers 0, handled or not.
    return 0;
}

// --- File commands ----------------------------------------------------------------------

void MainWnd::MenuFile(int command, bool atStartup)
{
    switch (command) {
    case FILE_NEW:
        // New is cancelled either by the save prompt or by closing the image options shown for a
        // new picture.
        if (SavePrompt() == Answer::Cancel || !ShowImageOptions(true))
            return;
        scene_.Reset();
        PostMessage(WM_REFRESH, 1);
        ResetZoom();
        // The new blank picture is marked saved, so it is not counted as modified until the user
        // changes it.
        scene_.MarkSaved();
        break;
    case FILE_TEMPLATES: {
        if (SavePrompt() == Answer::Cancel)
            return;
        ResetZoom();
        // Disabling the window disables the tool windows it owns as well.
        setEnabled(false);
        (void)OpenTemplateLibrary(atStartup);
        setEnabled(true);
        // The style notice is posted before the full refresh, whatever the library returned.
        PostMessage(WM_AFTER_STYLE);
        PostMessage(WM_REFRESH, 1);
        break;
    }
    case FILE_OPEN: {
        if (SavePrompt() == Answer::Cancel)
            return;
        ResetZoom();
        // Cancelling the file dialog gives an empty path and leaves the current project open,
        // though zoom has already returned to 100%.
        const std::string path =
            AskOpenPath("Open Velmora Project File", {"Velmora Project File (*.vm4 *.vm8 *.json)"});
        if (!path.empty())
            (void)OpenProjectFile(path);
        break;
    }
    case FILE_SAVE:
        (void)SaveProjectCommand();
        break;
    case FILE_SAVE_AS_PROJECT:
        (void)SaveProjectAsCommand();
        break;
    case FILE_SAVE_AS:
        SaveAsCommand();
        break;
    case FILE_IMPORT:
        MenuEdit(EDIT_IMPORT);
        break;
    case FILE_PRINT_SETUP:
        PrintSetup();
        break;
    case FILE_PRINT:
        Print();
        break;
    case FILE_EXIT:
        if (SavePrompt() == Answer::Cancel)
            return;
        // exiting_ tells closeEvent the prompt has been answered, so the user is not asked twice.
        exiting_ = true;
        close();
        break;
    case FILE_SAVE_WEB:
        SaveForWeb();
        // Saving for the web is followed by a full repaint of the view.
        scene_.valid = 0;
        view_.update();
        break;
    case FILE_SAVE_PRINT:
        SaveForPrint();
        break;
    case FILE_BRAND_PACK:
        ExportBrandPackCommand();
        break;
    case FILE_SIZE_PREVIEW:
        ShowSizePreview();
        break;
    default:
        // Only ids within the list the last File menu showed are taken as recent entries; others
        // fall through unhandled.
        if (command >= FILE_RECENT0 && command < FILE_RECENT0 + static_cast<int>(recentShown_.size())) {
            // The path is copied out before the prompt and dialogs run.
            const std::string path = recentShown_[static_cast<size_t>(command - FILE_RECENT0)];
            if (SavePrompt() == Answer::Cancel)
                return;
            ResetZoom();
            (void)OpenProjectFile(path);
        }
        break;
    }
}

Answer MainWnd::SavePrompt()
{
    // An unmodified scene answers No without asking, so callers go straight on.
    if (!scene_.IsModified())
        return Answer::No;
    const Answer answer = AskYesNoCancel(kSavePromptText);
    if (answer != Answer::Yes)
        return answer;
    // A Yes whose save did not happen (cancelled or failed) must not let the
    // changes go: it stops the command like Cancel.
    return SaveProjectCommand() ? Answer::No : Answer::Cancel;
}

bool MainWnd::SaveProjectCommand()
{
    // A project without a file yet is saved through the Save As dialog.
    if (view_.projectPath.empty())
        return SaveProjectAsCommand();
    return SaveProjectTo(view_.projectPath);
}

bool MainWnd::SaveProjectAsCommand()
{
    // There is only one filter, so the index the dialog returns is not used afterwards.
    int index = 1;
    std::string path = AskSavePath("Save Project As", {"Velmora Project (*.vm4)"}, view_.projectTitle, index);
    if (path.empty())
        return false;
    // A name typed without an extension gets ".vm4"; a name with another extension is kept as
    // typed.
    if (std::filesystem::path(path).extension().empty())
        path += ".vm4";
    if (!SaveProjectTo(path))
        return false;
    view_.projectPath = path;
    // The title is the file name without extension: "/work/logo.vm4" gives "logo".
    view_.projectTitle = Stem(path);
    SetTitle();
    return true;
}

bool MainWnd::SaveProjectTo(const std::string& path)
{
    // The scene reports a failed write itself and keeps the previous file.
    const bool failed = ShowsMessage([&] { scene_.SaveProject(path); });
    if (failed)
        return false;
    AddRecent(path);
    // After a real save the recovery copy is out of date and is removed, provided this process
    // holds its lock.
    DeleteRecovery();
    return true;
}

bool MainWnd::OpenProjectFile(const std::string& path)
{
    // Read into a scratch scene first: a file that cannot be read leaves the
    // open project, its history and its saved copy as they were.
    bool readable = false;
    {
        NdScene trial;
        if (LowerExtension(path) == ".json") {
            std::ifstream in(path);
            std::string text, line;
            // JSON lines are joined without their line breaks before parsing.
            while (in && std::getline(in, line))
                text += line;
            // The read counts only if it reached the end of the file, so a read error midway fails
            // even when text was collected.
            readable = in.eof() && trial.ReadJsonText(text);
        } else {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A read that ended at the end of the file or without errors is handed to the packed
            // reader.
            readable = in.good() || in.eof() ? trial.ReadPacked(bytes) : false;
        }
    }
    if (!readable) {
        ShowMessage(kOpenErrorText + path);
        return false;
    }
    // The file is read a second time, now into the real scene; a failure there returns without a
    // message from this method.
    if (!scene_.OpenProject(path))
        return false;
    view_.projectPath = path;
    view_.projectTitle = Stem(path);
    // Opening, like saving, moves the file to the top of the recent list.
    AddRecent(path);
    AfterLoad();
    return true;
}

void MainWnd::AfterLoad()
{
    // The style notice is posted before the full refresh.
    PostMessage(WM_AFTER_STYLE);
    PostMessage(WM_REFRESH, 1);
}

void MainWnd::SaveAsCommand()
{
    // The last chosen type is remembered in "files"/"ext2", clamped to the six filters: a stored 9
    // becomes 6.
    int index = std::clamp(AppSettings().GetInt("files", "ext2", 1), 1, 6);
    const std::string path = AskSavePath("Save As...", SaveAsFilters(), view_.projectTitle, index);
    if (path.empty())
        return;
    // The setting is written only when the user picked a file, with the type they ended on.
    AppSettings().SetInt("files", "ext2", index);
    (void)SaveImageAs(path, index);
}

bool MainWnd::SaveImageAs(const std::string& path, int index)
{
    if (index == 1 || index == 2 || index == 6) {
        // The chosen type decides raster or vector; a raster type with a name
        // of another kind ("logo.eps") gets the type's own extension.
        std::string target = path;
        if (OutputKindFromPath(target, false) < 0)
            target += index == 1 ? ".png" : index == 2 ? ".webp" : ".jpg";
        // The callback lets the raster export ask for JPEG settings; a result of 0 means the
        // export succeeded.
        return ExportRasterWithProgress(scene_, target, 1.0f, this, [this] { return AskJpegParams(); }) == 0;
    }
    return ExportVectorFile(path);
}

bool MainWnd::ExportVectorFile(const std::string& path)
{
    // A file that cannot be written is the user's situation (a folder without
    // permission, a full disk), not a program error: it is said in a message.
    const int result = ExportVector(scene_, path, VectorTypeFromPath(path));
    // The view is repainted whether or not the export succeeded.
    scene_.valid = 0;
    view_.update();
    if (result != 0) {
        ShowMessage(kCannotSaveText + path);
        return false;
    }
    return true;
}

bool MainWnd::SavePrintFile()
{
    // The print type is remembered separately in "files"/"ext-print", clamped to the four print
    // filters.
    int index = std::clamp(AppSettings().GetInt("files", "ext-print", 1), 1, 4);
    const std::string path = AskSavePath("Save for Printing...", PrintFilters(), view_.projectTitle, index);
    if (path.empty())
        return false;
    AppSettings().SetInt("files", "ext-print", index);
    // Type 4 is the PNG raster, exported at scale 1 without a JPEG callback; 1 to 3 are vector
    // files.
    if (index == 4)
        return ExportRasterWithProgress(scene_, path, 1.0f, this, {}) == 0;
    return ExportVectorFile(path);
}

// --- recent projects and the recovery file ---------------------------------------------------

std::vector<std::string> MainWnd::RecentProjects() const
{
    std::vector<std::string> list;
    bool dropped = false;
    // Empty slots are skipped, and entries whose file is no longer a regular file are dropped.
    for (int i = 0; i < kMaxRecent; ++i) {
        const std::string path = AppSettings().GetString("recent", RecentKey(i), "");
        if (path.empty())
            continue;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            list.push_back(path);
        else
            dropped = true;
    }
    // When any entry was dropped the slots are rewritten packed: p0 = a, p1 = missing, p2 = c
    // becomes p0 = a, p1 = c, p2 empty.
    if (dropped)
        for (int i = 0; i < kMaxRecent; ++i)
            AppSettings().SetString("recent", RecentKey(i),
                                    i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : "");
    return list;
}

void MainWnd::AddRecent(const std::string& path)
{
    std::error_code ec;
    // Entries are kept as absolute, normalised paths, so the same file opened by different
    // relative paths matches one entry; if absolute fails, ec is set and the path is not checked.
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    std::vector<std::string> list = RecentProjects();
    // A path already listed moves to the front rather than appearing twice: [b, a] plus a gives
    // [a, b].
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    list.insert(list.begin(), full);
    // The oldest entries fall off beyond kMaxRecent.
    if (list.size() > kMaxRecent)
        list.resize(kMaxRecent);
    // Every slot is written, and slots past the list's end are cleared.
    for (int i = 0; i < kMaxRecent; ++i)
        AppSettings().SetString("recent", RecentKey(i),
                                i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : "");
}

std::string MainWnd::RecoveryPath()
{
    // The recovery file sits in the per-user application config folder as "recovery.vm4".
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return (folder + "/recovery.vm4").toStdString();
}

bool MainWnd::HoldRecovery()
{
    // Once this process holds the lock it keeps it for the window's lifetime, and later calls do
    // not touch the disk.
    if (recoveryLock_)
        return true;
    const QString path = QString::fromStdString(RecoveryPath());
    // The folder may not exist on a first run, and the lock file cannot be created without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path + ".lock");
    lock->setStaleLockTime(0);  // only a live process holds it
    // tryLock(0) does not wait: a lock held by another running copy makes this false at once.
    if (!lock->tryLock(0))
        return false;
    // Held in a member, so the lock stays taken until the window is destroyed.
    recoveryLock_ = std::move(lock);
    return true;
}

void MainWnd::Autosave()
{
    // While another running copy holds the recovery file, this copy neither writes nor deletes it.
    if (!HoldRecovery())
        return;
    // An unmodified scene, after a save or after undoing every change, needs no recovery copy, and
    // any old one is removed.
    if (!scene_.IsModified()) {
        DeleteRecovery();
        return;
    }
    // An unchanged scene since the last autosave is not written again.
    if (autosaved_ && scene_.Equals(*autosaved_))
        return;
    const std::string path = RecoveryPath();
    // Writing a project marks the scene saved; the recovery copy must not.
    NdSceneHolder saved;
    // The saved copy is kept aside because SaveProject replaces it; it is restored after the write
    // so the scene still counts as modified.
    scene_.savedCopy.CopyTo(saved);
    // Messages are swallowed: a failed background write shows nothing to the user and simply
    // leaves the state as it was.
    const bool failed = ShowsMessage([&] { scene_.SaveProject(path); }, true);
    scene_.savedCopy.objs.clear();
    saved.CopyTo(scene_.savedCopy);
    if (failed)
        return;
    // The snapshot taken here is what the next timer tick compares against.
    autosaved_ = std::make_unique<NdSceneHolder>();
    scene_.CopyTo(*autosaved_);
    // The project's own path and title are stored so a recovered scene can return to the same file
    // name.
    AppSettings().SetString("recovery", "path", view_.projectPath);
    AppSettings().SetString("recovery", "title", view_.projectTitle);
}

void MainWnd::DeleteRecovery()
{
    // Without the lock nothing is deleted, so the recovery file of another running copy survives.
    if (!HoldRecovery())
        return;
    std::error_code ec;
    std::filesystem::remove(RecoveryPath(), ec);
    // Clearing the snapshot makes the next autosave write even if the scene matches what was last
    // written.
    autosaved_.reset();
}

bool MainWnd::OfferRecovery()
{
    const std::string path = RecoveryPath();
    std::error_code ec;
    // Without a file nothing is offered, and the lock waits for the first
    // autosave: taking it syncs the lock file to disk, milliseconds a start
    // need not spend before its first frame. A file another running copy
    // wrote is held by it and is left alone.
    if (!std::filesystem::is_regular_file(path, ec) || !HoldRecovery())
        return false;
    // Declining recovery removes the file, so it is not offered again at the next start.
    if (!AskYesNo(kRecoveryQuestion)) {
        DeleteRecovery();
        return false;
    }
    // An unreadable recovery file is removed as well, so a broken copy is not offered every time.
    if (!scene_.OpenProject(path)) {
        DeleteRecovery();
        return false;
    }
    // The recovered state is not what the user's file holds: it counts as changed.
    scene_.savedCopy.objs.clear();
    // The saved copy is emptied and given default settings, so the recovered scene never matches
    // it.
    NdSceneHolder().CopySettingsTo(scene_.savedCopy);
    // An empty stored path means the recovered project had no file, and SetTitle then shows "New
    // Project".
    view_.projectPath = AppSettings().GetString("recovery", "path", "");
    view_.projectTitle = AppSettings().GetString("recovery", "title", "");
    AfterLoad();
    return true;
}

void MainWnd::OnTimer(int id)
{
    if (id == kAutosaveTimer)
        Autosave();
}

// --- Edit commands ----------------------------------------------------------------------

void MainWnd::MenuEdit(int command)
{
    switch (command) {
    case EDIT_NEW_TEXT: {
        (void)scene_.SaveUndo();
        NdObj* obj = CreateObject(ND_TEXT, &scene_);
        if (!obj)
            return;
        static_cast<NdText*>(obj)->text = "New Text Line";
        static_cast<NdText*>(obj)->SetCaretToEnd();
        // Everything else is deselected and the new text becomes the only selection and the active
        // text.
        scene_.SelectAll(0);
        scene_.SelectOnly(obj);
        scene_.ChooseActiveText(true);
        PostMessage(WM_REFRESH, 0);
        PostMessage(WM_STYLE_DIALOG, 11);
        break;
    }
    case EDIT_NEW_SHAPE: {
        (void)scene_.SaveUndo();
        NdObj* obj = CreateObject(ND_SHAPE, &scene_);
        if (!obj)
            return;
        // The new shape copies its outline from shape 2 of category 0 only when the library has
        // that many; otherwise it keeps its default outline.
        if (ShapeLib::slib.CountCats() > 0 && ShapeLib::slib.CountShapes(0) > 2)
            if (const auto* model = dynamic_cast<const NdShape*>(ShapeLib::slib.GetShape(0, 2)))
                (void)VM_CHECK_CODE_NAMED("ol.CopyTo(shape->ol)", model->ol.CopyTo(static_cast<NdShape*>(obj)->ol));
        scene_.SelectAll(0);
        scene_.SelectOnly(obj);
        // The shape's transform is replaced by a uniform scale of 100 before it is drawn.
        obj->transform = Matrix4::Scale(100.0f);
        obj->Invalidate();
        PostMessage(WM_REFRESH, 0);
        PostMessage(WM_STYLE_DIALOG, 2);
        break;
    }
    case EDIT_IMPORT: {
        const std::string path =
            AskOpenPath("Import Image", {"All Formats (*)", "PNG (*.png)", "JPEG (*.jpg *.jpeg)"});
        if (!path.empty())
            (void)ImportImageFile(path);
        break;
    }
    case EDIT_UNDO:
    {
        if (!scene_.CanUndo())
            return;
        // A last snapshot equal to the scene (taken by a window that records
        // before any change, such as the style dialog) would make this step
        // restore what is already shown: the step goes one further back.
        const bool same = scene_.pundo == static_cast<int>(scene_.undoes.size()) - 1 &&
                          scene_.undoes.back()->Equals(scene_);
        (void)VM_CHECK_NAMED("StBase::gscene->Undo()", (scene_.Undo(), true));
        // The second step runs only when history remains; otherwise the single step stands.
        if (same && scene_.CanUndo())
            (void)VM_CHECK_NAMED("StBase::gscene->Undo()", (scene_.Undo(), true));
        PostMessage(WM_REFRESH, 0);
        break;
    }
    case EDIT_REDO:
        if (!scene_.CanRedo())
            return;
        (void)VM_CHECK_NAMED("StBase::gscene->Redo()", (scene_.Redo(), true));
        PostMessage(WM_REFRESH, 0);
        break;
    case EDIT_COPY:
        if (scene_.objs.empty())
            return;
        // Copy runs only with objects in the scene; a clipboard failure gets its message here.
        if (!CopyToClipboard())
            ShowMessage(kClipboardErrorText);
        break;
    case EDIT_PASTE:
        if (!PasteFromClipboard())
            ShowMessage(kClipboardErrorText);
        // The view is repainted and the selection notice posted whether or not anything was
        // pasted.
        scene_.valid = 0;
        view_.update();
        PostMessage(WM_SELECTION_CHANGED);
        break;
    case EDIT_IMAGE_OPTIONS:
        // Options shown for the current picture (false) refresh fully only when accepted.
        if (ShowImageOptions(false))
            PostMessage(WM_REFRESH, 1);
        break;
    default:
        break;
    }
}

bool MainWnd::ImportImageFile(const std::string& path)
{
    (void)scene_.SaveUndo();
    std::string id;
    // The store's own messages give way to the one the command shows.
    (void)ShowsMessage([&] { id = StBase::bitman.AddFile(path); }, true);
    // An empty id means the store could not take the file, and one message naming the path is
    // shown instead of the store's own.
    if (id.empty()) {
        ShowMessage(kLoadErrorText + path);
        return false;
    }
    NdObj* obj = CreateObject(ND_BITMAP, &scene_);
    if (!obj)
        return false;
    // The object refers to the stored picture by its id and is named after the file:
    // "/pics/Logo.png" gives "Logo".
    static_cast<NdBitmap*>(obj)->bmid = id;
    obj->name = Stem(path);
    scene_.SelectAll(0);
    scene_.SelectOnly(obj);
    scene_.valid = 0;
    view_.update();
    PostMessage(WM_SELECTION_CHANGED);
    return true;
}

void MainWnd::LibControl(int category, int shape, int)
{
    // Both kinds of click act the same (tools/ToolObjects.h).
    if (ui::LibControl(scene_, ShapeLib::slib, category, shape))
        PostMessage(WM_REFRESH, 0);
}

// --- Help commands ----------------------------------------------------------------------

void MainWnd::MenuHelp(int command)
{
    switch (command) {
    case HELP_HELP: ShowHelp(); break;
    case HELP_FONTS: InstallFonts(); break;
    case HELP_HOME: OpenWebPage("home"); break;
    case HELP_UPDATES: OpenWebPage("last"); break;
    case HELP_ABOUT: ShowAbout(); break;
    default: break;
    }
}

void MainWnd::ShowAbout()
{
    QMessageBox box(this);
    box.setWindowTitle(QString("About ") + kAppName);
    SImage picture;
    // The logo appears in the box only when the resource loads; otherwise the box keeps no
    // picture.
    if (AppResources().GetImage("vmr.png", picture))
        box.setIconPixmap(QPixmap::fromImage(ToQImage(picture)));
    box.setText(QString("<b>%1</b> 0.1.0").arg(kAppName));
    box.setInformativeText("A logo editor: shapes, text and pictures with layered styles, saved as projects "
                           "and exported as PNG, JPEG, WebP, SVG, PDF and EPS.\n\n"
                           "Shipped content by others: fonts under the SIL Open Font License and the "
                           "Apache License 2.0, icons from Fork Awesome and Material Design Icons "
                           "(SIL Open Font License), interface icons from the Oxygen icon theme "
                           "(GNU LGPL 3 or later). Show Details lists every item with its licence.");
    // The credits list fills the box's expandable details part.
    box.setDetailedText(QString::fromStdString(CreditsText()));
    box.exec();
}

void MainWnd::SaveStyleTemplate()
{
    // At least one selected text or shape is required; any other selection does nothing.
    if (scene_.IsSelectedOfType(ND_TEXT) + scene_.IsSelectedOfType(ND_SHAPE) == 0)
        return;
    const std::string name = AskText("Save As Style Template", "Style Name:");
    // A cancelled dialog or a name of only spaces (trimmed to empty) stops here.
    if (name.empty())
        return;
    // When the library refuses the style, nothing is saved and the style views are not refreshed.
    if (!NdStyleLib::stlib.AddStyle(name, scene_))
        return;
    (void)NdStyleLib::stlib.Save(NdStyleLib::DefaultPath());
    OnStyleChanged();
}

// --- clipboard --------------------------------------------------------------------------

namespace {

// A raster picture on the clipboard: Qt's own image, or encoded bytes of a
// type Qt can read (image/png, image/jpeg, ...); vector types do not count.
QString PictureFormat(const QMimeData& data)
{
    // Qt's own image format is preferred; otherwise the first "image/..." type other than SVG is
    // used, and an empty answer means no picture.
    if (data.hasImage())
        return "application/x-qt-image";
    for (const QString& format : data.formats())
        if (format.startsWith("image/") && format != "image/svg+xml")
            return format;
    return {};
}

QImage ClipboardPicture(const QMimeData& data)
{
    if (data.hasImage())
        return qvariant_cast<QImage>(data.imageData());
    const QString format = PictureFormat(data);
    // Bytes Qt cannot decode give a null QImage, which FromQImage later rejects.
    return format.isEmpty() ? QImage() : QImage::fromData(data.data(format));
}

}  // namespace

bool MainWnd::CanPaste() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // Paste is offered for the program's own block or a raster picture; SVG alone is not enough.
    return data && (data->hasFormat(kClipboardMimeType) || !PictureFormat(*data).isEmpty());
}

bool MainWnd::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The selection, or the whole picture when nothing is selected.
    NdScene holder;
    scene_.CopySettingsTo(holder);
    const bool any = scene_.selected != 0;
    for (const auto& child : scene_.objs)
        if (!any || child->selected)
            if (std::unique_ptr<NdObj> copy = Clone(*child)) {
                copy->selected = 0;
                holder.Add(std::move(copy));
            }
    auto data = std::make_unique<QMimeData>();

    // The flattened picture at scale 1 over the page colour.
    holder.fixedCanvas = 0;
    const IRect bb = holder.GetExportRect(1.0f);
    SImage img;
    // An empty bounding box or a failed allocation skips the PNG; the SVG and the block are still
    // offered.
    if (bb.right > bb.left && bb.bottom > bb.top &&
        VM_CHECK_NAMED("img.Create(iw,ih)", img.Create(bb.right - bb.left, bb.bottom - bb.top, 0))) {
        (void)VM_CHECK_CODE_NAMED("scene.ExportRender(img,-bb.TopLeft())",
                                  holder.ExportRender(img, IPoint{-bb.left, -bb.top}, 1.0f));
        // The rendering is flattened over the page colour, stored as HSL and turned into RGB, so
        // the copy has no transparency.
        img.Flatten(HslToRgb(holder.bgColor));
        const QImage picture = ToQImage(img);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The picture goes both as PNG bytes and as Qt's own image, so other programs can take
        // either.
        data->setData("image/png", png);
        data->setImageData(picture);
    }

    // The same objects as vectors, for editors that take SVG.
    QTemporaryDir folder;
    // The SVG is written to a file in a temporary folder and read back; the folder and file are
    // removed when `folder` leaves scope.
    if (folder.isValid()) {
        const std::string svgPath = folder.filePath("copy.svg").toStdString();
        holder.fixedCanvas = 0;
        if (ExportVector(holder, svgPath, VECTOR_SVG) == 0) {
            QFile file(QString::fromStdString(svgPath));
            if (file.open(QIODevice::ReadOnly))
                data->setData("image/svg+xml", file.readAll());
        }
    }
    // The scene's settings are copied again, so the program's own block carries them as they are
    // in the scene, not the changed fixedCanvas.
    scene_.CopySettingsTo(holder);

    const std::vector<uint8_t> block = EncodeClipboardBlock(holder);
    if (!block.empty())
        data->setData(kClipboardMimeType,
                      QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    // Qt's clipboard takes ownership of the data, which is why the pointer is released here.
    clipboard->setMimeData(data.release());
    const QMimeData* now = clipboard->mimeData();
    // Success means the clipboard now holds data and, when a block was encoded, that it kept the
    // program's own format.
    return now && (block.empty() || now->hasFormat(kClipboardMimeType));
}

bool MainWnd::PasteFromClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    // The program's own block comes first, so a copy made by this editor pastes as editable
    // objects, not as its PNG.
    if (data->hasFormat(kClipboardMimeType)) {
        const QByteArray bytes = data->data(kClipboardMimeType);
        NdSceneHolder holder;
        // A block that does not decode leaves the scene untouched; true is returned so no
        // clipboard message is shown.
        if (!DecodeClipboardBlock(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  static_cast<size_t>(bytes.size()), holder))
            return true;
        (void)scene_.SaveUndo();
        // Pasted objects become the whole selection; the objects already there are deselected.
        scene_.SelectAll(0);
        for (auto& obj : holder.objs) {
            obj->selected = 1;
            obj->Invalidate();
            scene_.Add(std::move(obj));
        }
        // The active text is checked again after the new objects arrive and then chosen anew.
        scene_.CheckActiveText();
        scene_.ChooseActiveText(true);
        return true;
    }
    if (!PictureFormat(*data).isEmpty()) {
        const QImage picture = ClipboardPicture(*data);
        SImage img;
        // A picture that cannot be converted is dropped without a clipboard message, since true is
        // returned.
        if (!VM_CHECK_NAMED("hbm!=NULL", FromQImage(picture, img)))
            return true;
        // The history is taken first: it releases pictures nothing uses yet.
        (void)scene_.SaveUndo();
        const std::string id = StBase::bitman.AddImage(img);
        // A picture the store refuses, or an object that cannot be created, also ends the paste
        // without a message.
        if (id.empty())
            return true;
        NdObj* obj = CreateObject(ND_BITMAP, &scene_);
        if (!obj)
            return true;
        static_cast<NdBitmap*>(obj)->bmid = id;
        obj->name = "image from clipboard";
        scene_.SelectAll(0);
        scene_.SelectOnly(obj);
    }
    // False is returned only when there is no clipboard data at all.
    return true;
}

// --- keyboard ---------------------------------------------------------------------------

bool MainWnd::ShortcutKey(int key, KeyState keys)
{
    // Alt without Ctrl: Alt+S saves a style template, and Alt+R, Alt+T and Alt+U are consumed
    // without any action.
    if (keys.alt && !keys.ctrl) {
        switch (key) {
        case Qt::Key_S: SaveStyleTemplate(); return true;
        case Qt::Key_R:
        case Qt::Key_T:
        case Qt::Key_U: return true;
        default: return false;
        }
    }
    const bool any = scene_.selected != 0;
    if (!keys.ctrl) {
        // Delete without Ctrl removes objects only when no text is being typed.
        if (key == Qt::Key_Delete && !keys.alt && !scene_.activeText && any) {
            (void)scene_.SaveUndo();
            scene_.DeleteSelected();
            scene_.activeText = nullptr;
            scene_.valid = 0;
            view_.update();
            PostMessage(WM_SELECTION_CHANGED);
            return true;
        }
        return false;
    }
    // Each Ctrl command below forces a full scene render and a repaint of the view, even when it
    // changed nothing.
    auto repaint = [this] {
        scene_.valid = 0;
        view_.update();
    };
    switch (key) {
    // Ctrl+Delete deletes even while text is edited, and always ends text editing.
    case Qt::Key_Delete:
        if (any) {
            (void)scene_.SaveUndo();
            scene_.DeleteSelected();
        }
        scene_.activeText = nullptr;
        repaint();
        PostMessage(WM_SELECTION_CHANGED);
        return true;
    // Ctrl+C brings the selection forward and Ctrl+F sends it backward; copying goes through the
    // Edit menu.
    case Qt::Key_C:
        if (scene_.CanBringForward()) {
            (void)scene_.SaveUndo();
            scene_.BringForward();
        }
        repaint();
        return true;
    case Qt::Key_F:
        if (scene_.CanSendBackward()) {
            (void)scene_.SaveUndo();
            scene_.SendBackward();
        }
        repaint();
        return true;
    case Qt::Key_D:
        if (any) {
            (void)scene_.SaveUndo();
            scene_.DuplicateSelected();
            scene_.CheckActiveText();
        }
        repaint();
        return true;
    case Qt::Key_G:
        if (any) {
            (void)scene_.SaveUndo();
            (void)scene_.GroupSelected();
            scene_.CheckActiveText();
        }
        repaint();
        return true;
    // Ctrl+U ungroups; when nothing was ungrouped it splits the selection instead.
    case Qt::Key_U:
        if (any) {
            (void)scene_.SaveUndo();
            if (!scene_.UngroupSelected())
                (void)scene_.SplitSelected();
            scene_.CheckActiveText();
        }
        repaint();
        return true;
    // Ctrl+S opens the style dialog with -1 as its argument.
    case Qt::Key_S: PostMessage(WM_STYLE_DIALOG, -1); return true;
    case Qt::Key_Z: (void)VM_CHECK_NAMED("MenuEdit(4)", (MenuEdit(EDIT_UNDO), true)); return true;
    case Qt::Key_Y: (void)VM_CHECK_NAMED("MenuEdit(5)", (MenuEdit(EDIT_REDO), true)); return true;
    default: return false;
    }
}

bool MainWnd::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses on widgets are looked at; every other event passes on untouched.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Only keys meant for this window or its tool windows, and none while a
    // modal dialog has the keyboard.
    const QWidget* top = static_cast<QWidget*>(watched)->window();
    while (top && top != this)
        top = top->parentWidget() ? top->parentWidget()->window() : nullptr;
    // Keys in unrelated windows, and all keys while this window is disabled (the template
    // library), go on as usual.
    if (!top || !isEnabled())
        return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    KeyState keys;
    keys.ctrl = key->modifiers() & Qt::ControlModifier;
    keys.shift = key->modifiers() & Qt::ShiftModifier;
    keys.alt = key->modifiers() & Qt::AltModifier;
    // True consumes the key, so the focused widget never sees a key that ran a shortcut.
    return ShortcutKey(key->key(), keys);
}

// --- window close, dropped files ---------------------------------------------------------------

void MainWnd::closeEvent(QCloseEvent* e)
{
    // A close from Exit was already confirmed; any other close asks first and can be cancelled.
    if (!exiting_ && SavePrompt() == Answer::Cancel) {
        e->ignore();
        return;
    }
    exiting_ = false;
    // A normal close removes the recovery file, so the next start does not offer it.
    DeleteRecovery();
    e->accept();
    // The editor ends with its main window, whatever tool windows remain.
    QCoreApplication::quit();
}

void MainWnd::dragEnterEvent(QDragEnterEvent* e)
{
    const QMimeData* data = e->mimeData();
    if (!data || !data->hasUrls())
        return;
    for (const QUrl& url : data->urls()) {
        const std::string path = url.toLocalFile().toStdString();
        // The drag is accepted when any local file in it is a project or a picture.
        if (url.isLocalFile() && (IsProjectPath(path) || IsPicturePath(path))) {
            e->acceptProposedAction();
            return;
        }
    }
}

void MainWnd::dropEvent(QDropEvent* e)
{
    const QMimeData* data = e->mimeData();
    if (!data || !data->hasUrls())
        return;
    // Files are handled in their given order: pictures before a project are imported into the
    // current scene, then the first project opens and the rest are ignored.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const std::string path = url.toLocalFile().toStdString();
        if (IsProjectPath(path)) {
            e->acceptProposedAction();
            // The drop is accepted even when the save prompt then cancels the open.
            if (SavePrompt() == Answer::Cancel)
                return;
            ResetZoom();
            (void)OpenProjectFile(path);
            return;  // one project at a time
        }
        if (IsPicturePath(path)) {
            e->acceptProposedAction();
            (void)ImportImageFile(path);
        }
    }
}

// --- questions to the user --------------------------------------------------------------------

Answer MainWnd::AskYesNoCancel(const std::string& text)
{
    const auto button = QMessageBox::question(this, kAppName, QString::fromStdString(text),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Any button other than Yes or No, including closing the box, counts as Cancel.
    return button == QMessageBox::Yes ? Answer::Yes : button == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool MainWnd::AskYesNo(const std::string& text)
{
    return QMessageBox::question(this, kAppName, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::string MainWnd::AskText(const std::string& title, const std::string& label)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QString::fromStdString(title), QString::fromStdString(label), QLineEdit::Normal,
                              QString(), &ok);
    // A cancelled dialog gives an empty string, and accepted text has its outer spaces trimmed.
    return ok ? text.trimmed().toStdString() : std::string();
}

std::string MainWnd::AskOpenPath(const std::string& title, const QStringList& filters)
{
    // Filters are joined with ";;" as Qt expects; a cancelled dialog gives an empty path.
    return QFileDialog::getOpenFileName(this, QString::fromStdString(title), QString(), filters.join(";;"))
        .toStdString();
}

std::string MainWnd::AskSavePath(const std::string& title, const QStringList& filters, const std::string& name,
                                 int& index)
{
    QFileDialog dialog(this, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // `index` is 1-based on the way in and out; an out-of-range value is clamped, so 9 with six
    // filters selects the sixth.
    const int at = std::clamp(index, 1, static_cast<int>(filters.size())) - 1;
    dialog.selectNameFilter(filters[at]);
    // The first pattern of the chosen filter becomes the default suffix, so a name typed bare gets
    // it, like "logo" to "logo.png".
    dialog.setDefaultSuffix(FilterExtension(filters[at]));
    // The default extension follows the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterExtension(filter)); });
    if (!name.empty())
        dialog.selectFile(QString::fromStdString(name));
    // A cancelled dialog leaves `index` unchanged and returns an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The chosen filter is reported back: picking the third gives 3.
    index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    // A filter text not found in the list (indexOf gives -1, so index 0) falls back to the one
    // first selected.
    if (index < 1)
        index = at + 1;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace ui
