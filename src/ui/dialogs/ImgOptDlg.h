// ImgOptDlg: the image options dialog of New, Image Options and Save for
// Print: canvas size in a display unit, resolution, the fixed-canvas option
// and the background. OK stores the values in the scene (which keeps them in
// the project) and may rescale the objects to a new resolution or canvas.
#pragma once

#include <QDialog>
#include <functional>

#include "base/Types.h"
#include "imaging/HslColor.h"

class NdScene;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

class ColorBtn2;

// The accepted resolution at OK, one range for the check and its message.
inline constexpr int kMinResolution = 10;
inline constexpr int kMaxResolution = 10000;
inline constexpr const char* kResolutionText = "Resolution should be a value between 10 and 10000 dpi (dots per inch)";
inline constexpr const char* kImageSizeInvalidText = "The image size is invalid";
inline constexpr const char* kTooLargeQuestion =
    "The image can be too large for raster export. Are you sure you wish to continue?";
inline constexpr const char* kResolutionChangedInfo =
    "Image resolution has changed. Canvas will be resized for print quality";
inline constexpr const char* kResolutionChangedQuestion =
    "You' ve changed image resolution. Would you like to resize image to reflect resolution change?";
inline constexpr const char* kCanvasChangedInfo = "Canvas size has been changed. The image will be resized to fit new canvas";
inline constexpr int IDC_IMGOP_CLR = 1348;
inline constexpr const char* kCanvasChangedQuestion =
    "You' ve changed canvas size. Would you like to resize image to fit new canvas?";

// Display units of the size fields (the scene's unit choice).
enum Unit : int { UNIT_PIXELS = 0, UNIT_INCHES = 1, UNIT_CM = 2, UNIT_MM = 3, UNIT_COUNT = 4 };

// The objects' bounds at zoom 1 (empty for an empty scene); the view's
// caches are invalid afterwards.
IRect MeasureContent(NdScene& scene);
// Moves every object so that the centre of their bounds lies on the canvas
// origin and scales them by f about it; each step is an undoable edit.
void RescaleObjects(NdScene& scene, float f);
// The leading run of "0123456789.," of `text` as a number (a comma ends it),
// 0 when there is none.
double LeadingNumber(const QString& text);

class ImgOptDlg : public QDialog {
    Q_OBJECT
public:
    enum Background : int { BG_TRANSPARENT = 0, BG_COLOR = 1, BG_WHITE = 2, BG_BLACK = 3 };

    // `canvasChanged` stands for message 1038 with wParam 1 to the main window.
    ImgOptDlg(NdScene& scene, bool printMode, QWidget* parent = nullptr, std::function<void()> canvasChanged = {});

    QCheckBox* FixedBox() const { return fixed_; }
    QLineEdit* WidthEdit() const { return width_; }
    QLineEdit* HeightEdit() const { return height_; }
    QLabel* WidthLabel() const { return widthLabel_; }
    QLabel* HeightLabel() const { return heightLabel_; }
    QComboBox* UnitList() const { return unit_; }
    QComboBox* ResolutionBox() const { return resolution_; }
    QComboBox* BackgroundList() const { return background_; }
    QLabel* ColorLabel() const { return colorLabel_; }
    ColorBtn2* ColorButton() const { return color_; }

    // The colour button's value.
    HslColor Color() const;
    void SetColor(const HslColor& c);
    int PendingResolution() const { return pending_; }
    float ShownWidth() const { return shownW_; }
    float ShownHeight() const { return shownH_; }
    int ContentWidth() const { return contentW_; }
    int ContentHeight() const { return contentH_; }

    void accept() override;

private:
    void RefreshFields();
    void SizeTyped(bool isWidth);
    void ResolutionChosen(const QString& text, bool fromList);
    // Pixels of a size field in the current unit at the pending resolution.
    double FieldPixels(const QLineEdit* edit) const;

    NdScene& scene_;
    bool printMode_;
    std::function<void()> canvasChanged_;
    QCheckBox* fixed_;
    QLabel* widthLabel_;
    QLineEdit* width_;
    QLabel* heightLabel_;
    QLineEdit* height_;
    QComboBox* unit_;
    QComboBox* resolution_;
    QComboBox* background_;
    QLabel* colorLabel_;
    ColorBtn2* color_;
    float shownW_ = 0;
    float shownH_ = 0;
    int contentW_ = 0;
    int contentH_ = 0;
    int pending_ = 72;
};

}  // namespace ui
