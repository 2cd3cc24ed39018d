#include "ui/main/MainWnd.h"

#include <QCloseEvent>
#include <QCursor>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "base/Check.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/main/WindowMessages.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;

int Scaled(float v) { return static_cast<int>(v * UiText::interfaceScale); }

std::string Percent(int p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", p);
    return text;
}

}  // namespace

int ZoomStep(int percent, int direction)
{
    int place = 1;
    while (percent / place >= 10)
        place *= 10;
    const int g = percent / place;
    int next;
    if (direction == 0)
        next = (g + 1) * place;
    else
        next = g - 1 > 0 ? (g - 1) * place : 9 * place / 10;
    return std::clamp(next, 1, 10000);
}

MainWnd::MainWnd(NdScene& scene)
    : scene_(scene), hrul_(0, this), vrul_(1, this), hscr_(0, this), vscr_(1, this), view_(scene, this)
{
    view_.Create(this, QRect(0, 0, 1, 1));
    view_.SetBars(&hscr_, &vscr_, &hrul_, &vrul_);
    view_.SetNotifyTarget(this);
    hscr_.SetId(IDC_VIEW_HSCR);
    vscr_.SetId(IDC_VIEW_VSCR);
    hrul_.SetId(IDC_VIEW_HRUL);
    vrul_.SetId(IDC_VIEW_VRUL);

    const char* titles[3] = {"File", "Edit", "Help"};
    const char* icons[3] = {"folder.png", "image_edit.png", "lightbulb.png"};
    for (int n = 0; n < 3; ++n) {
        bbar_[n].Create(this, QRect(), IDC_BARBTN0 + n);
        (void)VM_CHECK_NAMED("bbar[n].LoadIcon(inames[n])", bbar_[n].LoadIcon(icons[n]));
        bbar_[n].label = titles[n];
    }
    vscale_.Create(this, QRect(), IDC_SCALEBTN0, 0);
    (void)vscale_.LoadIcon("magnifier_2.png");
    vscale_.label = Percent(nscale_);
    scale1_.Create(this, QRect(), IDC_SCALEBTN1, 1);
    scale2_.Create(this, QRect(), IDC_SCALEBTN2, 2);
    sgrip_.Create(this, QRect(), IDC_SIZE_GRIP);
    vazo_.Create(this, QRect(), IDC_TMP_VAZO2);
    (void)vazo_.LoadPicture("vmr.png");
    vazo_.SetBackground(&bgi);
    setMinimumSize(750, 500);
    resize(1024, 700);
    SetTitle();
}

MainWnd::~MainWnd() = default;

void MainWnd::SetTitle()
{
    const std::string& title = view_.projectTitle;
    setWindowTitle(QString::fromStdString(view_.projectPath.empty() ? std::string("Velmora: New Project")
                                                                    : "Velmora: " + title));
}

void MainWnd::OnSize(int, int) { (void)VM_CHECK_NAMED("SizeControls()", (SizeControls(), true)); }

void MainWnd::SizeControls()
{
    const int W = width(), H = height();
    const int d = Scaled(40);
    view_.setGeometry(20, d + 20, std::max(W - 40, 1), std::max(H - d - 40, 1));
    hscr_.setGeometry(0, H - 20, W - 20, 20);
    vscr_.setGeometry(W - 20, d, 20, H - 20 - d);
    hrul_.setGeometry(20, d, W - 40, 20);
    vrul_.setGeometry(0, d, 20, H - 20 - d);
    sgrip_.setGeometry(W - 20, H - 20, 20, 20);
    const int b = Scaled(100);
    const int m = (d - Scaled(30)) / 2;
    const int bh = d - 2 * m;
    int x = 2;
    for (auto& button : bbar_) {
        button.setGeometry(x, m, b, bh);
        x += b + 3;
    }
    const int zx = static_cast<int>(3.3f * static_cast<float>(b));
    vscale_.setGeometry(zx, m, 4 * b - zx, bh);
    const int half = bh / 2;
    scale1_.setGeometry(4 * b, m, half, half);
    scale2_.setGeometry(4 * b, m + half, bh - half, bh - half);
    vazo_.setGeometry(W - 130, (d - 34) / 2, 110, 34);
    if (bgi.w != W)
        (void)VM_CHECK_NAMED("DrawBar(dx,bh)", DrawBar(W, d));
}

