/*
 * Connects Qt widgets to the values of a PnForm. Each control creates its widgets in Create, sets
 * form_ before placing anything, and records every widget with a RelRect so Relayout can follow
 * changes in form width. User changes go out through Report to PnForm::OnControlChanged, and
 * values come in through SetValue. The busy_ flag ties the two directions together: SetValue
 * raises it while it changes widgets, so the signals those changes fire are not reported back, and
 * Report raises it during the form call so nested changes are dropped. Values travel as a
 * StyleValue variant, and each control reads only the alternatives it understands.
 */
#include "ui/forms/FcCtrl.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <charconv>
#include <functional>

#include "scene/NdGroup.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "ui/controls/BaseButton.h"
#include "ui/controls/Slider2.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/forms/GlossBtn.h"
#include "ui/forms/PnForm.h"
#include "ui/main/WindowMessages.h"

namespace ui {

// A negative left, or a right of zero or less, counts back from the form's right edge. For width
// 300, {10, 5, -20, 25} gives left 10, right 280, so a 270 by 20 rectangle. Inverted edges give
// zero size rather than a negative one.
QRect ResolveRelative(const RelRect& r, int formWidth)
{
    const int left = r.left < 0 ? formWidth + r.left : r.left;
    const int right = r.right <= 0 ? formWidth + r.right : r.right;
    return QRect(left, r.top, std::max(right - left, 0), std::max(r.bottom - r.top, 0));
}

namespace {

// Runs `handler` for the key presses of one widget; a true answer consumes the key.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(int)> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Returning the handler's answer lets it swallow the key before the watched widget sees
        // it.
        if (e->type() == QEvent::KeyPress)
            return handler_(static_cast<QKeyEvent*>(e)->key());
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<bool(int)> handler_;
};

// An integer of the whole text (spaces around allowed); false otherwise.
bool ParseInt(const std::string& text, int& out)
{
    // Only blanks are trimmed, not tabs: " +12 " gives 12, while "12a" fails because parsing stops
    // before the end, and all-blank text fails. An overflowing number makes from_chars report an
    // error, which also fails.
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars rejects a leading '+', so it is skipped here.
    if (*first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// The text lines box: Enter moves to the next line, and a line break is
// never removed or added by typing or pasting, so line i stays with object i.
class LinesEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // "single" is true when there is no selection or the selection lies within one block. Only a
    // single-line edit can never delete a line break.
    void keyPressEvent(QKeyEvent* e) override
    {
        QTextCursor c = textCursor();
        const bool single = !c.hasSelection() || document()->findBlock(c.selectionStart()) ==
                                                     document()->findBlock(c.selectionEnd());
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter never inserts a break. It jumps to the end of the next line, and on the last
            // line it does nothing.
            if (c.block().next().isValid()) {
                c.clearSelection();
                c.movePosition(QTextCursor::NextBlock);
                c.movePosition(QTextCursor::EndOfBlock);
                setTextCursor(c);
            }
            return;
        case Qt::Key_Backspace:
            // Backspace at the start of a line would join that line to the previous one.
            if (!single || (!c.hasSelection() && c.positionInBlock() == 0))
                return;
            break;
        case Qt::Key_Delete:
            // Delete at the end of a line would join the next line to it.
            if (!single || (!c.hasSelection() && c.atBlockEnd()))
                return;
            break;
        default:
            // Typing over a selection across lines would join them.
            if (!single && !e->text().isEmpty() && e->text().at(0).isPrint())
                return;
            if (!single && e->matches(QKeySequence::Cut))
                return;
            break;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    // Paste goes through here: a selection spanning several lines blocks it, and every break in
    // the pasted text becomes a blank.
    void insertFromMimeData(const QMimeData* source) override
    {
        QTextCursor c = textCursor();
        if (c.hasSelection() &&
            document()->findBlock(c.selectionStart()) != document()->findBlock(c.selectionEnd()))
            return;
        QString text = source->text();
        // CRLF is handled first so that it becomes one blank, not two: "a\r\nb" becomes "a b".
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QChar('\n'), QChar(' '));
        text.replace(QChar('\r'), QChar(' '));
        insertPlainText(text);
    }
};

// Depth-first in group order. It collects only text objects whose own selected flag is set, and it
// descends into every group whatever that group's flag. Objects that are neither texts nor groups
// are skipped.
void CollectTexts(NdObj& obj, std::vector<NdText*>& out)
{
    if (obj.type == ND_TEXT) {
        if (obj.selected)
            if (auto* t = dynamic_cast<NdText*>(&obj))
                out.push_back(t);
        return;
    }
    if (auto* g = dynamic_cast<NdGroup*>(&obj))
        for (auto& child : g->objs)
            CollectTexts(*child, out);
}

}  // namespace

FcCtrl::~FcCtrl() = default;

std::string FcCtrl::Field() const
{
    // The part after the last dot: "a.b.size" gives "size", and a key without a dot is returned
    // whole.
    const size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

void FcCtrl::Place(QWidget* w, const RelRect& relative)
{
    // Recorded even before there is a form, so Relayout can position the widget later. Geometry is
    // applied immediately only once form_ is set, which is why each Create assigns form_ first.
    parts_.push_back({w, relative});
    if (form_ != nullptr)
        w->setGeometry(ResolveRelative(relative, form_->width()));
}

void FcCtrl::Relayout(int formWidth)
{
    for (const Part& p : parts_)
        p.w->setGeometry(ResolveRelative(p.relative, formWidth));
}

void FcCtrl::Report(const StyleValue& value)
{
    // Before Create, form_ is null, so nothing is reported.
    if (busy_ || form_ == nullptr)
        return;
    busy_ = true;
    form_->OnControlChanged(*this, value);
    busy_ = false;
}

RelRect FcCtrl::PlaceLabel(const QFont& font, const RelRect& line)
{
    if (label.empty())
        return line;
    // Label width is the text's advance plus 5 dialog units. The caller gets back the rest of the
    // line to the right, and an empty label leaves the whole line free without creating a widget.
    const int lw = QFontMetrics(font).horizontalAdvance(QString::fromStdString(label)) + PnForm::DluX(5);
    labelWidget_ = new QLabel(QString::fromStdString(label), form_);
    labelWidget_->setFont(font);
    labelWidget_->setAlignment(Qt::AlignCenter);
    Place(labelWidget_, {line.left, line.top, line.left + lw, line.bottom});
    labelWidget_->show();
    return {line.left + lw, line.top, line.right, line.bottom};
}

void FcCtrl::EnableWithLabel(QWidget* w, bool on)
{
    enabled_ = on;
    w->setEnabled(on);
    if (labelWidget_)
        labelWidget_->setEnabled(on);
}

// --- check box -------------------------------------------------------------------

void FcCheckBox::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    box_ = new QCheckBox(QString::fromStdString(label), &form);
    box_->setFont(font);
    Place(box_, line);
    box_->show();
    // The check box carries its label itself, so PlaceLabel is not used. Its toggled signal
    // reports 1 or 0.
    QObject::connect(box_, &QCheckBox::toggled, box_, [this](bool on) { Report(on ? 1 : 0); });
}

void FcCheckBox::SetValue(const StyleValue& value)
{
    // Values of any other alternative are ignored.
    if (const int* v = std::get_if<int>(&value)) {
        busy_ = true;
        box_->setChecked(*v != 0);
        busy_ = false;
    }
}

StyleValue FcCheckBox::GetValue() const { return box_->isChecked() ? 1 : 0; }

void FcCheckBox::Enable(bool on)
{
    enabled_ = on;
    box_->setEnabled(on);
}

// --- combo box ---------------------------------------------------------------------

FcComboBox::FcComboBox(std::string labelText, std::vector<std::string> items, bool textMode)
    : FcCtrl(std::move(labelText)), items_(std::move(items)), textMode_(textMode)
{
}

void FcComboBox::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    const RelRect rest = PlaceLabel(font, line);
    combo_ = new QComboBox(&form);
    combo_->setFont(font);
    for (size_t i = 0; i < items_.size(); ++i) {
        // Icons pair with items by index, so items beyond the icon list have none.
        if (i < icons.size())
            combo_->addItem(icons[i], QString::fromStdString(items_[i]));
        else
            combo_->addItem(QString::fromStdString(items_[i]));
    }
    if (!icons.empty())
        combo_->setIconSize(icons.front().availableSizes().value(0, QSize(16, 16)));
    // The list reaches about 300 pixels below the line.
    combo_->setMaxVisibleItems(std::max(4, 300 / std::max(1, combo_->fontMetrics().height() + 4)));
    Place(combo_, rest);
    combo_->show();
    QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this](int i) {
        // Text mode reports the item text, which is empty when nothing is selected. Index mode
        // reports the index, with -1 turned into 0, and GetValue uses the same mapping.
        if (textMode_)
            Report(i >= 0 ? combo_->itemText(i).toStdString() : std::string());
        else
            Report(std::max(i, 0));
    });
}

