// The user-message hook: fixed English texts for user-level failures
// ("File could not be opened: " + path and the like). The application shows a
// message box; headless runs and tests print or capture the line.
#pragma once

#include <functional>
#include <string>

using MessageHook = std::function<void(const std::string& text)>;

// Installs the hook; an empty hook restores the default (a line on stderr).
// Returns the previous hook.
MessageHook SetMessageHook(MessageHook hook);

void ShowMessage(const std::string& text);
