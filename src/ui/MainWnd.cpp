/*
 * Hosts the canvas view with its two rulers and two scroll bars. It lays them out on every resize
 * and paints only the corner square itself. It reacts to the refresh and selection messages the
 * view posts by invalidating and redrawing. The constructor wires the bars and rulers into the
 * view and makes this window the view's notification target.
 */
#include "ui/MainWnd.h"

#include <QCloseEvent>
#include <QPainter>

#include "scene/NdScene.h"
#include "ui/WindowMessages.h"

namespace ui {

MainWnd::MainWnd(NdScene& scene)
    : scene_(scene), hrul_(0, this), vrul_(1, this), hscr_(0, this), vscr_(1, this), view_(scene, this)
{
    view_.Create(this, QRect(0, 0, 1, 1));
    view_.SetBars(&hscr_, &vscr_, &hrul_, &vrul_);
    view_.SetNotifyTarget(this);
    resize(1024, 700);
    SetTitle();
}

void MainWnd::SetTitle()
{
    const std::string& title = view_.projectTitle;
    // An empty project title shows as "Untitled".
    setWindowTitle(QString::fromStdString((title.empty() ? std::string("Untitled") : title) + " - Velmora"));
}

void MainWnd::OnSize(int w, int h)
{
    const int t = Ruler::kThickness;
    const int s = ViewScroll::kThickness;
    // The vertical ruler takes the corner too: its positions are the canvas's + 20.
    vrul_.setGeometry(0, 0, t, h - s);
    hrul_.setGeometry(t, 0, w - t - s, t);
    // The view is clamped to at least 1x1 pixel, so a very small frame never gives it a zero or
    // negative size.
    view_.setGeometry(t, t, std::max(w - t - s, 1), std::max(h - t - s, 1));
    vscr_.setGeometry(w - s, 0, s, h - s);
    hscr_.setGeometry(0, h - s, w - s, s);
}

void MainWnd::OnPaint(QPainter& painter)
{
    // Only the corner between the two scroll bars is the frame's own.
    painter.fillRect(QRect(width() - ViewScroll::kThickness, height() - ViewScroll::kThickness,
                           ViewScroll::kThickness, ViewScroll::kThickness),
                     QColor(250, 250, 250));
}

intptr_t MainWnd::OnMessage(int msg, intptr_t wParam, intptr_t)
{
    switch (msg) {
    case WM_REFRESH:
        // Clearing valid makes the view rebuild its buffer on the next paint, not just blit the
        // old one.
        scene_.valid = 0;
        view_.update();
        // A wParam of 1 also re-reads the project title into the caption.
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
