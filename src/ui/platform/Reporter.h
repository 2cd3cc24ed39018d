// The application's forms of the reporter hook and the message hook: the
// critical-error dialog (Retry carries on, Cancel ends the process at once
// with exit code 0) and a message box.
#pragma once

#include <string>

#include "base/Check.h"

class QWidget;

namespace ui {

// The window a message box or report hangs from: the running modal dialog,
// else the active window; none when that is disabled.
QWidget* MessageParent();

// Shows the dialog and answers the user's choice (does not end the process).
ReportChoice ShowCriticalError(const std::string& report);
void InstallApplicationHooks();

}  // namespace ui
