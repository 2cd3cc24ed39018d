/*
 * Implements a gradient editor out of four parts: free functions on stop lists, one slider widget
 * per stop list, a preview, and the dialog that ties them together. A stop counts as selected when
 * its reserved field is non-zero, and SelectStop leaves at most one such stop in a list. The
 * dialog edits the caller's Gradient in place and keeps a copy, which it restores on Cancel, on
 * Escape or on the title bar's close; Changed posts WM_COLOR_CHANGED to the owner after each edit.
 * The child controls report presses, drags and colour changes as messages, and OnMessage turns
 * these into updates of the controls and the preview.
 */
#include "ui/dialogs/GradientBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/Check.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/dialogs/ColorPick.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// Id of the timer whose ticks toggle the selected marker's blink.
constexpr int kBlinkTimer = 2;
// A stop dragged this far above or below its bar is removed at the release.
constexpr int kOffDistance = 24;

uint32_t FaceColor() { return 0xFFF0F0F0u; }

// Takes left, top, right and bottom in layout units, with right and bottom exclusive, hence the -1
// for QRect's inclusive corner; unscaled, Px(10, 10, 60, 32) spans x 10..59.
QRect Px(int l, int t, int r, int b)
{
    return QRect(QPoint(ScaledUnits(l), ScaledUnits(t)), QPoint(ScaledUnits(r) - 1, ScaledUnits(b) - 1));
}

}  // namespace

// --- stop lists --------------------------------------------------------------------

int SelectedStop(const std::vector<GradStop>& stops)
{
    // The selection is the first stop with a non-zero reserved field; the result is -1 when there
    // is none.
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].reserved != 0)
            return static_cast<int>(i);
    return -1;
}

void SelectStop(std::vector<GradStop>& stops, int index)
{
    // An index outside the list, such as -1, deselects every stop.
    for (size_t i = 0; i < stops.size(); ++i)
        stops[i].reserved = static_cast<int>(i) == index ? 1 : 0;
}

int AddStop(std::vector<GradStop>& stops, float position, bool colorStop)
{
    GradStop s;
    // Clamped, so a position outside 0..1 lands on an end.
    s.position = std::clamp(position, 0.0f, 1.0f);
    // Colour stops get opacity 0 and opacity stops get opacity 1.
    s.opacity = colorStop ? 0.0f : 1.0f;
    // Appended rather than inserted in position order; the new stop becomes the selection, and its
    // index is returned.
    stops.push_back(s);
    const int index = static_cast<int>(stops.size()) - 1;
    SelectStop(stops, index);
    return index;
}

bool RemoveStop(std::vector<GradStop>& stops, int index)
{
    // A list keeps at least two stops; a bad index also removes nothing.
    if (stops.size() <= 2 || index < 0 || index >= static_cast<int>(stops.size()))
        return false;
    stops.erase(stops.begin() + index);
    // After a removal the first stop is selected, whichever stop was removed.
    SelectStop(stops, 0);
    return true;
}

namespace {

// Rounds half away from zero: 0.125 becomes 12.5 and then 13, and -0.125 becomes -13.
long WholePercent(float position)
{
    const double p = static_cast<double>(position) * 100.0;
    return static_cast<long>(p < 0 ? -std::floor(-p + 0.5) : std::floor(p + 0.5));
}

}  // namespace

// Two stops coincide when their positions round to the same whole percent; 0.304 and 0.296 both
// give 30. Returns the first other such stop, or -1.
int StopAtSamePercent(const std::vector<GradStop>& stops, int index)
{
    if (index < 0 || index >= static_cast<int>(stops.size()))
        return -1;
    const long percent = WholePercent(stops[static_cast<size_t>(index)].position);
    for (size_t i = 0; i < stops.size(); ++i)
        if (static_cast<int>(i) != index && WholePercent(stops[i].position) == percent)
            return static_cast<int>(i);
    return -1;
}

// The stop at index survives and the other stop at its percent is erased. The survivor's index
// drops by one when the erased stop came before it: with index 3 and other 1, the survivor moves
// to 2 and is selected. A list of two stops merges nothing.
int MergeStop(std::vector<GradStop>& stops, int index)
{
    const int other = StopAtSamePercent(stops, index);
    if (other < 0 || stops.size() <= 2)
        return -1;
    stops.erase(stops.begin() + other);
    const int merged = other < index ? index - 1 : index;
    SelectStop(stops, merged);
    return merged;
}

