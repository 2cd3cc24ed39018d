// PrintDlg2: sizes and places the logo on the printed page (units, width,
// height, left, top, fit to page) with a live preview, then prints it as one
// picture rendered at the printer's resolution in strips.
//
// The printer chosen in the system's print dialog is kept from one Print to
// the next; Print Setup (the page setup dialog) replaces it.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class NdScene;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;

namespace ui {

class PagePrevCtrl;

inline constexpr const char* kPrinterNotReadyText =
    "Please check that you've selected a valid device and printer is connected";
inline constexpr const char* kNoPrintSystemText =
    "No printer is set up on this computer (the printing system reports none). You can still print to a PDF file "
    "in the print dialog, or add a printer in the system's printer settings.";

enum PrintUnit : int { PRINT_INCHES = 0, PRINT_CM = 1, PRINT_PIXELS = 2 };

// Renders the scene as one picture of (width x height) printer pixels with
// its top-left at (left, top) on the painter's device, in strips of about a
// million pixels flattened onto the paper colour. `imageW`/`imageH`: the
// scene's size at scale 1. False when a strip could not be made.
bool PrintScene(NdScene& scene, QPainter& painter, float left, float top, float width, float height, int imageW,
                int imageH);

class PrintDlg2 : public QDialog {
    Q_OBJECT
public:
    // Page size in printer pixels and the printer's dots per inch.
    PrintDlg2(NdScene& scene, QPrinter& printer, QWidget* parent = nullptr);

    QComboBox* Units() const { return units_; }
    QLineEdit* WidthEdit() const { return edits_[0]; }
    QLineEdit* HeightEdit() const { return edits_[1]; }
    QLineEdit* LeftEdit() const { return edits_[2]; }
    QLineEdit* TopEdit() const { return edits_[3]; }
    QLabel* UnitLabel(int i) const { return unitLabels_[i]; }
    QPushButton* FitButton() const { return fit_; }
    QPushButton* PrintButton() const { return print_; }
    PagePrevCtrl* Preview() const { return preview_; }

    float ImageLeft() const { return left_; }
    float ImageTop() const { return top_; }
    float ImageWidth() const { return width_; }
    float ImageHeight() const { return height_; }

    // The 100 ms poll of the four edits.
    void OnTimer();
    void FitToPage();
    // The print button: sends the picture to the printer, then closes.
    void PrintNow();

private:
    void SetData();
    void Redraw();
    QString Text(float pixels) const;
    float Pixels(const QString& text) const;

    NdScene& scene_;
    QPrinter& printer_;
    int imageW_ = 1;
    int imageH_ = 1;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    float pageW_ = 0, pageH_ = 0;
    int dpi_ = 0;
    float dpcm_ = 0;
    QString last_[4];
    QComboBox* units_;
    QLineEdit* edits_[4];
    QLabel* unitLabels_[4];
    QPushButton* fit_;
    QPushButton* print_;
    PagePrevCtrl* preview_;
};

// The File menu's Print Setup and Print.
class PrintState {
public:
    // Drops the kept printer, then asks for the page setup of the default printer and keeps it.
    static void Setup(QWidget* parent);
    // Asks for a printer once (the system print dialog), then runs PrintDlg2. True.
    static bool Print(QWidget* parent, NdScene& scene);
    static void Release();
    static bool HasPrinter();

    // Test seams: a printer to keep (as if chosen in the print dialog), and
    // what runs PrintDlg2 (instead of exec()).
    static void KeepPrinter(std::unique_ptr<QPrinter> printer);
    static std::function<void(PrintDlg2&)> SetDialogRunner(std::function<void(PrintDlg2&)> runner);
};

}  // namespace ui
