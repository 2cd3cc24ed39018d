/*
 * A plain application-modal window with one wait message. PrintNow shows it while the scene
 * renders and closes it when printing ends.
 */
#include "ui/dialogs/PrintingDlg.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

PrintingDlg::PrintingDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Printing"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sending the image to the printer, please wait..."), this));
}

}  // namespace ui