void ShiftHues(std::vector<GradStop>& colors, float percent)
{
    // Percent 10 adds 23.9 to each hue; a result above 239 or below 0 is wrapped by 239.
    const float delta = percent / 100.0f * 239.0f;
    for (GradStop& s : colors) {
        s.hue += delta;
        if (s.hue > 239.0f)
            s.hue -= 239.0f;
        else if (s.hue < 0.0f)
            s.hue += 239.0f;
    }
}

// --- the stop bar ------------------------------------------------------------------

GradSlider::GradSlider(std::vector<GradStop>* stopList, bool isColorBar, QWidget* parent)
    : BaseButton(parent), stops(stopList), colorBar(isColorBar)
{
    // Lets moves arrive without a pressed button, which Moved uses to switch the cursor over
    // markers.
    setMouseTracking(true);
    SetTimer(kBlinkTimer, 250);
}

// Half-width of a marker and inset of the usable track, never below 3 pixels.
int GradSlider::Margin() const { return std::max(3, ScaledUnits(5)); }

int GradSlider::StopX(float position) const
{
    // With width 200 and margin 5, the usable width is 189, so position 0.5 maps to x = 94 + 5 =
    // 99.
    const int usable = width() - 2 * Margin() - 1;
    return static_cast<int>(position * static_cast<float>(usable)) + Margin();
}

float GradSlider::PositionAt(int x) const
{
    // Inverse of StopX, clamped to 0..1; the max keeps a very narrow bar from dividing by zero.
    const int usable = std::max(width() - 2 * Margin() - 1, 1);
    return std::clamp(static_cast<float>(x - Margin()) / static_cast<float>(usable), 0.0f, 1.0f);
}

int GradSlider::StopAt(int x) const
{
    if (stops == nullptr)
        return -1;
    // The selected stop first: it is drawn on top.
    const int sel = SelectedStop(*stops);
    if (sel >= 0 && std::abs(StopX((*stops)[static_cast<size_t>(sel)].position) - x) <= Margin())
        return sel;
    // Otherwise, the first stop in list order whose marker lies within Margin pixels of x.
    for (size_t i = 0; i < stops->size(); ++i)
        if (std::abs(StopX((*stops)[i].position) - x) <= Margin())
            return static_cast<int>(i);
    return -1;
}

bool GradSlider::PressedAt(int x, int)
{
    if (stops == nullptr)
        return false;
    const int i = StopAt(x);
    // Marks a stop created by this press, which must be merged at release even if the pointer
    // never moves.
    placed_ = i < 0;
    pressX_ = x;
    // A press on a marker selects it; a press on empty track adds a stop of this bar's kind there,
    // already selected.
    if (i >= 0)
        SelectStop(*stops, i);
    else
        AddStop(*stops, PositionAt(x), colorBar);
    // Both cases start a move, so a new stop follows the pointer at once.
    drag_ = DragMode::Move;
    return true;
}