void FcComboBox::SetValue(const StyleValue& value)
{
    busy_ = true;
    // An out-of-range index or unknown text clears the selection (index -1). A change fires
    // currentIndexChanged, and busy_ keeps that from being reported.
    if (const int* v = std::get_if<int>(&value))
        combo_->setCurrentIndex(*v >= 0 && *v < combo_->count() ? *v : -1);
    else if (const std::string* s = std::get_if<std::string>(&value))
        combo_->setCurrentIndex(combo_->findText(QString::fromStdString(*s)));
    busy_ = false;
}

StyleValue FcComboBox::GetValue() const
{
    if (textMode_)
        return combo_->currentText().toStdString();
    return std::max(combo_->currentIndex(), 0);
}

void FcComboBox::Enable(bool on) { EnableWithLabel(combo_, on); }

// --- edit line ----------------------------------------------------------------------

void FcEditLine::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    const RelRect rest = PlaceLabel(font, line);
    edit_ = new QLineEdit(&form);
    edit_->setFont(font);
    edit_->setFrame(true);
    Place(edit_, rest);
    edit_->show();
    QObject::connect(edit_, &QLineEdit::textChanged, edit_,
                     [this](const QString& text) { Report(text.toStdString()); });
}

void FcEditLine::SetValue(const StyleValue& value)
{
    if (const std::string* s = std::get_if<std::string>(&value)) {
        busy_ = true;
        // Equal text is left alone, so a value the form echoes back does not reset the line while
        // the user types.
        if (edit_->text().toStdString() != *s)
            edit_->setText(QString::fromStdString(*s));
        busy_ = false;
    }
}

