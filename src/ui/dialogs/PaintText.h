// Text on a control's off-screen image: the platform's painter drawing on
// the image's own pixels (premultiplied ARGB32 has the same layout), so a
// control still paints into one image copied in one blit.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <string>

#include "imaging/SImage.h"

namespace ui {

inline QImage ImageView(SImage& si)
{
    return QImage(reinterpret_cast<uchar*>(si.buf), si.w, si.h, si.w * 4, QImage::Format_ARGB32_Premultiplied);
}

inline void PaintText(SImage& si, const QRect& r, int flags, const std::string& text, const QColor& ink,
                      const QFont& font)
{
    if (!si.IsValid())
        return;
    QImage view = ImageView(si);
    QPainter p(&view);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(r, flags, QString::fromStdString(text));
}

}  // namespace ui
