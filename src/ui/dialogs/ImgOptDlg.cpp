/*
 * Builds the image options dialog and converts sizes between the scene's pixels and the unit shown
 * in the fields. The constructor reads the scene, measures its content with MeasureContent and
 * fills the controls. Typed sizes and resolutions change only shownW_, shownH_ and pending_, and
 * RefreshFields rewrites the field texts from them. accept writes the choices back to the scene,
 * checks resolution and canvas size, and may rescale the objects with RescaleObjects. Sizes stay
 * in pixels throughout; the unit only affects display and parsing, always at pending_.
 */
#include "ui/dialogs/ImgOptDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Check.h"
#include "base/Messages.h"
#include "effects/FiGradient.h"
#include "geometry/Matrix4.h"
#include "scene/NdScene.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/dialogs/DialogHooks.h"

namespace ui {
namespace {

// Indexed by Unit and used in the size labels, so the order must follow UNIT_PIXELS to UNIT_MM.
constexpr const char* kUnitNames[UNIT_COUNT] = {"pixels", "inches", "cm", "mm"};
// Outside print mode, a fixed canvas with more pixels than this (width times height, such as 10000
// x 10000) needs confirmation at OK.
constexpr int64_t kLargeCanvasPixels = 100000000;

// Pixels per unit at resolution r.
double PixelsPerUnit(int unit, int r)
{
    // At 300 dpi this gives 300 per inch, about 118.1 per cm and 11.8 per mm; pixels and any other
    // index give 1.
    switch (unit) {
    case UNIT_INCHES:
        return r;
    case UNIT_CM:
        return r / 2.54;
    case UNIT_MM:
        return r / 25.4;
    default:
        return 1;
    }
}

QString Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

}  // namespace

IRect MeasureContent(NdScene& scene)
{
    scene.Invalidate();
    // Updating the group with identity matrices lays the objects out at zoom 1 before their bounds
    // are read; the update's code is checked, but a failure does not stop the measure.
    const Matrix4 m1;
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m1,m1,m1)", scene.NdGroup::Update(m1, m1, m1));
    IRect r;
    for (const auto& child : scene.objs)
        r = r.Union(child->GetBounds(false));
    scene.Invalidate();
    return r;
}

void RescaleObjects(NdScene& scene, float f)
{
    // !(f > 0) also rejects NaN, so zero, negative, NaN and infinite factors leave the scene
    // untouched.
    if (scene.objs.empty() || !(f > 0) || !std::isfinite(f))
        return;
    const IRect b = MeasureContent(scene);
    scene.SelectAll(1);
    // The manipulation works in view pixels: scene units times the zoom.
    const float z = scene.zoom;
    // Bounds are in zoom-1 units and the move is in view pixels, so at zoom 2 bounds spanning
    // 100..300 move by -400; the integer division truncates odd sums.
    scene.MoveSelected(-static_cast<float>((b.left + b.right) / 2) * z, -static_cast<float>((b.top + b.bottom) / 2) * z);
    scene.CommitManipulation();
    // Scaling about the origin, which now holds the content centre, keeps that centre in place;
    // each commit closes one step.
    scene.ScaleSelected(f, f, IPoint{0, 0}, true);
    scene.CommitManipulation();
    scene.Invalidate();
}

