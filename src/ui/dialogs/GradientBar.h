// GradientBar: the gradient editor. It edits the owner's gradient in place
// from the first change (posting 1043 to the owner each time, so the
// document follows live) and keeps a backup for Cancel. Parts: the preview
// (GradView), a stop bar for the opacity stops above it and one for the
// colour stops below it (GradSlider), the selected stop's opacity slider or
// colour button, the hue shift, the transition style, and the named presets
// (save under a name asked by GradName, delete with the Delete key).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imaging/Gradient.h"
#include "library/GradientPresets.h"
#include "ui/controls/BaseButton.h"
#include "ui/controls/Slider2.h"

class QComboBox;
class QPushButton;
class QLineEdit;

namespace ui {

class ColorBtn2;

enum : int {
    IDC_GRAD_PRESETS = 1320,
    IDC_GRAD_SAVE = 1321,
    IDC_GRAD_DELSTOP = 1325,
    IDC_GRAD_STYLE = 1329,
    IDC_GRAD_CLR = 1331,
    IDC_GRAD_OPAC = 1332,
    IDC_GRAD_OPSL = 1333,
    IDC_GRAD_CLSL = 1334,
    IDC_GRAD_GRV = 1335,
    IDC_GRAD_HUE = 1336,
};

// --- stop lists --------------------------------------------------------------------
// The selected stop carries 1 in its last field (never stored).

int SelectedStop(const std::vector<GradStop>& stops);
void SelectStop(std::vector<GradStop>& stops, int index);
// Appends an opacity stop (opacity 1) or a colour stop (black) at `position`
// and selects it; answers its index.
int AddStop(std::vector<GradStop>& stops, float position, bool colorStop);
// Removes stop `index` when more than two remain; the first becomes selected.
bool RemoveStop(std::vector<GradStop>& stops, int index);
// The stop other than `index` at the same whole percent as it (the
// positions vector output keeps apart), -1 for none.
int StopAtSamePercent(const std::vector<GradStop>& stops, int index);
// Merges stop `index` with the one at its whole percent: that one is
// removed, `index` keeps its colour or opacity and stays selected; only
// while more than two stops remain. Answers the merged stop's new index,
// or -1 when nothing was merged.
int MergeStop(std::vector<GradStop>& stops, int index);
// Moves every colour stop's hue by `percent` of the hue circle, wrapping.
void ShiftHues(std::vector<GradStop>& colors, float percent);

// --- the stop bar ------------------------------------------------------------------

class GradSlider : public BaseButton {
    Q_OBJECT
public:
    GradSlider(std::vector<GradStop>* stops, bool colorBar, QWidget* parent = nullptr);

    std::vector<GradStop>* stops;
    bool colorBar;
    // Half a marker's width.
    int Margin() const;
    int StopX(float position) const;
    float PositionAt(int x) const;
    // The stop within the margin of x, -1 for none.
    int StopAt(int x) const;
    bool Dragging() const { return drag_ != DragMode::Idle; }

    void Paint(SImage& si, int w, int h) override;
    bool PressedAt(int x, int y) override;
    bool Moved(int x, int y) override;
    bool Released(int x, int y) override;
    void Tick(int id) override;

private:
    // Idle: no button; Move: the selected stop follows x; Off: dragged away
    // from the bar, removed at the release (when more than two remain).
    enum class DragMode { Idle, Move, Off };
    DragMode drag_ = DragMode::Idle;
    // The stop added or moved by this press merges at the release with a
    // stop at its whole percent; that stop is not drawn meanwhile.
    bool placed_ = false;
    int pressX_ = 0;
    bool blink_ = false;
};

class GradView : public Window {
    Q_OBJECT
public:
    using Window::Window;
    const Gradient* gd = nullptr;
    void Paint(SImage& si) const;
    void OnPaint(QPainter& painter) override;
};

// The name of a new preset ("Gradient Preset Name", "Preset Name:").
class GradName {
public:
    // True with a name after OK.
    static bool Ask(QWidget* parent, std::string& name);
};

class GradientBar : public Window {
    Q_OBJECT
public:
    // The presets file; the shipped data/gset.dat unless replaced (tests).
    static std::string& PresetsPath();
    // Asks for a preset name; GradName unless replaced (tests).
    static std::function<bool(QWidget*, std::string&)>& NameAsker();
    // Asks before a preset of that name is replaced; a message box unless replaced.
    static std::function<bool(QWidget*, const std::string&)>& ReplaceAsker();

    // Edits *gd for `owner` (1043 goes to it).
    GradientBar(Gradient* gd, Window* owner);
    ~GradientBar() override;

    // Only for a gradient with at least two colour and two opacity stops.
    static bool CanEdit(const Gradient& gd) { return gd.IsUsable(); }

    void Ok();
    void Cancel();

    // The current stop list is the colour list (else the opacity list).
    bool ColorMode() const { return colorMode_; }
    void SetColorMode(bool on);
    // Writes the opacity slider or colour button into the selected stop.
    void ApplyStopControls();
    // After every change: enabling, repaint, 1043 to the owner, "Custom".
    void Changed(bool presetChosen = false);
    void ShiftHue(int value);
    void SetSmooth(int index);
    void ChoosePreset(int index);  // index in the list: the presets, then "Custom"
    // The place of "Custom" in the list: after the presets.
    int CustomIndex() const { return static_cast<int>(presets_.presets.size()); }
    bool SavePreset();             // asks the name
    bool DeletePreset();           // the preset selected in the list
    void LoadPresets();

    Gradient& Edited() { return *gd_; }
    const Gradient& Backup() const { return backup_; }
    const GradientPresets& Presets() const { return presets_; }
    QComboBox* PresetList() const { return presetList_; }
    QComboBox* StyleList() const { return styleList_; }
    QPushButton* DeleteStopButton() const { return delStop_; }
    Slider2& OpacitySlider() { return *opacity_; }
    Slider2& HueSlider() { return *hue_; }
    ColorBtn2& ColorButton() { return *colorBtn_; }
    GradSlider& OpacityBar() { return *opsl_; }
    GradSlider& ColorBar() { return *clsl_; }

    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;
    bool OnKeyDown(int key, KeyState keys) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowStopControls();
    Gradient* gd_;
    Gradient backup_;
    Window* owner_;
    bool colorMode_ = true;
    bool decided_ = false;
    bool filling_ = false;
    int hueBefore_ = 0;
    GradientPresets presets_;
    QComboBox* presetList_ = nullptr;
    QComboBox* styleList_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delStop_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    Slider2* opacity_ = nullptr;
    Slider2* hue_ = nullptr;
    ColorBtn2* colorBtn_ = nullptr;
    GradSlider* opsl_ = nullptr;
    GradSlider* clsl_ = nullptr;
    GradView* view_ = nullptr;
};

}  // namespace ui
