// The command line of `velmora`:
//   velmora [PROJECT]                       the editor window
//   velmora PROJECT -o OUT [options]        headless export, the kind by OUT's extension
#pragma once

#include <cstdint>
#include <string>

struct CommandLine {
    enum class Background { Project, Transparent, Color };

    std::string project;
    std::string output;  // set by -o / --export-filename: an export is asked for
    float scale = 1;
    int dpi = 0;  // 0: the project's own resolution
    Background background = Background::Project;
    uint32_t backgroundColor = 0;  // 0x00RRGGBB for Background::Color
    int jpegQuality = 0;           // 0: the settings' value
    bool jpegProgressive = false;
    bool help = false;
    bool version = false;
};

// Options take their value as --name=VALUE or as the next argument. False with
// a one-line `error` for an unknown option, a missing or bad value, a second
// project path, or an output that is the project file itself.
[[nodiscard]] bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The text --help prints.
const char* UsageText();
