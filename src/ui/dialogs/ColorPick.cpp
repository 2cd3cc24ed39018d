/*
 * Helpers turn colours into and out of text, map HSL components to slider fractions, build the
 * fixed palette and thin the document's colours into a short list. The cell grids and sliders only
 * post clicks and drags to their parent. ColorPick is that parent: Open snapshots the target
 * colour into saved_, and each grid click, slider drag or changed field goes through Take, which
 * writes the target colour and calls FillTexts. FillTexts refreshes every part except the one the
 * change came from and notifies the owner. A timer polls the two text fields while the popup is
 * shown, and hiding does a last poll unless Cancel restored the snapshot.
 */
#include "ui/dialogs/ColorPick.h"

#include <QApplication>
#include <QHideEvent>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/Check.h"
#include "effects/FiGradient.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

int ScaledUnits(double n)
{
    const double v = n * UiText::interfaceScale;
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

namespace {

int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

QRect Units(int l, int t, int r, int b)
{
    // A QRect built from two points includes the second, so the -1 makes r and b exclusive edges;
    // at scale 1, Units(10, 10, 32, 142) spans x 10..31, a width of 22.
    return QRect(QPoint(ScaledUnits(l), ScaledUnits(t)), QPoint(ScaledUnits(r) - 1, ScaledUnits(b) - 1));
}

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

constexpr uint32_t kFace = 0xFFF0F0F0u;
// Started by Open and stopped by hideEvent; OnTimer polls the fields on it.
constexpr int kPollTimer = 1;

}  // namespace

// --- arithmetic ------------------------------------------------------------------

uint32_t ParseRgbText(const std::string& text)
{
    int channel[3] = {0, 0, 0};
    int found = 0;
    // Runs after the third are ignored, as is every non-digit character.
    for (size_t i = 0; i < text.size() && found < 3;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int v = 0;
        // Saturates: a long run is still only "more than 255".
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            v = std::min(v * 10 + (text[i] - '0'), 1000);
        channel[found++] = std::min(v, 255);
    }
    return static_cast<uint32_t>(channel[0] << 16 | channel[1] << 8 | channel[2]);
}

uint32_t ParseHexText(const std::string& text)
{
    std::string digits;
    for (char ch : text)
        if (std::isxdigit(static_cast<unsigned char>(ch)))
            digits += ch;
    if (digits.size() == 3)
        digits = std::string{digits[0], '0', digits[1], '0', digits[2], '0'};
    uint32_t v = 0;
    for (char ch : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::toupper(ch) - 'A' + 10;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // No hex digits give black; 4 or 5 digits are taken as they are ("1234" is 0x001234); 7 or
    // more keep only the low 24 bits.
    if (digits.size() < 3)
        return std::min<uint32_t>(v, 255) * 0x010101u;
    return v & 0xFFFFFFu;
}

std::string RgbText(uint32_t rgb)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                  static_cast<int>(rgb & 255));
    return buf;
}

std::string HexText(uint32_t rgb)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return buf;
}

std::string StatusText(const HslColor& c)
{
    char buf[96];
    // Hue 0..239 divided by 2.39 and saturation or lightness 0..240 divided by 2.4 both land on
    // 0..100; lightness 120 shows as 50.
    std::snprintf(buf, sizeof buf, "Hue:%d Saturation:%d Lightness:%d", RoundHalfAway(c.h / 2.39),
                  RoundHalfAway(c.s / 2.4), RoundHalfAway(c.l / 2.4));
    return buf;
}

HslColor ColorFromRgb(uint32_t rgb) { return RgbToHsl(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255); }

float SliderFraction(int kind, const HslColor& c)
{
    switch (kind) {
    case 1: return c.h / 239.0f;
    case 2: return c.s / 240.0f;
    default: {
        // Decreased by one half and wrapped into (0, 1]: the pure colour
        // (lightness 120) shows at the right end.
        float f = c.l / 240.0f - 0.5f;
        f -= std::floor(f);
        return f <= 0 ? 1.0f : f;
    }
    }
}

