/*
 * Collects an export format, a HI-DPI factor and the transparent-background flag, then writes the
 * scene as a web image. The constructor restores format and factor from the "saveweb" settings and
 * takes the transparency from the scene; Enable greys out whichever choice the current format
 * ignores, and runs again on every change. accept saves the choices, asks for a path, then exports
 * SVG, or one raster file (two for WebP), and finally shows the HTML snippet window, or hands it
 * to snippetShown instead. When a raster export reports failure, accept returns and the dialog
 * stays open.
 */
#include "ui/dialogs/SaveWeb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Check.h"
#include "base/Settings.h"
#include "export/ExportVector.h"
#include "scene/NdScene.h"
#include "ui/controls/LinkCtrl.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/ExportProgress.h"
#include "ui/dialogs/JpegParams.h"
#include "ui/dialogs/SaveWebHtm.h"

namespace ui {
namespace {

// Indexed by WebFormat, so the order must match the items added to the format list: 0 "webp", 1
// "png", 2 "svg", 3 "jpeg".
constexpr const char* kExtensions[] = {"webp", "png", "svg", "jpeg"};

}  // namespace

// Keeps the directory and strips only the last extension: "/out/logo.v2.webp" has suffix "webp",
// so cut is 5 and the result is "/out/logo.v2_fb.png". A path without an extension gets "_fb.png"
// appended whole.
std::string FallbackPath(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const qsizetype cut = info.suffix().isEmpty() ? 0 : info.suffix().size() + 1;
    const QString p = QString::fromStdString(path);
    return (p.left(p.size() - cut) + QStringLiteral("_fb.png")).toStdString();
}

// completeBaseName also drops only the last suffix, so this is exactly the file-name part of
// FallbackPath for the same path: "/out/logo.v2.webp" gives "logo.v2_fb.png".
std::string FallbackName(const std::string& path)
{
    return (QFileInfo(QString::fromStdString(path)).completeBaseName() + QStringLiteral("_fb.png")).toStdString();
}

SaveWeb::SaveWeb(NdScene& scene, QWidget* parent, std::function<void(const char*)> openWebPage)
    : QDialog(parent), scene_(scene), openWebPage_(std::move(openWebPage))
{
    setWindowTitle(QStringLiteral("Save for Web"));
    link_ = new LinkCtrl(QStringLiteral("Choosing a format: Read our guide to web logo formats"), this);
    format_ = new QComboBox(this);
    format_->addItems({QStringLiteral("WebP (recommended: SEO boost!)"), QStringLiteral("PNG file"),
                       QStringLiteral("SVG (vector, always crisp and clear)"), QStringLiteral("JPEG (photo/gradients)")});
    dpi_ = new QComboBox(this);
    dpi_->addItems({QStringLiteral("1x (none)"), QStringLiteral("2x for HiDPI monitors"),
                    QStringLiteral("3x for HiDPI monitors")});
    transparent_ = new QCheckBox(QStringLiteral("Transparent background"), this);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File format:"), format_);
    form->addRow(QStringLiteral("HI-DPI:"), dpi_);
    form->addRow(QString(), transparent_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(link_);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const Settings& settings = AppSettings();
    const int ext = settings.GetInt("saveweb", "ext", 0);
    // A stored index outside 0..3 shows WebP.
    format_->setCurrentIndex(ext >= 0 && ext < 4 ? ext : 0);
    const int factor = settings.GetInt("saveweb", "dpi", 2);
    // Maps a stored factor to a list index: 1 or less gives 0 ("1x"), 2 gives 1, 3 gives 2, and
    // anything above 3 gives -1, which leaves the list with no selection.
    dpi_->setCurrentIndex(factor <= 1 ? 0 : factor <= 3 ? factor - 1 : -1);
    transparent_->setChecked(scene.transparent != 0);
    // Run once before the signals are connected, so the initial enabled state matches the restored
    // format.
    Enable();

    connect(format_, &QComboBox::currentIndexChanged, this, [this] { Enable(); });
    connect(dpi_, &QComboBox::currentIndexChanged, this, [this] { Enable(); });
    connect(transparent_, &QCheckBox::clicked, this, [this] { Enable(); });
    connect(link_, &LinkCtrl::clicked, this, [this] {
        if (openWebPage_)
            openWebPage_("webp");
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveWeb::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveWeb::reject);
}

void SaveWeb::Enable()
{
    dpi_->setEnabled(format_->currentIndex() != WEB_SVG);
    transparent_->setEnabled(format_->currentIndex() != WEB_JPEG);
}

void SaveWeb::accept()
{
    // Written before the file dialog, so cancelling there still leaves the scene's flag changed.
    // The box's state is copied even when JPEG has disabled it.
    scene_.transparent = transparent_->isChecked() ? 1 : 0;
    const int index = std::clamp(format_->currentIndex(), 0, 3);
    const std::string ext = kExtensions[index];
    AppSettings().SetInt("saveweb", "ext", index);
    // The factor is the first character of the selected item: "2x for HiDPI monitors" gives 2.
    // With no selection k is 0, and the clamp turns it into 1.
    int k = dpi_->currentIndex() < 0 ? 0 : dpi_->currentText().left(1).toInt();
    k = std::clamp(k, 1, 4);
    // Stored as the factor itself, which the constructor maps back to an index by subtracting one.
    AppSettings().SetInt("saveweb", "dpi", k);

    const std::string path = AskSaveFile(this, "Save Image As...", ext);
    // An empty path means the save dialog was cancelled: the dialog closes with the settings
    // already saved and nothing exported.
    if (path.empty()) {
        QDialog::accept();
        return;
    }
    // SVG ignores the factor, shows no HTML window, and its export result is discarded.
    if (index == WEB_SVG) {
        (void)VM_CHECK_CODE_NAMED("StBase::gscene->ExportVector(path,0)", ExportVector(scene_, path, VECTOR_SVG));
        QDialog::accept();
        return;
    }
    const auto askJpeg = [this] { return AskJpegParams(this); };
    const float scale = static_cast<float>(k);
    // Taken at the export scale and divided by k below, so the snippet carries the 1x size: a 2x
    // export of 400 by 200 pixels becomes width 200 and height 100.
    const IRect exported = scene_.GetExportRect(scale);
    // A nonzero result leaves the dialog open, and no snippet is shown.
    if (ExportRasterWithProgress(scene_, path, scale, this, askJpeg) != 0)
        return;
    std::string fallback;
    // WebP gets a second raster at the same scale beside the first. The snippet refers to it only
    // by its bare file name.
    if (index == WEB_WEBP) {
        fallback = FallbackName(path);
        if (ExportRasterWithProgress(scene_, FallbackPath(path), scale, this, askJpeg) != 0)
            return;
    }
    // Only file names go into the HTML, so the code assumes the images sit beside the page.
    const std::string fileName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    SaveWebHtm snippet(ext, fileName, fallback, exported.Width() / k, exported.Height() / k, this);
    if (snippetShown)
        snippetShown(snippet);
    else
        snippet.exec();
    QDialog::accept();
}

}  // namespace ui