double LeadingNumber(const QString& text)
{
    std::string run;
    for (const QChar c : text) {
        if (!QStringLiteral("0123456789.,").contains(c))
            break;
        run += static_cast<char>(c.unicode());
    }
    const size_t comma = run.find(',');
    // For example, "12.5 cm" gives 12.5, "1,5" gives 1 and "abc" gives 0; a run such as "1.2.3" is
    // read by strtod as 1.2.
    if (comma != std::string::npos)
        run.resize(comma);
    if (run.empty())
        return 0;
    const double v = std::strtod(run.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

ImgOptDlg::ImgOptDlg(NdScene& scene, bool printMode, QWidget* parent, std::function<void()> canvasChanged)
    : QDialog(parent), scene_(scene), printMode_(printMode), canvasChanged_(std::move(canvasChanged))
{
    setWindowTitle(printMode ? QStringLiteral("Save for High-Resolution Printing") : QStringLiteral("Image Options"));
    fixed_ = new QCheckBox(QStringLiteral("Fixed canvas size"), this);
    widthLabel_ = new QLabel(this);
    width_ = new QLineEdit(this);
    heightLabel_ = new QLabel(this);
    height_ = new QLineEdit(this);
    unit_ = new QComboBox(this);
    unit_->addItems({QStringLiteral("pixels"), QStringLiteral("inches"), QStringLiteral("centimetres"),
                     QStringLiteral("millimetres")});
    resolution_ = new QComboBox(this);
    resolution_->setEditable(true);
    resolution_->setInsertPolicy(QComboBox::NoInsert);
    resolution_->addItems({QStringLiteral("72 dpi"), QStringLiteral("150 dpi"), QStringLiteral("300 dpi"),
                           QStringLiteral("600 dpi")});
    background_ = new QComboBox(this);
    background_->addItems({QStringLiteral("Transparent"), QStringLiteral("Colour"), QStringLiteral("White"),
                           QStringLiteral("Black")});
    colorLabel_ = new QLabel(QStringLiteral("Background colour:"), this);
    color_ = new ColorBtn2(this);
    color_->scene = &scene;
    color_->Create(this, QRect(0, 0, 64, 24), IDC_IMGOP_CLR);
    color_->setFixedSize(64, 24);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(fixed_, row++, 0, 1, 2);
    grid->addWidget(widthLabel_, row, 0);
    grid->addWidget(width_, row++, 1);
    grid->addWidget(heightLabel_, row, 0);
    grid->addWidget(height_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Units:"), this), row, 0);
    grid->addWidget(unit_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Resolution:"), this), row, 0);
    grid->addWidget(resolution_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Background:"), this), row, 0);
    grid->addWidget(background_, row++, 1);
    grid->addWidget(colorLabel_, row, 0);
    grid->addWidget(color_, row++, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Opening. A unit choice from a damaged project is repaired, not reported.
    SetColor(scene.bgColor);
    fixed_->setChecked(scene.fixedCanvas != 0);
    // A unit choice outside 0..3 is shown as pixels; the scene keeps its value until OK stores the
    // list's index.
    unit_->setCurrentIndex(scene.unitChoice >= 0 && scene.unitChoice < UNIT_COUNT ? scene.unitChoice : 0);
    resolution_->setEditText(QString::number(scene.resolution) + QStringLiteral(" dpi"));
    background_->setCurrentIndex(scene.transparent ? BG_TRANSPARENT : BG_COLOR);
    pending_ = scene.resolution;

    const IRect content = MeasureContent(scene);
    contentW_ = content.IsEmpty() ? 0 : content.Width();
    contentH_ = content.IsEmpty() ? 0 : content.Height();
    shownW_ = static_cast<float>(contentW_);
    shownH_ = static_cast<float>(contentH_);
    // With a fixed canvas the fields show the stored canvas size; otherwise the scene's canvas is
    // set to the content bounds here, before and regardless of OK.
    if (scene.fixedCanvas || content.IsEmpty()) {
        // An empty document keeps its canvas size rather than a 0 x 0 one.
        shownW_ = static_cast<float>(scene.canvasWidth);
        shownH_ = static_cast<float>(scene.canvasHeight);
    } else {
        scene.canvasWidth = contentW_;
        scene.canvasHeight = contentH_;
    }
    RefreshFields();
    if (printMode_) {
        // Print mode raises resolutions under 150 dpi to 300 and turns a pixel unit into
        // centimetres; RefreshFields then shows the sizes converted at the new resolution.
        if (scene.resolution < 150) {
            resolution_->setEditText(QStringLiteral("300 dpi"));
            pending_ = 300;
        }
        if (unit_->currentIndex() == UNIT_PIXELS)
            unit_->setCurrentIndex(UNIT_CM);
        RefreshFields();
    }

    connect(fixed_, &QCheckBox::clicked, this, [this] { RefreshFields(); });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { RefreshFields(); });
    connect(background_, &QComboBox::currentIndexChanged, this, [this] { RefreshFields(); });
    // textEdited fires only on typing, not on the setText calls of RefreshFields, so a refresh
    // never feeds back into shownW_ or shownH_.
    connect(width_, &QLineEdit::textEdited, this, [this] { SizeTyped(true); });
    connect(height_, &QLineEdit::textEdited, this, [this] { SizeTyped(false); });
    // A list item is read by its leading digits ("300 dpi" gives 300); typed text must be a whole
    // number on its own.
    connect(resolution_, &QComboBox::activated, this,
            [this](int index) { ResolutionChosen(resolution_->itemText(index), true); });
    connect(resolution_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { ResolutionChosen(text, false); });
    connect(buttons, &QDialogButtonBox::accepted, this, &ImgOptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImgOptDlg::reject);
}

void ImgOptDlg::SetColor(const HslColor& c) { color_->SetColor(c); }

HslColor ImgOptDlg::Color() const { return color_->color; }

void ImgOptDlg::RefreshFields()
{
    const bool fixed = fixed_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(width_), static_cast<QWidget*>(height_),
                       static_cast<QWidget*>(widthLabel_), static_cast<QWidget*>(heightLabel_)})
        w->setEnabled(fixed);
    const bool colour = background_->currentIndex() == BG_COLOR;
    colorLabel_->setEnabled(colour);
    color_->Enable(colour);

    const int unit = unit_->currentIndex();
    if (!VM_CHECK_NAMED("(unt>=0)&&(unt<4)", unit >= 0 && unit < UNIT_COUNT))
        return;
    const QString name = QString::fromLatin1(kUnitNames[unit]);
    widthLabel_->setText(QStringLiteral("Width, ") + name + QStringLiteral(":"));
    heightLabel_->setText(QStringLiteral("Height, ") + name + QStringLiteral(":"));
    const auto text = [&](float s) {
        switch (unit) {
        case UNIT_PIXELS:
            // Pixels round half up (799.5 gives 800); millimetres show one decimal, inches and
            // centimetres two, so 1200 pixels at 300 dpi read 4.00 inches or 10.16 cm.
            return QString::number(static_cast<int>(std::trunc(s + 0.5f)));
        case UNIT_MM:
            return Format("%.1f", s / PixelsPerUnit(unit, pending_));
        default:
            return Format("%.2f", s / PixelsPerUnit(unit, pending_));
        }
    };
    width_->setText(text(shownW_));
    height_->setText(text(shownH_));
}

double ImgOptDlg::FieldPixels(const QLineEdit* edit) const
{
    return LeadingNumber(edit->text()) * PixelsPerUnit(unit_->currentIndex(), pending_);
}

void ImgOptDlg::SizeTyped(bool isWidth)
{
    const double pixels = FieldPixels(isWidth ? width_ : height_);
    // Zero, negative or unparsable input leaves the stored size unchanged, and the field keeps the
    // typed text because nothing rewrites it.
    if (pixels > 0)
        (isWidth ? shownW_ : shownH_) = static_cast<float>(pixels);
}

void ImgOptDlg::ResolutionChosen(const QString& text, bool fromList)
{
    int value = 0;
    if (fromList) {
        int digits = 0;
        while (digits < text.size() && text[digits].isDigit())
            ++digits;
        value = text.left(digits).toInt();
    } else {
        bool ok = false;
        value = text.trimmed().toInt(&ok);
        if (!ok)
            value = 0;
    }
    // Only 11 to 9999 is taken; other values leave pending_ and the fields as they were. A change
    // rewrites the fields from unchanged pixels: 600 pixels show 2.00 inches at 300 dpi and 4.00
    // at 150.
    if (value < 11 || value > 9999)
        return;
    pending_ = value;
    RefreshFields();
}

void ImgOptDlg::accept()
{
    NdScene& scene = scene_;
    // These three are stored before the checks below, so they stay in the scene even when OK
    // returns early and the dialog remains open.
    scene.bgColor = Color();
    scene.unitChoice = unit_->currentIndex();
    scene.fixedCanvas = fixed_->isChecked() ? 1 : 0;

    // pending_ starts from the scene's resolution, which no earlier check filtered; failing here
    // keeps the dialog open.
    if (pending_ < kMinResolution || pending_ > kMaxResolution) {
        ShowMessage(kResolutionText);
        return;
    }
    if (pending_ != scene.resolution && !scene.fixedCanvas) {
        // The factor is the new resolution over the old: going from 72 to 300 dpi scales by about
        // 4.17. A fixed canvas leaves the objects as they are.
        const float f = static_cast<float>(pending_) / static_cast<float>(scene.resolution);
        if (printMode_) {
            ShowMessage(kResolutionChangedInfo);
            RescaleObjects(scene, f);
        } else if (AskQuestion(this, kResolutionChangedQuestion, QuestionKind::YesNo)) {
            RescaleObjects(scene, f);
        }
    }
    scene.resolution = pending_;
    const int bg = background_->currentIndex();
    scene.transparent = bg == BG_TRANSPARENT ? 1 : 0;
    if (bg == BG_WHITE)
        scene.bgColor = HslColor{0, 0, 240};
    else if (bg == BG_BLACK)
        scene.bgColor = HslColor{0, 0, 0};

    if (scene.fixedCanvas) {
        // Reading the field text rather than shownW_ uses its rounded value, so at 300 dpi a
        // two-decimal inch field can be off by up to 1.5 pixels.
        const double w = FieldPixels(width_);
        const double h = FieldPixels(height_);
        if (w < 1 || h < 1) {
            ShowMessage(kImageSizeInvalidText);
            return;
        }
        // Above every side the raster export takes, too; the question still covers it.
        if (!printMode_ && w * h > static_cast<double>(kLargeCanvasPixels) &&
            !AskQuestion(this, kTooLargeQuestion, QuestionKind::OkCancel))
            return;
        const double limit = 1e9;  // keeps the integer canvas size meaningful
        // Sizes are capped at 1e9 and rounded up, so 1199.2 pixels give 1200.
        const int W = static_cast<int>(std::ceil(std::min(w, limit)));
        const int H = static_cast<int>(std::ceil(std::min(h, limit)));
        // A side one pixel above the stored one still counts as unchanged, so rounding up alone
        // triggers no rescale: 801 against 800 is unchanged.
        const bool unchanged = (W == scene.canvasWidth || W == scene.canvasWidth + 1) &&
                               (H == scene.canvasHeight || H == scene.canvasHeight + 1);
        if (!unchanged) {
            scene.canvasWidth = W;
            scene.canvasHeight = H;
            if (canvasChanged_)
                canvasChanged_();
            const bool measurable = contentW_ > 0 && contentH_ > 0;
            // This is the fit factor: content of 400 x 200 on an 800 x 800 canvas gives min(2, 4)
            // = 2. Without measured content no rescale happens.
            const float f = measurable ? std::min(static_cast<float>(W) / static_cast<float>(contentW_),
                                                  static_cast<float>(H) / static_cast<float>(contentH_))
                                       : 1.0f;
            if (printMode_) {
                ShowMessage(kCanvasChangedInfo);
                if (measurable)
                    RescaleObjects(scene, f);
            } else if (AskQuestion(this, kCanvasChangedQuestion, QuestionKind::YesNo) && measurable) {
                RescaleObjects(scene, f);
            }
        }
    }
    // This runs at every accepted OK, so after a canvas change the callback runs twice.
    if (canvasChanged_)
        canvasChanged_();
    QDialog::accept();
}

}  // namespace ui