bool MainWnd::DrawBar(int w, int h)
{
    if (!VM_CHECK_NAMED("bgi.Create(dx,bh,RGB_MAKE(239,241,241))", bgi.Create(w, h, 0xFFEFF1F1u)))
        return false;
    bgi.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0xFFFFFFFFu, kPi / 2, -0.1f);
    bgi.GradientRect(0, 0, w, h, 0xFF86B4CAu, 0x00FFFFFFu, -kPi / 2, 0.0f);
    bgi.GradientVLine(w - 151, 0, h, 0x00FFFFFFu, 0xFFFFFFFFu, 1.0f);
    bgi.GradientVLine(w - 150, 0, h, 0x005F9AB7u, 0xC85F9AB7u, 2.0f);
    bgi.GradientVLine(w - 149, 0, h, 0x00FFFFFFu, 0xFFFFFFFFu, 1.0f);
    update(0, 0, w, h);
    vazo_.update();
    return true;
}

void MainWnd::OnPaint(QPainter& painter)
{
    // Only the bar is the frame's own; the children cover the rest.
    if (bgi.w != width())
        (void)DrawBar(width(), Scaled(40));
    ToDevice(painter, bgi, 0, 0);
}

void MainWnd::ScaleClick(int percent)
{
    if (percent == nscale_)
        return;
    nscale_ = percent;
    vscale_.label = Percent(percent);
    vscale_.update();
    scene_.zoom = static_cast<float>(percent) / 100.0f;
    scene_.Invalidate();
    scene_.valid = 0;
    hscr_.update();
    vscr_.update();
    view_.update();
}

void MainWnd::ScaleMenu()
{
    if (mscale_)
        mscale_->Close();
    mscale_ = std::make_unique<SMenu>();
    for (int n = 0; n < static_cast<int>(std::size(kZoomLevels)); ++n)
        mscale_->AddText(n, Percent(kZoomLevels[n]), kZoomLevels[n] == nscale_ ? "160.png" : std::string());
    (void)VM_CHECK_NAMED("mscale->Create(this,&vscale,0)", mscale_->Create(this, &vscale_, false));
}

intptr_t MainWnd::OnMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case WM_BTN_CLICK:
        if (wParam == IDC_SCALEBTN0)
            ScaleMenu();
        else if (wParam == IDC_SCALEBTN1 || wParam == IDC_SCALEBTN2)
            ScaleClick(ZoomStep(nscale_, static_cast<int>(wParam) - IDC_SCALEBTN1));
        break;
    case WM_BTN_DRAG:
        // The grip drags the bottom-right corner to the cursor.
        if (wParam == IDC_SIZE_GRIP && lParam != 0) {
            const QPoint at = mapFromGlobal(QCursor::pos());
            if (at.x() > 0 && at.y() > 0)
                resize(at.x(), at.y());
        }
        break;
    case WM_MENU_ITEM:
        if (mscale_ && reinterpret_cast<SMenu*>(lParam) == mscale_.get() && wParam >= 0 &&
            wParam < static_cast<intptr_t>(std::size(kZoomLevels)))
            ScaleClick(kZoomLevels[wParam]);
        break;
    case WM_REFRESH:
        scene_.valid = 0;
        view_.update();
        if (wParam == 1)
            SetTitle();
        break;
    case WM_SELECTION_CHANGED:
        view_.update();
        break;
    default:
        break;
    }
    return 0;
}

void MainWnd::closeEvent(QCloseEvent* e) { e->accept(); }

}  // namespace ui