StyleValue FcEditLine::GetValue() const { return edit_->text().toStdString(); }

void FcEditLine::Enable(bool on) { EnableWithLabel(edit_, on); }

// --- text lines ---------------------------------------------------------------------

void FcTextLines::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    const RelRect rest = PlaceLabel(font, line);
    if (labelWidget_ != nullptr)
        labelWidget_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    edit_ = new LinesEdit(&form);
    edit_->setFont(font);
    // Tab moves the focus instead of inserting a tab character into a line.
    edit_->setTabChangesFocus(true);
    // With no wrapping, each object's text stays on one visible line.
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Moving a selection by dragging could take a line break with it.
    edit_->setAcceptDrops(false);
    Place(edit_, rest);
    edit_->show();
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] { Edited(); });
}

std::vector<NdText*> FcTextLines::SelectedTexts() const
{
    std::vector<NdText*> texts;
    if (form_ == nullptr)
        return texts;
    CollectTexts(form_->Scene(), texts);
    // Orders texts top to bottom by vertical centre, compared as top+bottom in long: a text
    // spanning 10..30 (sum 40) comes before one spanning 0..50 (sum 50). The stable sort keeps
    // tree order when centres are equal.
    std::stable_sort(texts.begin(), texts.end(), [](const NdText* a, const NdText* b) {
        const IRect ra = a->GetBounds(false), rb = b->GetBounds(false);
        return static_cast<long>(ra.top) + ra.bottom < static_cast<long>(rb.top) + rb.bottom;
    });
    return texts;
}

