/*
 * Lets the user size and place the scene on a printer page, then prints it. PrintState keeps one
 * QPrinter across calls: Print asks for a printer only when none is kept, checks its page, and
 * runs PrintDlg2 either through exec() or through a runner set for tests. The dialog holds the
 * image's place in printer pixels and shows it in the edits in the chosen unit. It reads the edits
 * back on a 100 ms timer and mirrors the place in a PagePrevCtrl. PrintNow hands the place to
 * PrintScene, which renders the scene in horizontal strips onto the printer's painter.
 */
#include "ui/dialogs/PrintDlg2.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Check.h"
#include "base/Messages.h"
#include "export/RasterExport.h"
#include "imaging/HslColor.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "ui/dialogs/PagePrevCtrl.h"
#include "ui/dialogs/PrintingDlg.h"
#include "ui/platform/Window.h"

namespace ui {
namespace {

// Released at exit, while the application still exists (a printer outliving it
// would close its print system connection in the static destructors).
std::unique_ptr<QPrinter>& KeptPrinter()
{
    // The aboutToQuit connection is made only on the first call, and only if an application
    // instance exists at that moment.
    static std::unique_ptr<QPrinter> printer;
    static const bool releasedAtExit = [] {
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { printer.reset(); });
        return true;
    }();
    (void)releasedAtExit;
    return printer;
}

std::function<void(PrintDlg2&)>& DialogRunner()
{
    // Empty unless set by SetDialogRunner. Print then falls back to exec().
    static std::function<void(PrintDlg2&)> runner;
    return runner;
}

constexpr int64_t kPrintStripPixels = 1000000;

}  // namespace

bool PrintScene(NdScene& scene, QPainter& painter, float left, float top, float width, float height, int imageW,
                int imageH)
{
    // A transparent scene is printed on white.
    const uint32_t paper = scene.transparent ? 0xFFFFFF : HslToRgb(scene.bgColor);
    // Printer pixels per scene pixel. When the aspect ratio is kept, both ratios match: a 500×250
    // scene printed 2400×1200 gives scale 4.8.
    const float scale = (height / static_cast<float>(imageH) + width / static_cast<float>(imageW)) / 2;
    const IRect R = scene.GetExportRect(scale);
    if (R.IsEmpty())
        return true;
    // Strip count: a 3000×2000 export gives 6,000,000 / 1,000,000 = 6, plus one makes 7 strips of
    // about 286 rows each.
    const int n = MulDiv(R.Width(), R.Height(), static_cast<int>(kPrintStripPixels)) + 1;
    const int H = R.Height();
    const int ox = static_cast<int>(std::trunc(left)) + 1;
    int oy = static_cast<int>(std::trunc(top)) + 1;
    for (int i = 0; i < n; ++i) {
        // Both bounds rounded the same way, so the strips join without gaps or overlaps.
        const int y0 = R.top + RoundHalfAway(static_cast<float>(static_cast<double>(i) * H / n));
        const int y1 = R.top + RoundHalfAway(static_cast<float>(static_cast<double>(i + 1) * H / n));
        // Skips a strip that rounds to no rows, which happens when there are more strips than
        // rows.
        if (y1 <= y0)
            continue;
        const IRect r1{R.left, y0, R.right, y1};
        SImage img;
        // A failed allocation or render stops printing and returns false. Strips already drawn
        // stay on the page.
        if (!VM_CHECK_NAMED("img.Create(r1.Width(),r1.Height())", img.Create(r1.Width(), r1.Height())))
            return false;
        // The offset moves the strip's top-left corner to the image origin, so each strip renders
        // only its own rows of the scene.
        if (VM_CHECK_CODE_NAMED("scene->ExportRender(img,-r1.TopLeft(),scale)",
                                scene.ExportRender(img, IPoint{-r1.left, -r1.top}, scale)))
            return false;
        img.Flatten(paper);
        painter.drawImage(QPoint(ox, oy), ImageView(img));
        // Each strip is drawn directly under the previous one.
        oy += r1.Height();
    }
    return true;
}

