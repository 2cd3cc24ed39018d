#include "ui/platform/Reporter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Messages.h"

namespace ui {

QWidget* MessageParent()
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    // A dialog inherits its parent's disabled state: one shown over the
    // main window while that is disabled (a modal dialog of ours runs)
    // could never be answered.
    return parent && parent->isEnabled() ? parent : nullptr;
}

ReportChoice ShowCriticalError(const std::string& report)
{
    QDialog dialog(MessageParent());
    dialog.setWindowTitle("Critical Error");
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The report's lines end in CR LF; the edit box wants plain breaks.
    QString body = QString::fromStdString(report);
    body.replace("\r\n", "\n");
    text->setPlainText(body);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("Retry", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(480, 380);
    return dialog.exec() == QDialog::Accepted ? ReportChoice::Retry : ReportChoice::Cancel;
}

void InstallApplicationHooks()
{
    // ReportError ends the process with code 0 when the hook answers Cancel.
    SetReporterHook(ShowCriticalError);
    SetMessageHook([](const std::string& text) {
        QMessageBox::information(MessageParent(), "Velmora", QString::fromStdString(text));
    });
}

}  // namespace ui
