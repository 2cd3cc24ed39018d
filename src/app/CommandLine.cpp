// Parsing of the command line.
#include "app/CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// Accepts only a base-10 whole number inside [low, high], written to `out` only on success; for
// example "9" with 0..9 gives 9, while "10", "7x" and "" all fail with `out` unchanged.
bool ParseInt(const std::string& text, int low, int high, int& out)
{
    // strtol reads "" as 0 with `end` already at the terminator, so without this an empty value
    // would pass as zero.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno only on overflow, so a stale value left by an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Forms strtod knows, such as "2.5" or "1e1", are accepted; `out` changes only when the value is
// in range.
bool ParseScale(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // "nan" parses and fails both range comparisons, so the isfinite test is what rejects it.
    const double v = std::strtod(text.c_str(), &end);
    // Above 100 every export is beyond the raster limits and huge as a vector
    // page; below 1/100 nothing is left to see.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.01 || v > 100)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Either the exact, case-sensitive word "transparent" or '#' and six hex digits in either case;
// `out` is left untouched on any failure.
bool ParseBackground(const std::string& text, CommandLine& out)
{
    if (text == "transparent") {
        out.background = CommandLine::Background::Transparent;
        return true;
    }
    if (text.size() != 7 || text[0] != '#')
        return false;
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Each digit adds four bits, so "#1A2b3C" builds 0x1, 0x1A and so on up to 0x1A2B3C.
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    out.background = CommandLine::Background::Color;
    out.backgroundColor = rgb;
    return true;
}

// The same file by device and inode, so that links and other spellings of a
// path count; false when either does not exist yet.
bool SameFile(const std::string& a, const std::string& b)
{
    // Zero-initialised so that neither struct holds indeterminate bytes when stat fails.
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

const char* UsageText()
{
    return "Usage: velmora [PROJECT]\n"
           "       velmora PROJECT -o OUT [OPTIONS]\n"
           "\n"
           "Without -o, opens PROJECT (.vm4, .vm8 or .json) in the editor window.\n"
           "With -o, exports PROJECT without a display; OUT's extension chooses the\n"
           "format: .png, .jpg/.jpeg, .webp, .svg, .pdf or .eps.\n"
           "\n"
           "Options:\n"
           "  -o, --export-filename=OUT      the file to write\n"
           "      --export-pack=DIR          write the brand pack into DIR: favicon.ico,\n"
           "                                 square PNG icons from 16 to 1024 pixels, SVG,\n"
           "                                 WebP and PNG with a <picture> snippet, one-colour\n"
           "                                 variants and a README\n"
           "      --export-preview=FILE.png  the logo at 16 to 128 pixels on light and dark\n"
           "      --export-scale=K           scale of raster and vector output (default 1)\n"
           "      --export-dpi=N             resolution stored in PNG and JPEG files\n"
           "                                 (default: the project's)\n"
           "      --export-background=VALUE  'transparent' or a colour '#RRGGBB'\n"
           "                                 (default: the project's background)\n"
           "      --jpeg-quality=N           JPEG quality 1..100 (default: the settings')\n"
           "      --jpeg-progressive         write a progressive JPEG\n"
           "      --png-compression=N        PNG deflate level 0..9: 1 is fastest (drafts,\n"
           "                                 huge exports), 9 smallest (default 6)\n"
           "  -h, --help                     show this text and exit\n"
           "  -V, --version                  show the version and exit\n"
           "\n"
           "Exit status: 0 when the file was written, 1 when the export failed,\n"
           "2 for a bad command line.\n";
}

// `out` is reset first, so nothing from an earlier parse survives. A repeated option overwrites
// its earlier value: with two -o, the last one wins. -h and -V do not stop the parse, so a later
// bad option still fails it.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error)
{
    out = CommandLine{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Plain words, "-" and everything after "--" count as the project path. The empty test
        // also keeps arg[0] from reading an empty string.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!out.project.empty()) {
                error = "more than one project given: '" + arg + "'";
                return false;
            }
            out.project = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            continue;
        }
        if (arg == "-V" || arg == "--version") {
            out.version = true;
            continue;
        }
        if (arg == "--jpeg-progressive") {
            out.jpegProgressive = true;
            continue;
        }

        // Options with a value: --name=VALUE, --name VALUE, -o VALUE.
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // Only a name that starts with "--" is split at '='. So "-o=x" stays whole, is not found
        // in kValued and fails as unknown, and so does "--help=x".
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        static constexpr std::string_view kValued[] = {"-o", "--export-filename", "--export-scale",
                                                       "--export-dpi", "--export-background", "--jpeg-quality",
                                                       "--png-compression",
                                                       "--export-pack", "--export-preview"};
        bool known = false;
        // Known value-taking names; a flag such as --jpeg-progressive was already handled above
        // and never gets here.
        for (std::string_view k : kValued)
            known = known || name == k;
        if (!known) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!hasValue) {
            // The next argument is taken as the value even when it starts with '-': "-o -x" writes
            // to "-x".
            if (i + 1 >= argc) {
                error = "option '" + name + "' needs a value";
                return false;
            }
            value = argv[++i];
        }

        if (name == "-o" || name == "--export-filename") {
            // "--export-filename=" gives an empty value, which is rejected here rather than left
            // to mean no export.
            if (value.empty()) {
                error = "option '" + name + "' needs a file name";
                return false;
            }
            out.output = value;
        } else if (name == "--export-pack" || name == "--export-preview") {
            if (value.empty()) {
                error = "option '" + name + "' needs a " + (name == "--export-pack" ? "folder" : "file name");
                return false;
            }
            (name == "--export-pack" ? out.packFolder : out.previewPath) = value;
        } else if (name == "--export-scale") {
            if (!ParseScale(value, out.scale)) {
                error = "bad export scale '" + value + "' (a number from 0.01 to 100)";
                return false;
            }
        } else if (name == "--export-dpi") {
            // JFIF stores the density in 16 bits.
            if (!ParseInt(value, 1, 65535, out.dpi)) {
                error = "bad export resolution '" + value + "' (a whole number from 1 to 65535)";
                return false;
            }
        } else if (name == "--export-background") {
            if (!ParseBackground(value, out)) {
                error = "bad export background '" + value + "' ('transparent' or '#RRGGBB')";
                return false;
            }
        } else if (name == "--png-compression") {
            if (!ParseInt(value, 0, 9, out.pngLevel)) {
                error = "bad PNG compression '" + value + "' (a whole number from 0 to 9)";
                return false;
            }
        } else if (name == "--jpeg-quality") {
            if (!ParseInt(value, 1, 100, out.jpegQuality)) {
                error = "bad JPEG quality '" + value + "' (a whole number from 1 to 100)";
                return false;
            }
        }
    }
    // Writing the export would destroy the project it is made from.
    if (!out.project.empty() && !out.output.empty() && SameFile(out.project, out.output)) {
        error = "the output file '" + out.output + "' is the project file itself";
        return false;
    }
    return true;
}