void ApplySliderFraction(int kind, float f, HslColor& c)
{
    f = std::clamp(f, 0.0f, 1.0f);
    switch (kind) {
    case 1: c.h = f * 239.0f; break;
    case 2: c.s = f * 240.0f; break;
    default: {
        // The inverse of the lightness case in SliderFraction: f = 0.25 gives 0.75, lightness 180;
        // both f = 0 and f = 1 give 120; f = 0.5 gives 0.
        float w = f + 0.5f;
        w -= std::floor(w);
        c.l = w * 240.0f;
        break;
    }
    }
}

HslColor PaletteColor(int row, int column)
{
    // Row 0 is greys in steps of 16; column 16 reaches 256, clamped to 255.
    if (row == 0)
        return ColorFromRgb(static_cast<uint32_t>(std::min(255, 16 * column)) * 0x010101u);
    const int r = row - 1;
    // Other rows hold one hue each, starting at 160 for row 1 and stepping 20 with wrap-around, at
    // full saturation; lightness rises with the column from 240/18 to 240 x 17/18.
    return HslColor{static_cast<float>((8 + r) % 12 * 20), 240.0f, 240.0f * static_cast<float>(column + 1) / 18.0f};
}

std::vector<HslColor> UsedColorList(const std::vector<HslColor>& documentColors)
{
    std::vector<HslColor> list;
    list.reserve(documentColors.size() + 3);
    list.push_back({0, 0, 0});
    list.push_back({0, 0, 240});
    list.insert(list.end(), documentColors.begin(), documentColors.end());
    // The tolerance a grows 3, 6, 9 and so on; each pass keeps the earlier of two close colours,
    // so black and white, placed first, always survive. One pass runs even when the list already
    // has 26 or fewer.
    for (float a = 3;; a += 3) {
        for (size_t i = 0; i < list.size(); ++i) {
            const HslColor ci = list[i];
            for (size_t j = i + 1; j < list.size();) {
                const float dh = std::fabs(ci.h - list[j].h);
                const float ds = std::fabs(ci.s - list[j].s);
                const float dl = std::fabs(ci.l - list[j].l);
                const bool nearGrey = (ci.l < a || ci.l > 240 - a) && dl < a;
                const bool unsaturated = ci.s < a && ds + dl < a;
                if (nearGrey || unsaturated || dh + ds + dl < a)
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                else
                    ++j;
            }
        }
        if (list.size() <= 26)
            break;
    }
    // More than 12 fills two columns of count/2 rows, so an odd count gets one more white to fill
    // both: 15 becomes 16, in 8 rows.
    if (list.size() > 12 && list.size() % 2 == 1)
        list.insert(list.begin(), HslColor{0, 0, 240});
    return list;
}

// --- cells -------------------------------------------------------------------------

IRect ColorCells::CellRect(int index) const
{
    // The area inside the one-pixel frame is split into equal cells, and the first column and row
    // take the remainder. Width 174 with 17 columns: w = 172, cw = 10, firstW = 12, so column 0
    // spans x 1..13 and column 1 spans 13..23. The max keeps cells at least one pixel wide.
    const int w = width() - 2, h = height() - 2;
    const int cw = std::max(w / columns, 1), ch = std::max(h / rows, 1);
    const int firstW = w - (columns - 1) * cw, firstH = h - (rows - 1) * ch;
    const int col = index % columns, row = index / columns;
    const int x0 = 1 + (col == 0 ? 0 : firstW + (col - 1) * cw);
    const int y0 = 1 + (row == 0 ? 0 : firstH + (row - 1) * ch);
    return {x0, y0, x0 + (col == 0 ? firstW : cw), y0 + (row == 0 ? firstH : ch)};
}

int ColorCells::CellAt(int x, int y) const
{
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        const IRect r = CellRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void ColorCells::Paint(SImage& si) const
{
    si.Fill(kFace);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        const IRect r = CellRect(i);
        si.FillRect(r, Opaque(HslToRgb(cells[static_cast<size_t>(i)])));
        // Separator lines are drawn only on inner edges, shaded by separatorShade (-100 by
        // default, -200 in the used-colour grid).
        if (r.left > 1)
            si.ShadeVLine(r.left, r.top, r.bottom, separatorShade);
        if (r.top > 1)
            si.ShadeHLine(r.top, r.left, r.right, separatorShade);
    }
    si.Bevel(si.Bounds(), 15, 2, 255);
}