bool GradSlider::Moved(int x, int y)
{
    if (stops == nullptr)
        return false;
    // Without a drag or mouse capture only the hover cursor changes: an arrow over a marker, and a
    // pointing hand where a click would add a stop.
    if (drag_ == DragMode::Idle || !HasCapture()) {
        setCursor(StopAt(x) >= 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
        return false;
    }
    const int sel = SelectedStop(*stops);
    if (sel < 0)
        return false;
    // Going more than kOffDistance pixels above or below the bar arms removal; a list of two stops
    // cannot lose one, so for it the drag stays a move.
    const bool away = y < -kOffDistance || y > height() + kOffDistance;
    drag_ = away && stops->size() > 2 ? DragMode::Off : DragMode::Move;
    // A press that only selects a stop leaves it where it is, even when it
    // shares its percent with another (a hard edge from a preset or file).
    if (x != pressX_)
        placed_ = true;
    (*stops)[static_cast<size_t>(sel)].position = PositionAt(x);
    return true;
}

bool GradSlider::Released(int, int)
{
    // An armed removal deletes the selected stop; otherwise a stop that was added or moved absorbs
    // any other stop at its whole percent.
    if (stops != nullptr && drag_ == DragMode::Off)
        RemoveStop(*stops, SelectedStop(*stops));
    else if (stops != nullptr && drag_ == DragMode::Move && placed_)
        (void)MergeStop(*stops, SelectedStop(*stops));
    // Resetting both fields ends the drag, so the next Moved only sets the cursor.
    drag_ = DragMode::Idle;
    placed_ = false;
    return true;
}

void GradSlider::Tick(int id)
{
    if (id == kBlinkTimer) {
        // Paint halves the selected marker's shade while this is set, which makes it flicker.
        blink_ = !blink_;
        update();
    }
}

void GradSlider::Paint(SImage& si, int w, int h)
{
    si.Fill(FaceColor());
    if (stops == nullptr)
        return;
    const int m = Margin();
    // Dark faces get lighter lines: the channel sum of the face below 387.
    const uint32_t face = FaceColor();
    const bool dark = (face >> 16 & 255) + (face >> 8 & 255) + (face & 255) < 387;
    auto drawMarker = [&](const GradStop& s, bool selected) {
        const int cx = StopX(s.position);
        // The shade amount is 200 on a dark face and -200 on a light one.
        int shade = dark ? 200 : -200;
        if (selected && blink_)
            shade /= 2;
        // The colour bar's tip starts at row 0 and the triangle grows downwards; the opacity bar's
        // tip starts at the last row and it grows upwards. Row k runs from cx-k to cx+k+1.
        const int tip = colorBar ? 0 : h - 1;
        const int dir = colorBar ? 1 : -1;
        // The triangle pointing at the preview, then the swatch below (or above) it.
        for (int k = 0; k < m; ++k)
            si.ShadeHLine(tip + dir * k, cx - k, cx + k + 1, shade);
        // The swatch fills the rest of the bar's height and is 2*m+1 pixels wide around the stop's
        // x.
        const int sTop = colorBar ? m : 1, sBottom = colorBar ? h - 1 : h - m;
        const IRect sw{cx - m, sTop, cx + m + 1, sBottom};
        uint32_t fill;
        if (colorBar) {
            fill = 0xFF000000u | HslToRgb({s.hue, s.saturation, s.lightness});
        } else {
            // Opacity stops show as grey: opacity 0.5 gives 128 in each channel.
            const uint32_t g = static_cast<uint32_t>(std::lround(std::clamp(s.opacity, 0.0f, 1.0f) * 255.0f));
            fill = 0xFF000000u | g * 0x010101u;
        }
        si.FillRect({sw.left + 1, sw.top + 1, sw.right - 1, sw.bottom - 1}, fill);
        si.ShadeHLine(sw.top, sw.left, sw.right, shade);
        si.ShadeHLine(sw.bottom - 1, sw.left, sw.right, shade);
        si.ShadeVLine(sw.left, sw.top, sw.bottom, shade);
        si.ShadeVLine(sw.right - 1, sw.top, sw.bottom, shade);
        // An extra line inside the swatch, on the side away from the tip, marks the selection.
        if (selected)
            si.ShadeHLine(colorBar ? sw.bottom - 2 : sw.top + 1, sw.left + 1, sw.right - 1, shade);
    };
    const int sel = SelectedStop(*stops);
    // The stop a drop would merge away is not shown while dragging.
    const int merging = drag_ == DragMode::Move && placed_ && stops->size() > 2 ? StopAtSamePercent(*stops, sel) : -1;
    // Unselected markers are drawn first and the selected one last, so it covers its neighbours; a
    // stop armed for removal is not drawn at all.
    for (size_t i = 0; i < stops->size(); ++i)
        if (static_cast<int>(i) != sel && static_cast<int>(i) != merging)
            drawMarker((*stops)[i], false);
    if (sel >= 0 && !(drag_ == DragMode::Off))
        drawMarker((*stops)[static_cast<size_t>(sel)], true);
}

// --- the preview -------------------------------------------------------------------

void GradView::Paint(SImage& si) const
{
    const int w = si.w, h = si.h;
    si.Fill(FaceColor());
    // Drawn first, under the gradient.
    si.Checkerboard({1, 1, w - 1, h - 1}, 5);
    if (gd != nullptr) {
        // Works on a copy, so the preview's area and endpoints never change the gradient being
        // edited.
        Gradient g = *gd;
        g.area = {1, 1, w - 1, h - 1};
        g.start = {0, h / 2};
        g.end = {w, h / 2};
        g.PreviewFill(si);
    }
    si.DoubleBevel(si.Bounds(), 15, 2, 3, 100);
}

void GradView::OnPaint(QPainter& painter)
{
    SImage si;
    // Nothing is drawn for a control 2 pixels or less in either direction, or when the image
    // cannot be created.
    if (width() <= 2 || height() <= 2 || !VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), 0)))
        return;
    Paint(si);
    ToDevice(painter, si, 0, 0);
}

