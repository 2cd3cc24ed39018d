// The application's forms of the reporter hook and the message hook: the
// critical-error dialog (Retry carries on, Cancel ends the process at once
// with exit code 0) and a message box.
#pragma once

#include <string>

#include "base/Check.h"

namespace ui {

// Shows the dialog and answers the user's choice (does not end the process).
ReportChoice ShowCriticalError(const std::string& report);
void InstallApplicationHooks();

}  // namespace ui