// The value passed in is ignored: the box is rebuilt from the current selection every time.
void FcTextLines::SetValue(const StyleValue&)
{
    // The order is taken once here: an edit moves a text's box a little, and
    // the lines must not change owners while the user types.
    std::vector<NdText*> texts = SelectedTexts();
    QStringList lines;
    // A text is one line; a line break read from a file shows as a space
    // (and becomes one only when that line is edited).
    for (const NdText* t : texts)
        lines.push_back(QString::fromStdString(t->text).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' ')));
    const QString joined = lines.join('\n');
    busy_ = true;
    shown_ = std::move(texts);
    // The displayed text of each object, so Edited can write only the lines that really changed.
    shownLines_ = lines;
    if (edit_->toPlainText() != joined)
        edit_->setPlainText(joined);
    // A fresh load clears the red mark left by a line-count mismatch.
    edit_->setStyleSheet(QString());
    busy_ = false;
}

StyleValue FcTextLines::GetValue() const { return edit_->toPlainText().toStdString(); }

void FcTextLines::Edited()
{
    if (busy_ || form_ == nullptr)
        return;
    // The selection may have changed under the box without a refresh: then
    // show the new one rather than write into it.
    std::vector<NdText*> now = SelectedTexts();
    // Compared as sets of pointers, so a change in order alone does not count as a new selection.
    std::vector<NdText*> a = now, b = shown_;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) {
        SetValue(StyleValue());
        return;
    }
    const QStringList lines = edit_->toPlainText().split('\n');
    // Lines are never joined or added by typing; should the counts still
    // differ, nothing is written and the box says so.
    const bool matches = lines.size() == static_cast<qsizetype>(shown_.size());
    edit_->setStyleSheet(matches ? QString() : QStringLiteral("color: #C00000"));
    if (!matches)
        return;
    if (shown_.size() == 1) {
        // One object: the ordinary change through the scene's key path.
        shownLines_ = lines;
        // shownLines_ is updated before Report, so later multi-object edits compare against the
        // current text.
        Report(lines.front().toStdString());
        return;
    }
    bool changed = false;
    busy_ = true;
    // Each changed line is written straight to its own object under the control's key, bypassing
    // OnControlChanged. If three texts are shown and only the second line differs, only shown_[1]
    // is written.
    for (size_t i = 0; i < shown_.size(); ++i) {
        const qsizetype k = static_cast<qsizetype>(i);
        if (lines[k] == shownLines_[k])
            continue;
        shown_[i]->SetValue(key, lines[k].toStdString());
        shownLines_[k] = lines[k];
        changed = true;
    }
    busy_ = false;
    if (changed) {
        // Writing directly to the objects skips the form's usual path, so the scene is marked
        // invalid and a redraw requested here.
        form_->Scene().valid = 0;
        form_->RequestRedraw();
    }
}

void FcTextLines::Enable(bool on) { EnableWithLabel(edit_, on); }

// --- captioned slider ---------------------------------------------------------------

FcSlider::FcSlider(std::string labelText, int minimum, int maximum)
    : FcCtrl(std::move(labelText)), min_(minimum), max_(maximum)
{
}

