// ColorPick: the colour picker popup of the colour buttons. It edits the
// owner's HslColor in place and posts 1043 to the owner after every change,
// so the document follows live. Parts: the palette (ColorGrid), the colours
// used in the document (ColorUseGrid), hue/saturation/lightness sliders
// (ColorSliderHSL), the status line (ColorStatHSL), an RGB and a hexadecimal
// field read every 100 ms, Ok and Cancel. Losing activation (a click outside)
// closes it and keeps the colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/HslColor.h"
#include "imaging/SImage.h"
#include "ui/platform/Window.h"

class NdScene;
class QLineEdit;
class QPushButton;

namespace ui {

enum : int {
    IDC_CLR_GRID1 = 1405,
    IDC_CLR_GRID2 = 1406,
    IDC_CLR_SAT = 1407,
    IDC_CLR_HUE = 1408,
    IDC_CLR_EDIT1 = 1409,
    IDC_CLR_EDIT2 = 1410,
    IDC_CLR_LIT = 1411,
    IDC_CLR_STAT = 1412,
    IDC_CLR_BTN2 = 1413,
    IDC_CLR_BTN1 = 1414,
};

// --- the picker's arithmetic ------------------------------------------------------

// 0xRRGGBB from the first three runs of decimal digits (each clamped to 255;
// a missing run counts 0): "RGB(300, 20, 5)" gives 0xFF1405.
uint32_t ParseRgbText(const std::string& text);
// Only hexadecimal digits count. Three of them, d1 d2 d3, read as d1 0 d2 0 d3 0
// ("F80" is 0xF08000); fewer than three are a grey v x 0x010101 with v clamped
// to 255 ("80" is 0x808080); otherwise the low 24 bits of the number.
uint32_t ParseHexText(const std::string& text);
// "RGB(%d,%d,%d)" and "#%06X".
std::string RgbText(uint32_t rgb);
std::string HexText(uint32_t rgb);
// "Hue:%d Saturation:%d Lightness:%d" in percent.
std::string StatusText(const HslColor& c);
HslColor ColorFromRgb(uint32_t rgb);

// Slider kinds: 1 hue, 2 saturation, 3 lightness (circular: its ends are the
// pure colour, white just left of the middle, black just right of it).
float SliderFraction(int kind, const HslColor& c);
void ApplySliderFraction(int kind, float f, HslColor& c);

// The palette cell (row 0..12, column 0..16).
HslColor PaletteColor(int row, int column);
// Black and white in front of the document's colours, near-duplicates removed
// with a tolerance that grows by 3 until at most 26 remain; with more than 12
// and an odd count, another white in front.
std::vector<HslColor> UsedColorList(const std::vector<HslColor>& documentColors);

// --- the parts ---------------------------------------------------------------------

// Cells of equal size inside a one-pixel frame, the first row and column
// taking the remainder; a click posts 1025 with a pointer to the cell's colour.
class ColorCells : public Window {
    Q_OBJECT
public:
    using Window::Window;
    int columns = 1;
    int rows = 1;
    std::vector<HslColor> cells;  // row by row
    // The cell at a client point, -1 outside.
    int CellAt(int x, int y) const;
    IRect CellRect(int index) const;
    void OnPaint(QPainter& painter) override;
    void OnLButtonDown(KeyState keys, int x, int y) override;
    virtual void Paint(SImage& si) const;

protected:
    int separatorShade = -100;
};

class ColorGrid : public ColorCells {
    Q_OBJECT
public:
    explicit ColorGrid(QWidget* parent = nullptr);
};

class ColorUseGrid : public ColorCells {
    Q_OBJECT
public:
    explicit ColorUseGrid(QWidget* parent = nullptr);
    // Up to 12 in one column; more in two columns of count/2 rows.
    void SetColors(const std::vector<HslColor>& colors);
};

class ColorSliderHSL : public Window {
    Q_OBJECT
public:
    ColorSliderHSL(int kind, QWidget* parent = nullptr);
    int kind;
    float pos = 0;        // 0..1
    HslColor current;     // for the hue of kinds 2 and 3
    void OnPaint(QPainter& painter) override;
    void OnLButtonDown(KeyState keys, int x, int y) override;
    void OnMouseMove(KeyState keys, int x, int y) override;
    void OnLButtonUp(KeyState keys, int x, int y) override;
    void Paint(SImage& si) const;

private:
    void DragTo(int x);
};

class ColorStatHSL : public Window {
    Q_OBJECT
public:
    using Window::Window;
    std::string text;
    void OnPaint(QPainter& painter) override;
};

class ColorPick : public Window {
    Q_OBJECT
public:
    // The popup of `owner`, which receives 1043 after each change.
    explicit ColorPick(Window* owner);
    ~ColorPick() override;

    // Opens below the owner (or only retargets the colour when shown). The
    // scene supplies the used colours; it may be null.
    void Open(HslColor* color, NdScene* scene);
    void Ok();
    void Cancel();
    bool Shown() const { return shown_; }
    HslColor* Color() const { return color_; }

    // A new colour from a grid, the sliders or a field; `source` names the
    // part it came from (0 a grid), which is not written back.
    void Take(const HslColor& c, int source, uint32_t parsedRgb = 0);
    // Fills the texts and moves the sliders; `source` as above.
    void FillTexts(int source, uint32_t parsedRgb = 0);
    // The 100 ms check of the two fields.
    void PollFields();

    QLineEdit* RgbField() const { return rgbEdit_; }
    QLineEdit* HexField() const { return hexEdit_; }
    ColorGrid& Palette() { return *grid_; }
    ColorUseGrid& Used() { return *used_; }
    ColorSliderHSL& Slider(int kind) { return *sliders_[kind - 1]; }
    const std::string& Status() const { return stat_->text; }

    void OnPaint(QPainter& painter) override;
    void OnTimer(int id) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;
    bool OnKeyDown(int key, KeyState keys) override;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void Build();
    Window* owner_;
    HslColor* color_ = nullptr;
    HslColor saved_;
    bool shown_ = false;
    bool cancelled_ = false;  // the closing in progress is Cancel's
    std::string rgbText_, hexText_;
    ColorGrid* grid_ = nullptr;
    ColorUseGrid* used_ = nullptr;
    ColorSliderHSL* sliders_[3] = {};
    ColorStatHSL* stat_ = nullptr;
    QLineEdit* rgbEdit_ = nullptr;
    QLineEdit* hexEdit_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};

// Rounded layout number: n x the interface scale, half away from zero.
int ScaledUnits(double n);

}  // namespace ui
