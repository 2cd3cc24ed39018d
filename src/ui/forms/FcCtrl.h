// The form controls: each shows the value of one style key path of the
// selection and reports the user's changes to its form. A control's busy
// flag is set while it displays a value given by the form (or is already
// handling a change), so displaying never writes back.
//
// Parts are placed by relative coordinates: a left edge below 0 and a right
// edge of 0 or below count from the form's right edge, so full-width parts
// follow the form's width.
#pragma once

#include <QIcon>
#include <QRect>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "effects/StyleValue.h"

class QCheckBox;
class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class NdText;

namespace ui {

class ArrBtn;
class ColorBtn2;
class GlossBtn;
class PnForm;
class Slider2;

// Edges (right and bottom exclusive); a left below 0 or a right of 0 or below
// counts from the form's right edge.
struct RelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// Pixels for a form `formWidth` wide.
QRect ResolveRelative(const RelRect& r, int formWidth);

class FcCtrl {
public:
    explicit FcCtrl(std::string labelText) : label(std::move(labelText)) {}
    virtual ~FcCtrl();
    FcCtrl(const FcCtrl&) = delete;
    FcCtrl& operator=(const FcCtrl&) = delete;

    std::string key;
    std::string label;
    int id = 0;  // the first of the identifiers of its parts

    // `line` is the control's line in relative coordinates (see above).
    virtual void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) = 0;
    // A notification from part `part` (0 ..) of the control.
    virtual void OnCommand(int msg, int part) {}
    // Displays a value (a value of another kind is ignored).
    virtual void SetValue(const StyleValue& value) = 0;
    virtual StyleValue GetValue() const = 0;
    virtual void Enable(bool on) = 0;
    bool Enabled() const { return enabled_; }

    // The last part of the key path.
    std::string Field() const;
    void Relayout(int formWidth);
    int LineUnits() const { return lineUnits_; }

protected:
    void Place(QWidget* w, const RelRect& relative);
    // The user's change: to the form unless busy.
    void Report(const StyleValue& value);
    // The label part of combo, colour and edit lines; answers the rest of the line.
    RelRect PlaceLabel(const QFont& font, const RelRect& line);
    // Enables a standard widget together with its label.
    void EnableWithLabel(QWidget* w, bool on);

    PnForm* form_ = nullptr;
    bool busy_ = false;
    bool enabled_ = true;
    int lineUnits_ = 1;
    QLabel* labelWidget_ = nullptr;

private:
    struct Part {
        QWidget* w;
        RelRect relative;
    };
    std::vector<Part> parts_;
};

class FcCheckBox : public FcCtrl {
public:
    using FcCtrl::FcCtrl;
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    QCheckBox* Box() const { return box_; }

private:
    QCheckBox* box_ = nullptr;
};

class FcComboBox : public FcCtrl {
public:
    // textMode: the change carries the item's text instead of its index.
    FcComboBox(std::string labelText, std::vector<std::string> items, bool textMode = false);
    std::vector<QIcon> icons;  // optional, one per item
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    QComboBox* Combo() const { return combo_; }

private:
    std::vector<std::string> items_;
    bool textMode_;
    QComboBox* combo_ = nullptr;
};

class FcEditLine : public FcCtrl {
public:
    using FcCtrl::FcCtrl;
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

// The text lines of the selection: a text object is one line, so the box
// holds one line per selected text object, top to bottom. Editing a line
// writes that object's text ("text.text"); Enter goes to the next line and
// lines are never joined, so each line stays with its object.
class FcTextLines : public FcCtrl {
public:
    explicit FcTextLines(std::string labelText) : FcCtrl(std::move(labelText)) { lineUnits_ = 3; }
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    // Shows the selection's lines (the value itself is not needed).
    void SetValue(const StyleValue& value) override;
    // The lines joined by line breaks.
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    QPlainTextEdit* Edit() const { return edit_; }
    // The objects of the lines shown, in order.
    const std::vector<NdText*>& Objects() const { return shown_; }
    // The selected text objects, top to bottom.
    std::vector<NdText*> SelectedTexts() const;

private:
    void Edited();
    QPlainTextEdit* edit_ = nullptr;
    std::vector<NdText*> shown_;
    QStringList shownLines_;  // the lines as shown or last written
};

// The captioned slider with its number box and spin button.
class FcSlider : public FcCtrl {
public:
    FcSlider(std::string labelText, int minimum, int maximum);
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void OnCommand(int msg, int part) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    Slider2& Slider() const { return *slider_; }
    QLineEdit* NumberBox() const { return box_; }
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    // The text of the number box changed (typing, the spin button).
    void BoxChanged();

    static constexpr int kSliderPart = 0, kSpinUpPart = 2, kSpinDownPart = 3;

private:
    int min_, max_;
    Slider2* slider_ = nullptr;
    QLineEdit* box_ = nullptr;
    ArrBtn* up_ = nullptr;
    ArrBtn* down_ = nullptr;
};

class FcColorSel : public FcCtrl {
public:
    FcColorSel(std::string labelText, bool gradientMode) : FcCtrl(std::move(labelText)), gradient_(gradientMode) {}
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void OnCommand(int msg, int part) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    ColorBtn2& Button() const { return *button_; }

private:
    bool gradient_;
    ColorBtn2* button_ = nullptr;
};

class FcGloss : public FcCtrl {
public:
    FcGloss() : FcCtrl(std::string()) { lineUnits_ = 4; }
    void Create(PnForm& form, const QFont& font, const RelRect& line, int controlId) override;
    void OnCommand(int msg, int part) override;
    void SetValue(const StyleValue& value) override;
    StyleValue GetValue() const override;
    void Enable(bool on) override;
    GlossBtn& Button() const { return *button_; }

private:
    GlossBtn* button_ = nullptr;
};

}  // namespace ui
