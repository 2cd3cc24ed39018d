/*
 * Builds a small dialog with a fixed caption and a label for the current font name. SetName
 * replaces the label text and repaints it at once without waiting for the event loop, and Text
 * reads it back.
 */
#include "ui/dialogs/FontProgress.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

FontProgress::FontProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Looking for Fonts"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Reading the installed fonts..."), this));
    name_ = new QLabel(this);
    name_->setMinimumWidth(280);
    layout->addWidget(name_);
}

void FontProgress::SetName(const std::string& name)
{
    name_->setText(QString::fromStdString(name));
    name_->repaint();
}

QString FontProgress::Text() const { return name_->text(); }

}  // namespace ui
