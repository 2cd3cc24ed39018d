// JpegParams: the JPEG options asked before every JPEG export: quality and
// whether to force a baseline (rather than a progressive) file. OK writes
// section "Jpeg", values "def_qual" and "def_basel", which the writer reads.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QSlider;

namespace ui {

class JpegParams : public QDialog {
    Q_OBJECT
public:
    explicit JpegParams(QWidget* parent = nullptr);

    QSlider* Quality() const { return quality_; }
    QLabel* QualityLabel() const { return label_; }
    QCheckBox* Baseline() const { return baseline_; }

    void accept() override;

private:
    void ShowQuality();

    QLabel* label_;
    QSlider* quality_;
    QCheckBox* baseline_;
};

// Runs the dialog; true when the user chose OK.
bool AskJpegParams(QWidget* parent);

}  // namespace ui