PrintDlg2::PrintDlg2(NdScene& scene, QPrinter& printer, QWidget* parent)
    : QDialog(parent), scene_(scene), printer_(printer)
{
    setWindowTitle(QStringLiteral("Print"));
    // Page size and placement are all in printer device pixels. dpcm is dots per centimetre, e.g.
    // 600 dpi gives about 236.2.
    pageW_ = static_cast<float>(printer.width());
    pageH_ = static_cast<float>(printer.height());
    dpi_ = printer.resolution();
    dpcm_ = static_cast<float>(dpi_) / 2.54f;

    units_ = new QComboBox(this);
    units_->addItems({QStringLiteral("inches"), QStringLiteral("centimetres"), QStringLiteral("pixels")});
    auto* grid = new QGridLayout;
    const char* names[4] = {"Width:", "Height:", "Left:", "Top:"};
    grid->addWidget(new QLabel(QStringLiteral("Units:"), this), 0, 0);
    grid->addWidget(units_, 0, 1, 1, 2);
    for (int i = 0; i < 4; ++i) {
        edits_[i] = new QLineEdit(this);
        unitLabels_[i] = new QLabel(this);
        grid->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i + 1, 0);
        grid->addWidget(edits_[i], i + 1, 1);
        grid->addWidget(unitLabels_[i], i + 1, 2);
    }
    fit_ = new QPushButton(QStringLiteral("Fit to page"), this);
    grid->addWidget(fit_, 5, 1);
    preview_ = new PagePrevCtrl(this);
    print_ = new QPushButton(QStringLiteral("Print"), this);
    print_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addWidget(preview_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    const IRect r = scene.GetExportRect(1);
    // At least 1 so the aspect-ratio and fit divisions never divide by zero.
    imageW_ = std::max(r.Width(), 1);
    imageH_ = std::max(r.Height(), 1);
    (void)VM_CHECK_NAMED("m_units.SetCurSel(0)!=CB_ERR", (units_->setCurrentIndex(PRINT_INCHES), units_->currentIndex() == 0));
    // The image starts at its scale-1 size, centred on the page. If it is larger than the page,
    // left and top become negative.
    width_ = static_cast<float>(imageW_);
    height_ = static_cast<float>(imageH_);
    left_ = pageW_ / 2 - width_ / 2;
    top_ = pageH_ / 2 - height_ / 2;
    for (QLabel* label : unitLabels_)
        label->setText(units_->currentText());
    SetData();
    Redraw();

    // Changing the unit rewrites all four edits. SetData also refreshes last_, so the timer does
    // not treat the rewritten text as user input.
    connect(units_, &QComboBox::currentIndexChanged, this, [this] {
        for (QLabel* label : unitLabels_)
            label->setText(units_->currentText());
        SetData();
    });
    connect(fit_, &QPushButton::clicked, this, &PrintDlg2::FitToPage);
    connect(print_, &QPushButton::clicked, this, &PrintDlg2::PrintNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PrintDlg2::OnTimer);
    timer->start(100);
}

// Formats a printer-pixel amount in the current unit, e.g. 1200 pixels at 600 dpi is "2.00"
// inches. The pixel unit truncates rather than rounds.
QString PrintDlg2::Text(float pixels) const
{
    char text[64];
    switch (units_->currentIndex()) {
    case PRINT_INCHES:
        std::snprintf(text, sizeof text, "%.2f", pixels / static_cast<float>(dpi_));
        break;
    case PRINT_CM:
        std::snprintf(text, sizeof text, "%.2f", pixels / dpcm_);
        break;
    default:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(pixels));
    }
    return QString::fromLatin1(text);
}

// The inverse of Text. Text that does not parse reads as 0.
float PrintDlg2::Pixels(const QString& text) const
{
    const float v = text.trimmed().toFloat();
    switch (units_->currentIndex()) {
    case PRINT_INCHES:
        return v * static_cast<float>(dpi_);
    case PRINT_CM:
        return v * dpcm_;
    default:
        return v;
    }
}

// last_ records what was written, so OnTimer reacts only to text that differs from it.
void PrintDlg2::SetData()
{
    const float values[4] = {width_, height_, left_, top_};
    for (int i = 0; i < 4; ++i) {
        last_[i] = Text(values[i]);
        edits_[i]->setText(last_[i]);
    }
}

void PrintDlg2::Redraw()
{
    preview_->SetPage(pageW_, pageH_);
    preview_->SetImage(left_, top_, width_, height_);
}

