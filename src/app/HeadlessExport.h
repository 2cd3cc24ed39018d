// Headless export: opens a project and writes it as PNG, JPEG, WebP, SVG, PDF
// or EPS without a display. Messages and checked-step reports become single
// lines on stderr.
#pragma once

#include <string>

struct CommandLine;

// The folder of the running program (".", when the system does not say).
std::string ExecutableFolder();

// The folder that holds data/ and fonts/: the executable's own folder in a
// build tree, else ../share/velmora beside it (installed tree).
std::string FindDataFolder();

// Runs the export the command line asks for; the process's exit code.
int RunHeadlessExport(const CommandLine& cmd);
