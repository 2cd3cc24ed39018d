// PrintingDlg: the small wait window shown while the picture goes to the printer.
#pragma once

#include <QDialog>

namespace ui {

class PrintingDlg : public QDialog {
    Q_OBJECT
public:
    explicit PrintingDlg(QWidget* parent = nullptr);
};

}  // namespace ui
