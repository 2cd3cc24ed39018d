// LinkCtrl: a push button drawn as a label followed by a link. The caption is
// split after its first ": " into the bold label (": " included) and the
// underlined link text. A click is an ordinary button click to the owner.
#pragma once

#include <QAbstractButton>

namespace ui {

class LinkCtrl : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkCtrl(const QString& caption, QWidget* parent = nullptr);

    QString Label() const;
    QString LinkText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QFont BoldFont() const;
    QFont LinkFont() const;
};

}  // namespace ui