// --- the preset name -----------------------------------------------------------------

bool GradName::Ask(QWidget* parent, std::string& name)
{
    // Modal; name is written only on OK and stays as it was on Cancel.
    QDialog dlg(parent);
    dlg.setWindowTitle("Gradient Preset Name");
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel("Preset Name:", &dlg));
    auto* edit = new QLineEdit(&dlg);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    name = edit->text().toStdString();
    return true;
}

// --- the editor --------------------------------------------------------------------

std::string& GradientBar::PresetsPath()
{
    // Empty means GradientPresets::DefaultPath(); a non-empty path selects another file for
    // loading and saving.
    static std::string path;
    return path;
}

std::function<bool(QWidget*, std::string&)>& GradientBar::NameAsker()
{
    // Replaceable, so the name prompt can be answered without a dialog; the default shows
    // GradName::Ask.
    static std::function<bool(QWidget*, std::string&)> ask = [](QWidget* parent, std::string& name) {
        return GradName::Ask(parent, name);
    };
    return ask;
}

std::function<bool(QWidget*, const std::string&)>& GradientBar::ReplaceAsker()
{
    // Replaceable prompt for a name that already exists; the default returns true only for Yes.
    static std::function<bool(QWidget*, const std::string&)> ask = [](QWidget* parent, const std::string& name) {
        return QMessageBox::question(parent, "Gradient Presets",
                                     QString::fromStdString("A preset named \"" + name +
                                                            "\" exists already. Replace it?")) == QMessageBox::Yes;
    };
    return ask;
}

