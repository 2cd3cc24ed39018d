// FontPreviewWnd: the sample of the font being previewed (the temporary
// face TMP_FONT), drawn with the program's own text renderer: the test
// string over the top half, the capitals and the small letters with digits
// in the two quarters below.
#pragma once

#include <string>

#include "imaging/SImage.h"
#include "ui/platform/Window.h"

namespace ui {

class FontPreviewWnd : public Window {
    Q_OBJECT
public:
    explicit FontPreviewWnd(QWidget* parent = nullptr);

    void SetText(const std::string& text) { text_ = text; }
    // The picture at the control's size.
    const SImage& Draw();
    void OnPaint(QPainter& painter) override;
    QSize sizeHint() const override { return {420, 200}; }

private:
    std::string text_;
    SImage si;
};

}  // namespace ui
