// Helpers of the dialog tests: typing into fields by key events, clicking
// buttons, answering questions and save-file dialogs, and settings that live
// only for one test.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "base/Settings.h"
#include "ui/dialogs/DialogHooks.h"

// Replaces the field's text the way typing over a selection does.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &del);
        return;
    }
    QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &e);
}

// A press and release near the left end of the button, vertically centred
// (a check box takes clicks only on its box and text).
inline void Click(QWidget* button)
{
    const QPoint c(std::min(button->rect().center().x(), 6), button->rect().center().y());
    Mouse(*button, QEvent::MouseButtonPress, c.x(), c.y());
    Mouse(*button, QEvent::MouseButtonRelease, c.x(), c.y());
}

inline QPushButton* StandardButton(QWidget& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// Questions answered from a script (true = Yes/OK), each one recorded.
class ScriptedQuestions {
public:
    std::vector<std::string> asked;
    bool answer = true;
    ScriptedQuestions()
    {
        previous_ = ui::SetQuestionHook([this](const std::string& text, ui::QuestionKind) {
            asked.push_back(text);
            return answer;
        });
    }
    ~ScriptedQuestions() { ui::SetQuestionHook(previous_); }

private:
    ui::QuestionHook previous_;
};

// The save-file dialog answers with `path` (empty = Cancel).
class ScriptedSaveFile {
public:
    std::string path;
    std::string askedExtension;
    ScriptedSaveFile()
    {
        previous_ = ui::SetSaveFileHook([this](const std::string&, const std::string& ext) {
            askedExtension = ext;
            return path;
        });
    }
    ~ScriptedSaveFile() { ui::SetSaveFileHook(previous_); }

private:
    ui::SaveFileHook previous_;
};

// Fresh in-memory settings for one test.
class ScratchSettings {
public:
    ScratchSettings() { SetAppSettings(std::make_unique<MemorySettings>()); }
    ~ScratchSettings() { SetAppSettings(std::make_unique<MemorySettings>()); }
};
