// PagePrevCtrl: the live page preview of the print dialog: the page with a
// shadow, scaled into the control, and the image's place on it hatched.
#pragma once

#include <QWidget>

namespace ui {

class PagePrevCtrl : public QWidget {
    Q_OBJECT
public:
    explicit PagePrevCtrl(QWidget* parent = nullptr);

    // Sizes and places in printer pixels.
    void SetPage(float width, float height);
    void SetImage(float left, float top, float width, float height);
    QSize sizeHint() const override { return {220, 220}; }

    // The picture the control shows at its current size.
    QImage Draw() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    float pageW_ = 1;
    float pageH_ = 1;
    float left_ = 0;
    float top_ = 0;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace ui
