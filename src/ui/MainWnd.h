// MainWnd: the editor's top-level window. For now a plain frame around the
// canvas with its rulers and scroll bars; the bar, menus and tool windows
// come later. Receives the canvas's notifications and the startup's 1038/1048.
#pragma once

#include <string>

#include "ui/MainView.h"
#include "ui/Ruler.h"
#include "ui/ViewScroll.h"
#include "ui/platform/Window.h"

class NdScene;

namespace ui {

class MainWnd : public Window {
    Q_OBJECT
public:
    explicit MainWnd(NdScene& scene);

    MainView& View() { return view_; }
    void SetTitle();

    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    NdScene& scene_;
    Ruler hrul_;
    Ruler vrul_;
    ViewScroll hscr_;
    ViewScroll vscr_;
    MainView view_;
};

}  // namespace ui
