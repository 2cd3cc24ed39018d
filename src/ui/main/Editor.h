// The editor window's entry point: startup in the fixed order (settings,
// random seed, system information, the program's folder, default font
// entries, interface images, the main window, fonts and shapes, the style
// library, the window maximised, the command-line project), then the event
// loop, then the exit steps.
#pragma once

#include <string>

namespace ui {

struct SystemInfo {
    int width = 0;
    int height = 0;
    int dpi = 96;
    int diagonal = 0;  // whole inches
    int osCode = 0;
};

// OS code in the system information text: ours for Linux (the Windows codes
// are 10, 81, 8 and 7).
inline constexpr int kLinuxOsCode = 100;

// "w%dh%ds%dd%dos%d".
std::string SystemInfoText(const SystemInfo& info);
// 1.0, or dpi / 100 above 100 DPI.
float InterfaceScale(int dpi);
// Diagonal in inches from the physical size in millimetres, half away from zero.
int DiagonalInches(double widthMm, double heightMm);
// The folder holding data/: the executable's folder when it has data/ (build
// tree), else ../share/velmora beside it (installed tree). `exePath` may name
// the executable or its folder.
std::string DataFolder(const std::string& exePath);

}  // namespace ui

int RunEditor(int argc, char** argv, const std::string& exePath);
