/*
 * Lays out one page of form controls top to bottom in dialog units scaled by the interface scale,
 * and binds each control to a scene key. Create runs the subclass's Build, which adds each control
 * through NewLine and AddControl; these advance the current line and grow the form's height. Once
 * Build returns, the form is sized to that height, and Refresh loads every control from the scene
 * and runs Depend. Commands come back through OnMessage, whose id encodes a control's index and
 * part. A change goes through OnControlChanged, which writes the scene, asks for a redraw and
 * reruns Depend.
 */
#include "ui/forms/PnForm.h"

#include <QPainter>
#include <QPalette>
#include <cmath>

#include "base/Check.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The dialog font's average character is 6 x 13 pixels at 96 DPI: a dialog
// unit is a quarter of its width and an eighth of its height.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;

}  // namespace

PnForm::PnForm(NdScene& scene, int page, std::string title, QObject* notify)
    : scene_(scene), page_(page), title_(std::move(title)), notify_(notify)
{
    font_ = QFont("Arial");
    font_.setPointSize(8);
    setFont(font_);
}

PnForm::~PnForm() = default;

// At interface scale 1, DluX(5) is 7.5, which rounds to 8; DluY(12) is 19.5, which rounds to 20.
int PnForm::DluX(int n) { return RoundHalfAway(n * kUnitX * UiText::interfaceScale); }
int PnForm::DluY(int n) { return RoundHalfAway(n * kUnitY * UiText::interfaceScale); }
// Averages both axes. At scale 1 this is (8 + 8) / 2 = 8 pixels.
int PnForm::Margin() const { return RoundHalfAway((DluX(5) + DluY(5)) / 2.0); }
int PnForm::LineUnit() const { return DluY(12); }

void PnForm::Create(QWidget* host, int width)
{
    // A second call returns here, so Build never adds its controls twice.
    if (created_)
        return;
    setParent(host);
    width_ = width;
    // The width is set before Build, so PlaceExtra can resolve its geometry against it; the height
    // is provisional.
    resize(width, 10);
    top_ = 0;
    lineHeight_ = 0;
    // An empty page stays one margin tall.
    height_ = Margin();
    Build();
    created_ = true;
    // Keeps the form at least as tall as its lines, so a container cannot squeeze them.
    setMinimumHeight(height_);
    resize(width, height_);
    Refresh();
}

void PnForm::NewLine(int k)
{
    // At scale 1, a first NewLine(1) gives top 8, line height 20 and form height 36; a second
    // gives top 36 and height 64.
    top_ += lineHeight_ + Margin();
    lineHeight_ = k * LineUnit();
    height_ = top_ + lineHeight_ + Margin();
}

RelRect PnForm::LineRect(int width) const
{
    // For a control 20 dialog units wide at scale 1, the right edge is 8 + 30 = 38.
    const int m = Margin();
    // Full width: to one pixel short of the form's right edge.
    return {m, top_, width == 0 ? -1 : m + DluX(width), top_ + lineHeight_};
}

FcCtrl& PnForm::AddControl(std::unique_ptr<FcCtrl> control, int width, const std::string& key)
{
    FcCtrl& c = *control;
    c.key = key;
    // Ids are spaced ten apart so each control has ten part ids: the fourth control uses 2030 to
    // 2039. The count is taken before the push.
    const int controlId = kFirstId + 10 * static_cast<int>(controls_.size());
    c.Create(*this, font_, LineRect(width), controlId);
    controls_.push_back(std::move(control));
    // The return value is ignored; the control gets v as GetValue left it.
    StyleValue v;
    (void)scene_.GetValue(key, v);
    c.SetValue(v);
    return c;
}

void PnForm::PlaceExtra(QWidget* w, const RelRect& relative)
{
    extras_.push_back({w, relative});
    // OnSize resolves the same relative rectangle again whenever the width changes.
    w->setGeometry(ResolveRelative(relative, width()));
}

void PnForm::Refresh()
{
    for (const auto& c : controls_) {
        StyleValue v;
        (void)scene_.GetValue(c->key, v);
        c->SetValue(v);
    }
    // Runs after every value is loaded, so the rule sees the scene's values.
    Depend();
}

FcCtrl* PnForm::Find(const std::string& field) const
{
    // Returns the first control with a matching field; any later duplicates are never found.
    for (const auto& c : controls_)
        if (c->Field() == field)
            return c.get();
    return nullptr;
}

void PnForm::SetField(const std::string& field, const StyleValue& value)
{
    FcCtrl* c = Find(field);
    if (c == nullptr)
        return;
    // Updates both control and scene, but requests no redraw and does not run Depend.
    c->SetValue(value);
    scene_.SetValue(c->key, value);
}

StyleValue PnForm::GetField(const std::string& field) const
{
    const FcCtrl* c = Find(field);
    return c != nullptr ? c->GetValue() : StyleValue();
}

int PnForm::GetInt(const std::string& field) const
{
    const StyleValue v = GetField(field);
    const int* i = std::get_if<int>(&v);
    // A missing field or a value that does not hold an int both give 0.
    return i != nullptr ? *i : 0;
}

void PnForm::EnableFields(const std::string& list, bool on)
{
    size_t start = 0;
    // Splits on commas without trimming, so each piece, including an empty one, is looked up as
    // written; "a,b" looks up "a", then "b".
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (FcCtrl* c = Find(name))
            c->Enable(on);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

void PnForm::RequestRedraw()
{
    // With no target, the request is dropped.
    if (notify_ != nullptr)
        PostTo(notify_, WM_REFRESH, 0, 0);
}

void PnForm::OnControlChanged(FcCtrl& control, const StyleValue& value)
{
    // Only keys that split into two or more parts reach the scene. Depend runs either way.
    if (SplitKeyPath(control.key).size() >= 2) {
        scene_.SetValue(control.key, value);
        RequestRedraw();
    }
    Depend();
}

intptr_t PnForm::OnMessage(int msg, intptr_t wParam, intptr_t)
{
    // A low word of 2032 gives id 32, which means control index 3, part 2. Ids below kFirstId and
    // indexes past the last control are ignored.
    const int id = static_cast<int>(wParam & 0xFFFF) - kFirstId;
    if (id < 0)
        return 0;
    const size_t index = static_cast<size_t>(id / 10);
    if (index < controls_.size())
        controls_[index]->OnCommand(msg, id % 10);
    return 0;
}

void PnForm::OnSize(int w, int)
{
    for (const auto& c : controls_)
        c->Relayout(w);
    // Extras are placed again from their stored relative rectangles.
    for (const Extra& e : extras_)
        e.w->setGeometry(ResolveRelative(e.relative, w));
}

// Fills the whole form with the palette's button colour.
void PnForm::OnPaint(QPainter& painter) { painter.fillRect(rect(), palette().color(QPalette::Button)); }

}  // namespace ui
