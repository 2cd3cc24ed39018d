// MainWnd: the editor's top-level window: the 40-pixel command bar (the File,
// Edit and Help menu buttons, the zoom controls, the product logo), the canvas
// with its rulers and scroll bars, and the size grip. Receives the canvas's
// notifications and the startup's 1038/1048. The bar menus' commands and the
// tool windows come later.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/BarControls.h"
#include "ui/controls/Buttons.h"
#include "ui/canvas/MainView.h"
#include "ui/canvas/Ruler.h"
#include "ui/controls/SMenu.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/platform/Window.h"

class NdScene;

namespace ui {

enum : int {
    IDC_BARBTN0 = 1203,
    IDC_SCALEBTN0 = 1282,
    IDC_SCALEBTN1 = 1283,
    IDC_SCALEBTN2 = 1284,
    IDC_VIEW_HSCR = 1285,
    IDC_VIEW_VSCR = 1286,
    IDC_SIZE_GRIP = 1288,
    IDC_VIEW_HRUL = 1289,
    IDC_VIEW_VRUL = 1290,
    IDC_TMP_VAZO2 = 1401,
};

// The zoom step from `percent`: in (direction 0) to the next leading digit,
// out (1) to the previous one or 9/10 of the place value; 1 .. 10000.
int ZoomStep(int percent, int direction);

class MainWnd : public Window {
    Q_OBJECT
public:
    static constexpr int kZoomLevels[] = {10, 25, 50, 75, 100, 150, 200, 400, 800, 1500};

    explicit MainWnd(NdScene& scene);
    ~MainWnd() override;

    MainView& View() { return view_; }
    void SetTitle();
    int Zoom() const { return nscale_; }
    void ScaleClick(int percent);
    const SImage& BarImage() const { return bgi; }

    void OnSize(int w, int h) override;
    void OnPaint(QPainter& painter) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void SizeControls();
    bool DrawBar(int w, int h);
    void ScaleMenu();

    NdScene& scene_;
    Ruler hrul_;
    Ruler vrul_;
    ViewScroll hscr_;
    ViewScroll vscr_;
    MainView view_;
    BarButton bbar_[3];
    ScaleButton vscale_;
    ScaleButton scale1_;
    ScaleButton scale2_;
    SizeGrip sgrip_;
    ImgLinkButton vazo_;
    SImage bgi;
    std::unique_ptr<SMenu> mscale_;
    int nscale_ = 100;
};

}  // namespace ui
