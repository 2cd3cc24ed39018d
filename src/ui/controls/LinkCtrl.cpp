/*
 * Draws a caption as an optional bold label followed by underlined link text. The split is at the
 * first ": ", and the text is drawn in the palette's link colour. It is a focusable button, with a
 * dotted focus frame and a size hint that fits both parts.
 */
#include "ui/controls/LinkCtrl.h"

#include <QPainter>

namespace ui {

LinkCtrl::LinkCtrl(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QString LinkCtrl::Label() const
{
    const int split = text().indexOf(QStringLiteral(": "));
    // For "Mail: x" the label is "Mail: ", with the separator kept; with no separator the label is
    // empty.
    return split < 0 ? QString() : text().left(split + 2);
}

QString LinkCtrl::LinkText() const
{
    const int split = text().indexOf(QStringLiteral(": "));
    // The link is the text after the separator, or the whole text when there is none.
    return split < 0 ? text() : text().mid(split + 2);
}

QFont LinkCtrl::BoldFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

QFont LinkCtrl::LinkFont() const
{
    QFont f = font();
    f.setUnderline(true);
    return f;
}

QSize LinkCtrl::sizeHint() const
{
    // The width is the bold label plus the underlined link, plus 4 pixels of padding.
    const int w = QFontMetrics(BoldFont()).horizontalAdvance(Label()) +
                  QFontMetrics(LinkFont()).horizontalAdvance(LinkText()) + 4;
    return {w, QFontMetrics(BoldFont()).height() + 4};
}

void LinkCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QString label = Label();
    p.setFont(BoldFont());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    // The link starts where the bold label ends, measured in the same font it was drawn in.
    const int x = QFontMetrics(BoldFont()).horizontalAdvance(label);
    p.setFont(LinkFont());
    p.setPen(palette().color(QPalette::Link));
    p.drawText(rect().adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LinkText());
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // The frame is shrunk by one pixel so its right and bottom edges fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace ui