GradientBar::GradientBar(Gradient* gd, Window* owner) : Window(owner, Qt::Dialog), gd_(gd), owner_(owner)
{
    setWindowTitle("Gradient Editor");
    // Blocks the owner's window while open, and is deleted once closed.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font("Arial");
    font.setPointSize(8);
    setFont(font);
    setFixedSize(ScaledUnits(360), ScaledUnits(250));
    // Snapshot restored by Cancel, Escape and the title bar's close.
    backup_ = *gd_;

    auto* presetLabel = new QLabel("Presets:", this);
    presetLabel->setGeometry(Px(10, 10, 60, 32));
    presetList_ = new QComboBox(this);
    presetList_->setGeometry(Px(62, 10, 270, 32));
    // Lets eventFilter catch the Delete key on the preset list.
    presetList_->installEventFilter(this);
    save_ = new QPushButton("Save...", this);
    save_->setGeometry(Px(275, 10, 350, 32));

    // The stop area: the opacity bar on top, the colour bar at the bottom,
    // the preview between them.
    const QRect area = Px(10, 42, 350, 112);
    // The opacity bar is 16 pixels high along the top of the stop area and the colour bar runs
    // along its bottom; the preview fills the space between, inset 5 pixels at each side.
    opsl_ = new GradSlider(&gd_->opacs, false, this);
    opsl_->Create(this, QRect(area.left(), area.top(), area.width(), 16), IDC_GRAD_OPSL);
    clsl_ = new GradSlider(&gd_->colors, true, this);
    clsl_->Create(this, QRect(area.left(), area.bottom() + 1 - 16, area.width(), 16), IDC_GRAD_CLSL);
    view_ = new GradView(this);
    view_->SetId(IDC_GRAD_GRV);
    view_->gd = gd_;
    view_->setGeometry(QRect(QPoint(area.left() + 5, area.top() + 17), QPoint(area.right() - 5, area.bottom() - 17)));

    opacity_ = new Slider2(this);
    opacity_->Create(this, Px(10, 120, 180, 150), IDC_GRAD_OPAC);
    opacity_->SetRange(0, 100);
    opacity_->SetLabel("Opacity Stop: %d%%");
    auto* colorLabel = new QLabel("Color:", this);
    colorLabel->setGeometry(Px(188, 124, 225, 146));
    colorBtn_ = new ColorBtn2(this);
    colorBtn_->Create(this, Px(226, 124, 270, 146), IDC_GRAD_CLR);
    delStop_ = new QPushButton("Delete Stop", this);
    delStop_->setGeometry(Px(275, 124, 350, 146));

    hue_ = new Slider2(this);
    hue_->Create(this, Px(10, 160, 180, 190), IDC_GRAD_HUE);
    // The slider shifts colours relative to its previous value, which hueBefore_ keeps.
    hue_->SetRange(-50, 50);
    hue_->SetLabel("Shift Colors: %d%%");
    auto* styleLabel = new QLabel("Style:", this);
    styleLabel->setGeometry(Px(188, 164, 225, 186));
    styleList_ = new QComboBox(this);
    styleList_->addItem("Straight Transitions");
    styleList_->addItem("Smooth Transitions");
    styleList_->setGeometry(Px(226, 164, 350, 186));

    okBtn_ = new QPushButton("OK", this);
    okBtn_->setGeometry(Px(195, 212, 270, 238));
    cancelBtn_ = new QPushButton("Cancel", this);
    cancelBtn_->setGeometry(Px(275, 212, 350, 238));

    connect(save_, &QPushButton::clicked, this, [this] { (void)SavePreset(); });
    connect(delStop_, &QPushButton::clicked, this, [this] {
        auto& list = colorMode_ ? gd_->colors : gd_->opacs;
        if (RemoveStop(list, SelectedStop(list))) {
            ShowStopControls();
            Changed();
        }
    });
    connect(okBtn_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { Cancel(); });
    // filling_ is set while code changes a combo box, so that change does not call back into these
    // handlers.
    connect(styleList_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            SetSmooth(i);
    });
    connect(presetList_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            ChoosePreset(i);
    });

    // Opening: every stop deselected, the first colour stop selected.
    SelectStop(gd_->opacs, -1);
    SelectStop(gd_->colors, 0);
    filling_ = true;
    styleList_->setCurrentIndex(gd_->smooth != 0 ? 1 : 0);
    filling_ = false;
    // The style list is enabled only for a gradient that opened smooth.
    styleList_->setEnabled(gd_->smooth != 0);
    hue_->SetValue(0);
    hueBefore_ = 0;
    LoadPresets();
    SetColorMode(true);
    // Placed 20, 30 from the top-left of the owner's top-level window, in screen coordinates.
    if (owner_ != nullptr)
        move(owner_->window()->mapToGlobal(QPoint(20, 30)));
}

GradientBar::~GradientBar() = default;

void GradientBar::LoadPresets()
{
    const std::string path = PresetsPath().empty() ? GradientPresets::DefaultPath() : PresetsPath();
    // A missing or damaged file has shown its message; the list keeps "Custom".
    (void)presets_.Load(path);
    filling_ = true;
    // Refilled with filling_ set, so clearing and adding items never chooses a preset.
    presetList_->clear();
    for (const auto& p : presets_.presets)
        presetList_->addItem(QString::fromStdString(p->name));
    // Custom goes last, after every loaded preset, and is the selected entry.
    presetList_->addItem("Custom");
    presetList_->setCurrentIndex(CustomIndex());
    filling_ = false;
}

void GradientBar::SetColorMode(bool on)
{
    colorMode_ = on;
    // Only the active bar shows a selection: the other list is deselected, and the active list
    // gets its first stop when none is selected.
    if (on)
        SelectStop(gd_->opacs, -1);
    else
        SelectStop(gd_->colors, -1);
    auto& list = on ? gd_->colors : gd_->opacs;
    if (SelectedStop(list) < 0 && !list.empty())
        SelectStop(list, 0);
    ShowStopControls();
}