void ColorCells::OnPaint(QPainter& painter)
{
    SImage si;
    // At 2 pixels or less nothing fits inside the frame.
    if (width() <= 2 || height() <= 2 || !VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), kFace)))
        return;
    Paint(si);
    ToDevice(painter, si, 0, 0);
}

void ColorCells::OnLButtonDown(KeyState, int x, int y)
{
    const int i = CellAt(x, y);
    if (i >= 0)
        PostTo(parentWidget(), WM_BTN_CLICK, Id(), reinterpret_cast<intptr_t>(&cells[static_cast<size_t>(i)]));
}

ColorGrid::ColorGrid(QWidget* parent) : ColorCells(parent)
{
    // 13 rows of 17 cells, pushed row by row in the index order CellRect expects.
    columns = 17;
    rows = 13;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.push_back(PaletteColor(r, c));
}

ColorUseGrid::ColorUseGrid(QWidget* parent) : ColorCells(parent)
{
    separatorShade = -200;
    // Only black and white until Open passes the document's colours.
    SetColors(UsedColorList({}));
}

void ColorUseGrid::SetColors(const std::vector<HslColor>& colors)
{
    cells = colors;
    const int n = std::max(1, static_cast<int>(cells.size()));
    // 20 colours give 2 columns of 10 rows; n is at least 1 so an empty list still yields one row,
    // because CellRect divides by rows and columns.
    columns = n > 12 ? 2 : 1;
    rows = n > 12 ? n / 2 : n;
    update();
}

// --- HSL sliders ---------------------------------------------------------------

ColorSliderHSL::ColorSliderHSL(int kindOfSlider, QWidget* parent) : Window(parent), kind(kindOfSlider) {}

void ColorSliderHSL::Paint(SImage& si) const
{
    const int w = si.w, h = si.h;
    si.Fill(0xFF000000u);
    for (int x = 1; x <= w - 2; ++x) {
        // t runs from 0 at x = 1 to just below 1. Hue spans the full range at full saturation and
        // lightness 120; saturation ramps at the current hue; lightness goes through
        // ApplySliderFraction, so its ends are lightness 120 and black sits in the middle.
        const float t = static_cast<float>(x - 1) / static_cast<float>(w - 2);
        HslColor c{current.h, 240, 120};
        if (kind == 1)
            c = {t * 239.0f, 240, 120};
        else if (kind == 2)
            c.s = t * 240.0f;
        else
            ApplySliderFraction(3, t, c);
        si.VLine(x, 1, h - 1, Opaque(HslToRgb(c)));
    }
    si.Bevel(si.Bounds(), 15, 2, 255);
    // The thumb sits at the fraction pos of the inner width and is drawn as four nested bevels, 3
    // to 9 pixels across, with growing amounts.
    const int tx = RoundHalfAway((w - 2) * pos + 1), my = h / 2;
    static constexpr int kAmounts[4] = {100, 150, 200, 250};
    for (int k = 0; k < 4; ++k)
        si.Bevel({tx - 1 - k, my - 1 - k, tx + 1 + k, my + 1 + k}, 15, k % 2 == 0 ? 3 : 2, kAmounts[k]);
}

void ColorSliderHSL::OnPaint(QPainter& painter)
{
    SImage si;
    if (width() <= 2 || height() <= 2 || !VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0)))
        return;
    Paint(si);
    ToDevice(painter, si, 0, 0);
}

void ColorSliderHSL::DragTo(int x)
{
    // The inverse of the thumb position: x = 1 gives 0 and x = width - 1 gives 1; the max guards a
    // width of 2 or less. Every change, the press included, is posted to the parent.
    pos = std::clamp(static_cast<float>(x - 1) / static_cast<float>(std::max(width() - 2, 1)), 0.0f, 1.0f);
    update();
    PostTo(parentWidget(), WM_BTN_DRAG, Id(), 0);
}

void ColorSliderHSL::OnLButtonDown(KeyState, int x, int)
{
    // Capture keeps the drag going when the pointer leaves the slider; moves without capture are
    // ignored.
    SetCapture();
    DragTo(x);
}

void ColorSliderHSL::OnMouseMove(KeyState, int x, int)
{
    if (HasCapture())
        DragTo(x);
}

void ColorSliderHSL::OnLButtonUp(KeyState, int, int) { ReleaseCapture(); }

