// FontProgress: the small window that names each system font as it is
// accepted while the font installation dialog looks through them.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace ui {

class FontProgress : public QDialog {
    Q_OBJECT
public:
    explicit FontProgress(QWidget* parent = nullptr);
    // Shows the name and repaints at once.
    void SetName(const std::string& name);
    QString Text() const;

private:
    QLabel* name_;
};

}  // namespace ui