// Compares each edit with last_ and applies only the changed ones. A new width recomputes the
// height from the image's aspect ratio and writes it to the height edit together with last_[1], so
// the same pass then skips that edit. If both were typed within one tick, the width wins. Example:
// a 500×250 image with 2 inches at 600 dpi gives width 1200 and height 600, shown as "1.00".
void PrintDlg2::OnTimer()
{
    for (int i = 0; i < 4; ++i) {
        const QString text = edits_[i]->text();
        if (text == last_[i])
            continue;
        last_[i] = text;
        const float v = Pixels(text);
        switch (i) {
        case 0:  // the aspect ratio is always kept
            width_ = v;
            height_ = static_cast<float>(imageH_) * width_ / static_cast<float>(imageW_);
            last_[1] = Text(height_);
            edits_[1]->setText(last_[1]);
            break;
        case 1:
            height_ = v;
            width_ = static_cast<float>(imageW_) * height_ / static_cast<float>(imageH_);
            last_[0] = Text(width_);
            edits_[0]->setText(last_[0]);
            break;
        case 2:
            left_ = v;
            break;
        default:
            top_ = v;
        }
    }
    Redraw();
}

// The largest size with the image's aspect ratio that fits the page, centred. Example: a 4800×6600
// page and a 500×250 image give k = min(9.6, 26.4) = 9.6, so the image is 4800×2400 at left 0, top
// 2100.
void PrintDlg2::FitToPage()
{
    const float k = std::min(pageW_ / static_cast<float>(imageW_), pageH_ / static_cast<float>(imageH_));
    width_ = static_cast<float>(imageW_) * k;
    height_ = static_cast<float>(imageH_) * k;
    left_ = pageW_ / 2 - width_ / 2;
    top_ = pageH_ / 2 - height_ / 2;
    SetData();
    Redraw();
}

void PrintDlg2::PrintNow()
{
    OnTimer();  // the latest typing counts
    PrintingDlg wait(this);
    wait.show();
    // Lets the wait window paint before the long rendering blocks the event loop.
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    printer_.setDocName(QStringLiteral("Velmora Document"));
    QPainter painter;
    // If the printer cannot start a job, the message is shown and the dialog stays open.
    if (!painter.begin(&printer_)) {
        QApplication::restoreOverrideCursor();
        wait.close();
        ShowMessage(kPrinterNotReadyText);
        return;
    }
    (void)PrintScene(scene_, painter, left_, top_, width_, height_, imageW_, imageH_);
    (void)VM_CHECK_NAMED("EndDoc(pd.hDC)>0", painter.end());
    QApplication::restoreOverrideCursor();
    wait.close();
    accept();
}

void PrintState::Setup(QWidget* parent)
{
    // The old printer is dropped first, so a cancelled page setup leaves no printer kept and the
    // next Print asks again.
    Release();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(printer.get(), parent);
    if (dialog.exec() == QDialog::Accepted)
        KeptPrinter() = std::move(printer);
}

bool PrintState::Print(QWidget* parent, NdScene& scene)
{
    // When no printers are listed, a notice is shown but the print dialog still opens.
    if (!KeptPrinter()) {
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            ShowMessage(kNoPrintSystemText);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), parent);
        // One page only, with the page-range choice turned off.
        dialog.setMinMax(1, 1);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        // On Cancel no printer is kept, and the result is still true.
        if (dialog.exec() != QDialog::Accepted)
            return true;
        KeptPrinter() = std::move(printer);
    }
    QPrinter& printer = *KeptPrinter();
    printer.setCopyCount(1);
    // A printer reporting a zero page size or resolution ends here without showing the dialog.
    if (!VM_CHECK_NAMED("hre>0&&vre>0&&dpi>0", printer.width() > 0 && printer.height() > 0 && printer.resolution() > 0))
        return true;
    PrintDlg2 dialog(scene, printer, parent);
    if (DialogRunner())
        DialogRunner()(dialog);
    else
        dialog.exec();
    return true;
}

void PrintState::Release() { KeptPrinter().reset(); }

bool PrintState::HasPrinter() { return KeptPrinter() != nullptr; }

void PrintState::KeepPrinter(std::unique_ptr<QPrinter> printer) { KeptPrinter() = std::move(printer); }

std::function<void(PrintDlg2&)> PrintState::SetDialogRunner(std::function<void(PrintDlg2&)> runner)
{
    // Returns the previous runner so a test can restore it.
    auto previous = std::move(DialogRunner());
    DialogRunner() = std::move(runner);
    return previous;
}

}  // namespace ui