void FcSlider::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    const int right = line.right;
    // The arrows are 8 dialog units wide but at least 10 pixels. The slider ends 40 units from the
    // right, the number box fills 35 units up to the arrows, and the arrows split the line height
    // at mid.
    const int spinW = std::max(PnForm::DluX(8), 10);
    slider_ = new Slider2(&form);
    slider_->setFont(font);
    // Part ids added to controlId let OnCommand tell the slider and the two arrows apart.
    slider_->SetId(controlId + kSliderPart);
    slider_->SetRange(min_, max_);
    slider_->SetLabel(label);
    Place(slider_, {line.left, line.top, right - PnForm::DluX(40), line.bottom});
    slider_->show();
    box_ = new QLineEdit(&form);
    box_->setFont(font);
    box_->setAlignment(Qt::AlignRight);
    Place(box_, {right - PnForm::DluX(35), line.top, right - spinW, line.bottom});
    box_->show();
    const int mid = (line.top + line.bottom) / 2;
    up_ = new ArrBtn(&form);
    up_->Create(&form, QRect(), controlId + kSpinUpPart, 1);
    up_->SetAutoRepeat(true);
    Place(up_, {right - spinW, line.top, right, mid});
    down_ = new ArrBtn(&form);
    down_->Create(&form, QRect(), controlId + kSpinDownPart, 2);
    down_->SetAutoRepeat(true);
    Place(down_, {right - spinW, mid, right, line.bottom});
    QObject::connect(box_, &QLineEdit::textChanged, box_, [this](const QString&) { BoxChanged(); });
    // Leaving the box (or Enter) with text that was not applied shows the
    // value the selection holds again.
    QObject::connect(box_, &QLineEdit::editingFinished, box_, [this] {
        // Valid text has already been applied by BoxChanged, so it stays. Anything else is
        // replaced by the slider's value, under busy_ so the resulting textChanged does not run
        // BoxChanged.
        int v = 0;
        if (ParseInt(box_->text().toStdString(), v) && v >= min_ && v <= max_)
            return;
        busy_ = true;
        box_->setText(QString::number(slider_->Value()));
        box_->setStyleSheet(QString());
        box_->setToolTip(QString());
        busy_ = false;
    });
    // The slider's own keys (arrows, typed digits) move it; here they also
    // count as a change, like a drag.
    slider_->installEventFilter(new KeyFilter(slider_, [this](int key) {
        const int before = slider_->Value();
        // Keys the slider does not handle go on to Qt. Handled keys are consumed even when the
        // value stays the same.
        if (!slider_->OnKeyDown(key, {}))
            return false;
        if (slider_->Value() != before && enabled_) {
            // busy_ stops BoxChanged from reporting a second time before the single Report below.
            busy_ = true;
            box_->setText(QString::number(slider_->Value()));
            busy_ = false;
            Report(slider_->Value());
        }
        return true;
    }));
}

void FcSlider::BoxChanged()
{
    if (busy_)
        return;
    int v = 0;
    // With a range of 0..100, "150" turns the box red, sets the tooltip to "Enter a whole number
    // from 0 to 100.", and leaves the slider alone. "50" moves the slider to 50 and reports 50.
    const bool inRange = ParseInt(box_->text().toStdString(), v) && v >= min_ && v <= max_;
    // Text that is not a number in the range is kept but not applied; the
    // box says so.
    box_->setStyleSheet(inRange ? QString() : QStringLiteral("color: #C00000"));
    box_->setToolTip(inRange ? QString()
                             : QString("Enter a whole number from %1 to %2.").arg(min_).arg(max_));
    if (!inRange)
        return;
    slider_->SetValue(v);
    Report(v);
}

void FcSlider::OnCommand(int msg, int part)
{
    if (!enabled_)
        return;
    if (part == kSliderPart && msg == WM_COMMAND) {
        const int v = slider_->Value();
        busy_ = true;
        // Copied under busy_ so BoxChanged does not report the same value a second time.
        box_->setText(QString::number(v));
        box_->setStyleSheet(QString());
        busy_ = false;
        Report(v);
    } else if ((part == kSpinUpPart || part == kSpinDownPart) && msg == WM_BTN_CLICK) {
        // The current value is the box's text when it is valid, and the slider's otherwise. With a
        // maximum of 100, the box holding "abc" and the slider at 100, next is 100, but the text
        // differs, so the box is rewritten to "100" and BoxChanged reports 100.
        const int current = std::get<int>(GetValue());
        const int next = std::clamp(current + (part == kSpinUpPart ? 1 : -1), min_, max_);
        // Through the number box, as typing would.
        if (next != current || box_->text() != QString::number(next))
            box_->setText(QString::number(next));
    }
}