void GradientBar::ShowStopControls()
{
    const auto& list = colorMode_ ? gd_->colors : gd_->opacs;
    const int sel = SelectedStop(list);
    if (sel >= 0) {
        const GradStop& s = list[static_cast<size_t>(sel)];
        if (colorMode_)
            colorBtn_->SetColor({s.hue, s.saturation, s.lightness});
        else
            opacity_->SetValue(static_cast<int>(std::lround(s.opacity * 100.0f)));
    }
    // Deleting is offered only above two stops, which is RemoveStop's limit.
    delStop_->setEnabled(list.size() > 2);
    colorBtn_->Enable(colorMode_);
    opacity_->setEnabled(!colorMode_);
    view_->update();
    opsl_->update();
    clsl_->update();
}

// Writes the controls back into the active bar's selected stop; with no selection it does nothing.
void GradientBar::ApplyStopControls()
{
    auto& list = colorMode_ ? gd_->colors : gd_->opacs;
    const int sel = SelectedStop(list);
    if (sel < 0)
        return;
    GradStop& s = list[static_cast<size_t>(sel)];
    if (colorMode_) {
        s.hue = colorBtn_->color.h;
        s.saturation = colorBtn_->color.s;
        s.lightness = colorBtn_->color.l;
    } else {
        // Maps the slider's 0..100 back to 0..1, so 40 becomes 0.4.
        s.opacity = static_cast<float>(opacity_->Value()) / 100.0f;
    }
}

void GradientBar::Changed(bool presetChosen)
{
    const auto& list = colorMode_ ? gd_->colors : gd_->opacs;
    delStop_->setEnabled(list.size() > 2);
    colorBtn_->Enable(colorMode_);
    opacity_->setEnabled(!colorMode_);
    view_->update();
    opsl_->update();
    clsl_->update();
    if (owner_ != nullptr)
        PostTo(owner_, WM_COLOR_CHANGED, owner_->Id(), 0);
    // Any edit other than choosing a preset switches the list to Custom, because the gradient no
    // longer matches the preset.
    if (!presetChosen && presetList_->currentIndex() != CustomIndex()) {
        filling_ = true;
        presetList_->setCurrentIndex(CustomIndex());
        filling_ = false;
    }
}

void GradientBar::ShiftHue(int value)
{
    // Only the change since the last call is applied: moving from 10 to 25 shifts by 15 percent.
    ShiftHues(gd_->colors, static_cast<float>(value - hueBefore_));
    hueBefore_ = value;
    ShowStopControls();
    Changed();
}

void GradientBar::SetSmooth(int index)
{
    gd_->smooth = index;
    Changed();
}

void GradientBar::ChoosePreset(int index)
{
    // Custom and any invalid index leave the gradient as it is.
    if (index < 0 || index >= CustomIndex())
        return;
    const Gradient& p = presets_.presets[static_cast<size_t>(index)]->gd;
    gd_->colors = p.colors;
    gd_->opacs = p.opacs;
    gd_->smooth = p.smooth;
    filling_ = true;
    // Set with filling_ raised, so SetSmooth is not called a second time.
    styleList_->setCurrentIndex(gd_->smooth != 0 ? 1 : 0);
    filling_ = false;
    SetColorMode(true);
    SelectStop(gd_->colors, 0);
    ShowStopControls();
    // true keeps the list on the chosen preset instead of switching it to Custom.
    Changed(true);
}

bool GradientBar::SavePreset()
{
    std::string name;
    if (!NameAsker()(this, name))
        return false;
    // Spaces around a name are not part of it; a blank name saves nothing.
    name = QString::fromStdString(name).trimmed().toStdString();
    if (name.empty())
        return false;
    auto copy = std::make_unique<GradientPreset>();
    copy->gd = *gd_;
    // The stored copy carries no selection.
    SelectStop(copy->gd.colors, -1);
    SelectStop(copy->gd.opacs, -1);
    copy->name = name;
    // Names compare exactly after trimming; a match is replaced only when the replace prompt
    // agrees, otherwise nothing is saved.
    auto same = std::find_if(presets_.presets.begin(), presets_.presets.end(),
                             [&](const auto& p) { return p->name == name; });
    if (same != presets_.presets.end()) {
        if (!ReplaceAsker()(this, name))
            return false;
        *same = std::move(copy);
    } else {
        presets_.presets.push_back(std::move(copy));
    }
    const std::string path = PresetsPath().empty() ? GradientPresets::DefaultPath() : PresetsPath();
    const bool saved = presets_.Save(path);
    // Reloaded from the file, so the list shows what was written and Custom is selected again.
    LoadPresets();
    return saved;
}

