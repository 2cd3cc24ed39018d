// What the export, print and font dialogs ask of the user besides their own
// fields: Yes/No and OK/Cancel questions, and the save-file chooser. The
// application shows Qt's standard dialogs; tests install answers of their own.
// Plain messages (errors, information) go through ShowMessage.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace ui {

enum class QuestionKind { YesNo, OkCancel };

// True for Yes or OK.
using QuestionHook = std::function<bool(const std::string& text, QuestionKind kind)>;
// The chosen path, or an empty string when the user cancelled.
using SaveFileHook = std::function<std::string(const std::string& title, const std::string& extension)>;

// Each returns the previous hook; an empty hook restores the standard dialog.
QuestionHook SetQuestionHook(QuestionHook hook);
SaveFileHook SetSaveFileHook(SaveFileHook hook);

bool AskQuestion(QWidget* parent, const std::string& text, QuestionKind kind);
// A save-file dialog for one extension: overwrite prompt, filter
// ext + " files (*." + ext + ")", the extension added when none was typed.
std::string AskSaveFile(QWidget* parent, const std::string& title, const std::string& extension);

}  // namespace ui
