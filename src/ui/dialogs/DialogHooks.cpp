/*
 * Routes the dialogs' questions and save-file prompts either to an installed hook or to Qt's
 * standard message box and file dialog. Each hook lives in a function-local static, so one
 * instance exists from first use and every caller shares it. SetQuestionHook and SetSaveFileHook
 * swap the stored hook and hand back the one before it, so a caller can put it back afterwards.
 * AskQuestion and AskSaveFile test the hook on every call, so an installed hook takes effect at
 * once.
 */
#include "ui/dialogs/DialogHooks.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace ui {
namespace {

// Built on first call, so no order of static initialisation between files can reach it
// unconstructed.
QuestionHook& Question()
{
    static QuestionHook hook;
    return hook;
}

SaveFileHook& SaveFile()
{
    static SaveFileHook hook;
    return hook;
}

}  // namespace

QuestionHook SetQuestionHook(QuestionHook hook)
{
    // The move leaves the stored hook valid but unspecified; the next line overwrites it at once.
    QuestionHook previous = std::move(Question());
    Question() = std::move(hook);
    return previous;
}

SaveFileHook SetSaveFileHook(SaveFileHook hook)
{
    SaveFileHook previous = std::move(SaveFile());
    SaveFile() = std::move(hook);
    return previous;
}

bool AskQuestion(QWidget* parent, const std::string& text, QuestionKind kind)
{
    if (Question())
        return Question()(text, kind);
    // YesNo gets Yes and No buttons; every other kind gets OK and Cancel.
    const auto buttons = kind == QuestionKind::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                     : QMessageBox::Ok | QMessageBox::Cancel;
    const auto answer = QMessageBox::question(parent, QStringLiteral("Velmora"), QString::fromStdString(text), buttons);
    // No, Cancel or any other result counts as false.
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

std::string AskSaveFile(QWidget* parent, const std::string& title, const std::string& extension)
{
    if (SaveFile())
        return SaveFile()(title, extension);
    const QString ext = QString::fromStdString(extension);
    QFileDialog dialog(parent, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With extension "png" the filter reads "png files (*.png)".
    dialog.setNameFilter(ext + QStringLiteral(" files (*.") + ext + QStringLiteral(")"));
    dialog.setDefaultSuffix(ext);
    // A rejected dialog, or an accepted one with nothing selected, gives the empty string that
    // callers read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace ui
