// The editor module (the windows and Qt), loaded on demand: a command-line
// export that needs neither starts without loading Qt at all.
#pragma once

#include <memory>
#include <string>

class Settings;

// Runs the editor as main would; `error` says why it could not be loaded.
// Returns the exit code, or -1 when the module is missing.
int RunEditorModule(int argc, char** argv, const std::string& exePath, std::string& error);

// The editor's settings, or null (with `error`) when the module is missing.
std::unique_ptr<Settings> EditorSettings(std::string& error);