void ColorStatHSL::OnPaint(QPainter& painter)
{
    SImage si;
    if (width() <= 0 || height() <= 0 || !VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), kFace)))
        return;
    {
        // Drawn on the image's own pixels: still one image, one blit.
        QImage view(reinterpret_cast<uchar*>(si.buf), si.w, si.h, si.w * 4, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&view);
        QFont f("Arial");
        // The text height follows the control's height, with at least 8 pixels.
        f.setPixelSize(std::max(8, height() - 2));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(5, 0, width() - 10, height()), Qt::AlignCenter, QString::fromStdString(text));
    }
    ToDevice(painter, si, 0, 0);
}

// --- the popup ---------------------------------------------------------------------

ColorPick::ColorPick(Window* owner) : Window(owner, Qt::Popup), owner_(owner)
{
    setCursor(Qt::ArrowCursor);
    Build();
}

ColorPick::~ColorPick() = default;

void ColorPick::Build()
{
    // All children are placed with Units, on the same scale as this fixed size.
    setFixedSize(ScaledUnits(219), ScaledUnits(291));
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    setFont(font);
    used_ = new ColorUseGrid(this);
    used_->SetId(IDC_CLR_GRID2);
    used_->setGeometry(Units(10, 10, 32, 142));
    grid_ = new ColorGrid(this);
    grid_->SetId(IDC_CLR_GRID1);
    grid_->setGeometry(Units(37, 10, 209, 142));
    stat_ = new ColorStatHSL(this);
    stat_->SetId(IDC_CLR_STAT);
    stat_->setGeometry(Units(16, 147, 205, 159));
    static constexpr int kIds[3] = {IDC_CLR_HUE, IDC_CLR_SAT, IDC_CLR_LIT};
    for (int k = 0; k < 3; ++k) {
        sliders_[k] = new ColorSliderHSL(k + 1, this);
        sliders_[k]->SetId(kIds[k]);
        sliders_[k]->setGeometry(Units(15, 162 + 19 * k, 204, 176 + 19 * k));
    }
    rgbEdit_ = new QLineEdit(this);
    rgbEdit_->setGeometry(Units(10, 229, 130, 249));
    hexEdit_ = new QLineEdit(this);
    hexEdit_->setGeometry(Units(135, 229, 209, 249));
    okBtn_ = new QPushButton("Ok", this);
    okBtn_->setGeometry(Units(55, 256, 130, 281));
    cancelBtn_ = new QPushButton("Cancel", this);
    cancelBtn_->setGeometry(Units(135, 256, 210, 281));
    connect(okBtn_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void ColorPick::Open(HslColor* color, NdScene* scene)
{
    color_ = color;
    if (color_ == nullptr)
        return;
    // Already open: only the target changes. saved_ is taken again so Cancel restores this
    // target's colour, while the used list and position stay as they are.
    if (shown_) {
        saved_ = *color_;
        // Source -1 refreshes every part and sends nothing to the owner.
        FillTexts(-1);
        return;
    }
    saved_ = *color_;
    std::vector<HslColor> inDocument;
    if (scene != nullptr)
        scene->CollectUsedColors(inDocument);
    used_->SetColors(UsedColorList(inDocument));
    FillTexts(-1);
    if (owner_ != nullptr) {
        // Placed at the owner's bottom-left corner, in screen coordinates.
        const QPoint at = owner_->mapToGlobal(QPoint(0, owner_->height() - 1));
        move(at);
    }
    shown_ = true;
    show();
    SetTimer(kPollTimer, 100);
    okBtn_->setFocus();
}

void ColorPick::Ok() { close(); }

void ColorPick::Cancel()
{
    // Tells hideEvent to skip its last poll, which would read the fields again and overwrite the
    // colour just restored. The owner is notified so it shows the restored colour.
    cancelled_ = true;
    if (color_ != nullptr) {
        *color_ = saved_;
        if (owner_ != nullptr)
            PostTo(owner_, WM_COLOR_CHANGED, owner_->Id(), 0);
    }
    close();
}

void ColorPick::hideEvent(QHideEvent* e)
{
    // Closing keeps the colour (Ok, a click elsewhere): text typed since the
    // last 100 ms check counts too.
    if (shown_ && !cancelled_)
        PollFields();
    // Reset here so the next opening starts uncancelled.
    cancelled_ = false;
    Window::hideEvent(e);
    shown_ = false;
    KillTimer(kPollTimer);
}

bool ColorPick::OnKeyDown(int key, KeyState)
{
    // Enter takes the colour as Ok does (also from the fields); Escape
    // gives the colour of the opening back.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Ok();
        return true;
    }
    if (key == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    return false;
}

void ColorPick::Take(const HslColor& c, int source, uint32_t parsedRgb)
{
    if (color_ == nullptr)
        return;
    *color_ = c;
    FillTexts(source, parsedRgb);
}

void ColorPick::FillTexts(int source, uint32_t parsedRgb)
{
    if (color_ == nullptr)
        return;
    const HslColor& c = *color_;
    const uint32_t rgb = HslToRgb(c);
    // The field the text came from is not rewritten, so typing in it is not disturbed. The other
    // field shows the parsed RGB rather than the HSL round trip: typing "RGB(10,20,30)" puts
    // "#0A141E" in the hex field.
    if (source != IDC_CLR_EDIT1) {
        rgbText_ = RgbText(source == IDC_CLR_EDIT2 ? parsedRgb : rgb);
        rgbEdit_->setText(QString::fromStdString(rgbText_));
    }
    if (source != IDC_CLR_EDIT2) {
        hexText_ = HexText(source == IDC_CLR_EDIT1 ? parsedRgb : rgb);
        hexEdit_->setText(QString::fromStdString(hexText_));
    }
    stat_->text = StatusText(c);
    stat_->update();
    for (ColorSliderHSL* s : sliders_) {
        s->current = c;
        // The slider that sent the change keeps the pos its drag set; the others follow the new
        // colour. Every slider gets `current`, so kinds 2 and 3 redraw at the new hue.
        if (s->Id() != source)
            s->pos = SliderFraction(s->kind, c);
        s->update();
    }
    // Every source except -1 reports the change to the owner.
    if (source != -1 && owner_ != nullptr)
        PostTo(owner_, WM_COLOR_CHANGED, owner_->Id(), 0);
}

void ColorPick::PollFields()
{
    if (color_ == nullptr)
        return;
    const std::string rgbNow = rgbEdit_->text().toStdString();
    // rgbText_ holds the last text written or read, so only the user's edits get through. It is
    // updated before Take, so FillTexts does not write it back. If both fields changed, the hex
    // field is taken last and wins.
    if (rgbNow != rgbText_) {
        rgbText_ = rgbNow;
        const uint32_t rgb = ParseRgbText(rgbNow);
        Take(ColorFromRgb(rgb), IDC_CLR_EDIT1, rgb);
    }
    const std::string hexNow = hexEdit_->text().toStdString();
    if (hexNow != hexText_) {
        hexText_ = hexNow;
        const uint32_t rgb = ParseHexText(hexNow);
        Take(ColorFromRgb(rgb), IDC_CLR_EDIT2, rgb);
    }
}

void ColorPick::OnTimer(int id)
{
    if (id == kPollTimer)
        PollFields();
}

intptr_t ColorPick::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // With no target colour, every message is ignored.
    if (color_ == nullptr)
        return 0;
    if (msg == WM_BTN_CLICK && (wParam == IDC_CLR_GRID1 || wParam == IDC_CLR_GRID2) && lParam != 0) {
        // Source 0 matches no part, so all the texts and sliders follow the chosen cell.
        Take(*reinterpret_cast<const HslColor*>(lParam), 0);
    } else if (msg == WM_BTN_DRAG) {
        for (ColorSliderHSL* s : sliders_) {
            if (s->Id() == wParam) {
                HslColor c = *color_;
                // Only the slider's own component changes, on a copy of the current colour.
                ApplySliderFraction(s->kind, s->pos, c);
                Take(c, s->Id());
            }
        }
    }
    return 0;
}

void ColorPick::OnPaint(QPainter& painter)
{
    SImage si;
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), kFace)))
        return;
    si.DoubleBevel(si.Bounds(), 15, 2, 3, 100);
    const QRect r = Units(10, 152, 209, 221);
    // Units gives inclusive right and bottom edges; the +1 makes them exclusive again for the
    // bevel around the slider area.
    si.Bevel({r.left(), r.top(), r.right() + 1, r.bottom() + 1}, 15, 2, 200);
    ToDevice(painter, si, 0, 0);
}

}  // namespace ui
