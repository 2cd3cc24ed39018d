// The command line of `velmora`:
//   velmora [PROJECT]                       the editor window
//   velmora PROJECT -o OUT [options]        headless export, the kind by OUT's extension
//   velmora PROJECT --export-pack DIR       the brand pack (icons, favicon, SVG, web files)
//   velmora PROJECT --export-preview PNG    the logo at icon sizes on light and dark
#pragma once

#include <cstdint>
#include <string>

struct CommandLine {
    enum class Background { Project, Transparent, Color };

    std::string project;
    std::string output;  // set by -o / --export-filename: an export is asked for
    std::string packFolder;   // --export-pack: the brand pack's folder
    std::string previewPath;  // --export-preview: the small-size preview strip
    float scale = 1;
    int dpi = 0;  // 0: the project's own resolution
    Background background = Background::Project;
    uint32_t backgroundColor = 0;  // 0x00RRGGBB for Background::Color
    int jpegQuality = 0;           // 0: the settings' value
    bool jpegProgressive = false;
    int pngLevel = -1;             // -1: the settings' value (zlib's default)
    bool help = false;
    bool version = false;

    // Any of -o, --export-pack and --export-preview runs without a window.
    bool Headless() const { return !output.empty() || !packFolder.empty() || !previewPath.empty(); }
};

// Options take their value as --name=VALUE or as the next argument. False with
// a one-line `error` for an unknown option, a missing or bad value, a second
// project path, or an output that is the project file itself.
[[nodiscard]] bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The text --help prints.
const char* UsageText();
