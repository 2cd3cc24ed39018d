/*
 * Draws a scaled sketch of the printed page with the image placed on it. SetPage and SetImage
 * store sizes in printer pixels and request a repaint. Draw builds the whole picture in an
 * off-screen image at the control's current size, and paintEvent copies that image to the screen.
 */
#include "ui/dialogs/PagePrevCtrl.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace ui {

PagePrevCtrl::PagePrevCtrl(QWidget* parent) : QWidget(parent) { setMinimumSize(160, 160); }

void PagePrevCtrl::SetPage(float width, float height)
{
    // Clamped to at least 1 so Draw never divides by zero.
    pageW_ = std::max(width, 1.0f);
    pageH_ = std::max(height, 1.0f);
    update();
}

void PagePrevCtrl::SetImage(float left, float top, float width, float height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    update();
}

QImage PagePrevCtrl::Draw() const
{
    // At least 21 so that removing the 10-pixel margins on each side still leaves a non-zero
    // divisor.
    const int cw = std::max(width(), 21);
    const int ch = std::max(height(), 21);
    QImage img(cw, ch, QImage::Format_ARGB32_Premultiplied);
    img.fill(palette().color(QPalette::Button));
    QPainter p(&img);
    // q is printer pixels per control pixel, taking the larger ratio so the whole page fits.
    // Example: a 220×220 control and a 4800×6600 page give q = max(24, 33) = 33, so the page is
    // drawn 145×200 at (37, 10).
    const float q = std::max(pageW_ / static_cast<float>(cw - 20), pageH_ / static_cast<float>(ch - 20));
    const int pw = static_cast<int>(pageW_ / q);
    const int ph = static_cast<int>(pageH_ / q);
    const int px = (cw - pw) / 2;
    const int py = (ch - ph) / 2;
    // The shadow is painted first, offset by (1, 2), and the white page goes over it.
    p.fillRect(px + 1, py + 2, pw, ph, QColor(50, 50, 50));
    p.fillRect(px, py, pw, ph, Qt::white);
    // Inset by 2 pixels and shrunk by 4, but never below 2×2, so a tiny image still shows.
    const int iw = std::max(static_cast<int>(width_ / q) - 4, 2);
    const int ih = std::max(static_cast<int>(height_ / q) - 4, 2);
    const QRect image(px + static_cast<int>(left_ / q) + 2, py + static_cast<int>(top_ / q) + 2, iw, ih);
    // Any part of the image placed off the page is cut at the page's edge.
    p.setClipRect(px, py, pw, ph);
    p.fillRect(image, QColor(230, 230, 230));
    p.fillRect(image, QBrush(QColor(200, 200, 200), Qt::BDiagPattern));
    return img;
}

void PagePrevCtrl::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, Draw());  // one blit
}

}  // namespace ui
