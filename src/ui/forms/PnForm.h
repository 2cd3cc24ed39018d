// PnForm: one property page of the style dialog: a column of form controls,
// one per line, each bound to a style key path. It shows the selection's
// values (GetValue through the scene) and writes every change through the
// scene (SetValue, which reaches every selected object), then asks the main
// window to redraw and applies the page's dependency rule.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "effects/StyleValue.h"
#include "ui/forms/FcCtrl.h"
#include "ui/platform/Window.h"

class NdScene;

namespace ui {

class PnForm : public Window {
    Q_OBJECT
public:
    static constexpr int kMaxControls = 100;
    static constexpr int kFirstId = 2000;  // control i uses ids kFirstId + 10 i + part

    // `page` is the page number, `title` the combo text; `notify` receives
    // the refresh requests (1038), may be null.
    PnForm(NdScene& scene, int page, std::string title, QObject* notify);
    ~PnForm() override;

    int Page() const { return page_; }
    const std::string& Title() const { return title_; }
    NdScene& Scene() { return scene_; }

    // Builds the controls for a form `width` pixels wide (once).
    void Create(QWidget* host, int width);
    bool Created() const { return created_; }

    // Dialog units to pixels (the dialog font's average character, times the
    // interface scale).
    static int DluX(int n);
    static int DluY(int n);
    int Margin() const;
    int LineUnit() const;
    int FormHeight() const { return height_; }

    void NewLine(int k);
    // width 0: the whole line; else `width` dialog units from the margin.
    FcCtrl& AddControl(std::unique_ptr<FcCtrl> control, int width, const std::string& key);
    template <class T, class... Args>
    T& Add(int width, const std::string& key, Args&&... args)
    {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        NewLine(c->LineUnits());
        AddControl(std::move(c), width, key);
        return ref;
    }
    void Refresh();
    FcCtrl* Find(const std::string& field) const;
    void SetField(const std::string& field, const StyleValue& value);
    StyleValue GetField(const std::string& field) const;
    int GetInt(const std::string& field) const;
    void EnableFields(const std::string& list, bool on);
    const std::vector<std::unique_ptr<FcCtrl>>& Controls() const { return controls_; }

    // Asks the main window to redraw (1038).
    void RequestRedraw();
    // A control's change: the scene, the redraw request, the dependency rule.
    virtual void OnControlChanged(FcCtrl& control, const StyleValue& value);

    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;
    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;

protected:
    // The page's controls.
    virtual void Build() = 0;
    // The page's dependency rule, from the controls' current values.
    virtual void Depend() {}
    // Extra widgets placed by relative coordinates, as the controls' parts.
    void PlaceExtra(QWidget* w, const RelRect& relative);
    // The current line in relative coordinates for a control `width` units wide.
    RelRect LineRect(int width) const;

private:
    NdScene& scene_;
    int page_;
    std::string title_;
    QObject* notify_;
    bool created_ = false;
    int width_ = 0;
    int top_ = 0;
    int lineHeight_ = 0;
    int height_ = 0;
    QFont font_;
    std::vector<std::unique_ptr<FcCtrl>> controls_;
    struct Extra {
        QWidget* w;
        RelRect relative;
    };
    std::vector<Extra> extras_;
};


}  // namespace ui