bool GradientBar::DeletePreset()
{
    const int index = presetList_->currentIndex();
    // Deletes nothing when Custom is selected or nothing is selected; no confirmation is asked.
    if (index < 0 || index >= CustomIndex())
        return false;
    presets_.presets.erase(presets_.presets.begin() + index);
    const std::string path = PresetsPath().empty() ? GradientPresets::DefaultPath() : PresetsPath();
    const bool saved = presets_.Save(path);
    LoadPresets();
    return saved;
}

void GradientBar::Ok()
{
    // Set so that closeEvent does not treat this close as a Cancel.
    decided_ = true;
    close();
}

void GradientBar::Cancel()
{
    decided_ = true;
    *gd_ = backup_;
    if (owner_ != nullptr)
        PostTo(owner_, WM_COLOR_CHANGED, owner_->Id(), 0);
    close();
}

void GradientBar::closeEvent(QCloseEvent* e)
{
    // The title bar's close counts as Cancel.
    if (!decided_) {
        // Same restore as Cancel, for a close that came from neither button.
        decided_ = true;
        *gd_ = backup_;
        if (owner_ != nullptr)
            PostTo(owner_, WM_COLOR_CHANGED, owner_->Id(), 0);
    }
    // Selection marks are cleared before the gradient returns to its owner, whichever way the
    // dialog closed.
    SelectStop(gd_->colors, -1);
    SelectStop(gd_->opacs, -1);
    Window::closeEvent(e);
}

bool GradientBar::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == presetList_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        (void)DeletePreset();
        // Consumed, so the combo box never sees the Delete key.
        return true;
    }
    return Window::eventFilter(watched, e);
}

bool GradientBar::OnKeyDown(int key, KeyState)
{
    if (key == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    return false;
}

intptr_t GradientBar::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // The sender's id is the low 16 bits of wParam.
    const int id = static_cast<int>(wParam & 0xFFFF);
    switch (msg) {
    case WM_BTN_CLICK:
        // A click on either bar makes that bar the active one.
        if (id == IDC_GRAD_OPSL || id == IDC_GRAD_CLSL) {
            SetColorMode(id == IDC_GRAD_CLSL);
            Changed();
        } else if (id == IDC_GRAD_OPAC) {
            ApplyStopControls();
            Changed();
        } else if (id == IDC_GRAD_HUE) {
            ShiftHue(hue_->Value());
        }
        break;
    case WM_BTN_DRAG:
        // A drag message updates the controls only when lParam is non-zero.
        if ((id == IDC_GRAD_OPSL || id == IDC_GRAD_CLSL) && lParam != 0) {
            ShowStopControls();
            Changed();
        }
        break;
    case WM_BTN_RELEASE:
        if (id == IDC_GRAD_OPSL || id == IDC_GRAD_CLSL) {
            ShowStopControls();
            Changed();
        }
        break;
    case WM_BTN_DBLCLICK:
        if (id == IDC_GRAD_CLSL)
            colorBtn_->OpenEditor();
        break;
    case WM_COLOR_CHANGED:
        // Colour changes apply only while the colour bar is active.
        if (id == IDC_GRAD_CLR && colorMode_) {
            ApplyStopControls();
            Changed();
        }
        break;
    default:
        break;
    }
    return 0;
}

void GradientBar::OnPaint(QPainter& painter)
{
    SImage si;
    // Paints only the face colour; each child control draws itself.
    if (!VM_CHECK_NAMED("si.Create(dx,dy)", si.Create(width(), height(), FaceColor())))
        return;
    ToDevice(painter, si, 0, 0);
}

}  // namespace ui