void FcSlider::SetValue(const StyleValue& value)
{
    if (const int* v = std::get_if<int>(&value)) {
        // Out-of-range values are clamped into min..max, and values of any other alternative are
        // ignored.
        const int c = std::clamp(*v, min_, max_);
        busy_ = true;
        slider_->SetValue(c);
        box_->setText(QString::number(c));
        box_->setStyleSheet(QString());
        busy_ = false;
    }
}

StyleValue FcSlider::GetValue() const
{
    int v = 0;
    // Valid box text wins over the slider, even while the user is still typing.
    if (ParseInt(box_->text().toStdString(), v) && v >= min_ && v <= max_)
        return v;
    return slider_->Value();
}

void FcSlider::Enable(bool on)
{
    enabled_ = on;
    slider_->setEnabled(on);
    box_->setEnabled(on);
    up_->Enable(on);
    down_->Enable(on);
}

// --- colour and gradient -----------------------------------------------------------

void FcColorSel::Create(PnForm& form, const QFont& font, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    const RelRect rest = PlaceLabel(font, line);
    button_ = new ColorBtn2(&form);
    button_->mode = gradient_ ? ColorBtn2::Mode::Gradient : ColorBtn2::Mode::Color;
    button_->scene = &form.Scene();
    // The button gets id controlId + 1, so its notifications arrive as part 1.
    button_->Create(&form, QRect(), controlId + 1);
    Place(button_, rest);
}

void FcColorSel::OnCommand(int msg, int part)
{
    if (msg != WM_COLOR_CHANGED || part != 1)
        return;
    if (gradient_)
        Report(button_->gd);
    else
        Report(button_->color);
}

void FcColorSel::SetValue(const StyleValue& value)
{
    busy_ = true;
    // A value of the alternative that does not match the mode is ignored. A gradient is not
    // applied while the button's Editor() returns non-null.
    if (const HslColor* c = std::get_if<HslColor>(&value); c && !gradient_)
        button_->SetColor(*c);
    else if (const Gradient* g = std::get_if<Gradient>(&value); g && gradient_ && button_->Editor() == nullptr)
        button_->SetGradient(*g);
    busy_ = false;
}

StyleValue FcColorSel::GetValue() const
{
    if (gradient_)
        return button_->gd;
    return button_->color;
}

void FcColorSel::Enable(bool on)
{
    enabled_ = on;
    button_->Enable(on);
    if (labelWidget_)
        labelWidget_->setEnabled(on);
}

// --- gloss shape -------------------------------------------------------------------

void FcGloss::Create(PnForm& form, const QFont&, const RelRect& line, int controlId)
{
    form_ = &form;
    id = controlId;
    button_ = new GlossBtn(&form);
    // The button takes controlId itself, so its notifications arrive as part 0. It has no label,
    // and the font goes unused.
    button_->Create(&form, QRect(), controlId);
    Place(button_, line);
}

void FcGloss::OnCommand(int msg, int part)
{
    if (msg == WM_COLOR_CHANGED && part == 0)
        Report(button_->curve);
}

void FcGloss::SetValue(const StyleValue& value)
{
    // Not while the user drags a point: the drag owns the curve.
    if (const GlossShape* s = std::get_if<GlossShape>(&value); s && button_->DraggedPoint() < 0) {
        busy_ = true;
        button_->SetCurve(*s);
        busy_ = false;
    }
}

StyleValue FcGloss::GetValue() const { return button_->curve; }

void FcGloss::Enable(bool on)
{
    enabled_ = on;
    button_->Enable(on);
}

}  // namespace ui
