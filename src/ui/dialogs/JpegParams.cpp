/*
 * Shows the JPEG options dialog and saves its choices. The constructor builds a quality slider, a
 * baseline check box and OK/Cancel buttons, then fills them from the "Jpeg" settings. The label
 * follows the slider through ShowQuality. Only accept writes the values back, so Cancel leaves the
 * settings as they were. AskJpegParams runs the dialog modally and reports whether OK was chosen.
 */
#include "ui/dialogs/JpegParams.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Settings.h"

namespace ui {

JpegParams::JpegParams(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("JPEG Options"));
    label_ = new QLabel(this);
    quality_ = new QSlider(Qt::Horizontal, this);
    quality_->setRange(10, 100);
    quality_->setMinimumWidth(260);
    baseline_ = new QCheckBox(QStringLiteral("Force baseline (not progressive) JPEG"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(quality_);
    layout->addWidget(baseline_);
    layout->addWidget(buttons);

    // A stored quality outside 10..100 is clamped, e.g. 120 shows as 100. A missing baseline value
    // counts as checked.
    const Settings& settings = AppSettings();
    baseline_->setChecked(settings.GetInt("Jpeg", "def_basel", 1) != 0);
    quality_->setValue(std::clamp(settings.GetInt("Jpeg", "def_qual", 95), 10, 100));
    // Called once by hand because the slider's signal is connected only after its value is set.
    ShowQuality();
    connect(quality_, &QSlider::valueChanged, this, [this] { ShowQuality(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &JpegParams::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &JpegParams::reject);
}

void JpegParams::ShowQuality() { label_->setText(QStringLiteral("Jpeg Quality: %1%").arg(quality_->value())); }

void JpegParams::accept()
{
    Settings& settings = AppSettings();
    settings.SetInt("Jpeg", "def_qual", quality_->value());
    settings.SetInt("Jpeg", "def_basel", baseline_->isChecked() ? 1 : 0);
    QDialog::accept();
}

bool AskJpegParams(QWidget* parent)
{
    JpegParams dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace ui
