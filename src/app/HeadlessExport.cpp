// Headless export from the command line.
#include "app/HeadlessExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits.h>

#include "app/CommandLine.h"
#include "app/EditorModule.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/Settings.h"
#include "effects/FiGradient.h"
#include "export/BrandPack.h"
#include "export/ExportVector.h"
#include "export/RasterExport.h"
#include "imaging/ImageWriters.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reports and messages are several lines (CR LF); a command-line tool says
// each in one.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ')
                line += "; ";
            continue;
        }
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ';'))
        line.pop_back();
    return line;
}

void PrintError(const std::string& text) { std::fprintf(stderr, "velmora: %s\n", OneLine(text).c_str()); }

bool HasText(const NdObj& obj)
{
    if (obj.type == ND_TEXT)
        return true;
    if (const auto* g = dynamic_cast<const NdGroup*>(&obj))
        for (const auto& child : g->objs)
            if (HasText(*child))
                return true;
    return false;
}

bool IsVectorPath(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "svg" || ext == "pdf" || ext == "eps";
}

// A percentage meter on a terminal, shown once an export has taken more than
// half a second (short exports stay quiet).
class ProgressMeter {
public:
    explicit ProgressMeter(std::string output)
        : output_(std::move(output)), enabled_(isatty(STDERR_FILENO) != 0), start_(Clock::now())
    {
    }
    ~ProgressMeter()
    {
        if (shown_)
            std::fputc('\n', stderr);
    }
    void Update(int done, int total)
    {
        if (!enabled_ || total <= 0)
            return;
        if (!shown_ && Clock::now() - start_ < std::chrono::milliseconds(500))
            return;
        shown_ = true;
        // One line, redrawn in place: a bar of the strips done and the percentage.
        constexpr int kBarWidth = 30;
        const int filled = kBarWidth * done / total;
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(kBarWidth - filled), '.');
        std::fprintf(stderr, "\rvelmora: exporting %s [%s] %3d%%", output_.c_str(), bar.c_str(), 100 * done / total);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::string output_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_;
};

// The editor's font registrations ("wFonts" and its "wFont%d" sections), copied
// into the run's own settings so that texts in a font the user added come out
// in that font. Only these are taken: the rest of the run's settings come from
// the command line, and nothing is written back.
void CopyFontRegistrations(const Settings& from, Settings& to)
{
    const int num = std::clamp(from.GetInt("wFonts", "num", 0), 0, 65536);
    to.SetInt("wFonts", "num", num);
    for (int i = 0; i < num; ++i) {
        const std::string section = "wFont" + std::to_string(i);
        to.SetString(section, "font", from.GetString(section, "font", ""));
        to.SetInt(section, "style", from.GetInt(section, "style", 0));
        to.SetInt(section, "cs1", from.GetInt(section, "cs1", 1));
        to.SetInt(section, "cs2", from.GetInt(section, "cs2", -1));
    }
}

}  // namespace

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    const std::string exe(buffer, static_cast<size_t>(n));
    const size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string FindDataFolder()
{
    const std::string exeFolder = ExecutableFolder();
    if (IsFolder(exeFolder + "/data"))
        return exeFolder;
    const std::string installed = exeFolder + "/../share/velmora";
    if (IsFolder(installed + "/data"))
        return installed;
    return exeFolder;
}

int RunHeadlessExport(const CommandLine& cmd)
{
    if (cmd.project.empty()) {
        PrintError("no project to export (usage: velmora PROJECT -o OUT)");
        return 2;
    }

    int failures = 0;
    std::vector<std::string> fontMessages;
    bool collectingFontMessages = true;
    (void)SetMessageHook([&](const std::string& text) {
        if (collectingFontMessages) {
            fontMessages.push_back(text);
            return;
        }
        ++failures;
        PrintError(text);
    });
    // Program errors are reported and the export goes on, as in the editor;
    // the exit code still says that something went wrong.
    (void)SetReporterHook([&](const std::string& report) {
        ++failures;
        PrintError(report);
        return ReportChoice::Retry;
    });

    StBase::exe_path = FindDataFolder();
    if (cmd.jpegQuality > 0)
        AppSettings().SetInt("Jpeg", "def_qual", cmd.jpegQuality);
    AppSettings().SetInt("Jpeg", "def_basel", cmd.jpegProgressive ? 0 : 1);
    AppSettings().SetInt("Jpeg", "progressive", cmd.jpegProgressive ? 1 : 0);
    if (cmd.pngLevel >= 0)
        AppSettings().SetInt(kPngSection, kPngLevelKey, cmd.pngLevel);

    int result = 0;
    {
        NdScene scene;
        // Inflating the font library is most of a small export's time, and
        // only texts need it: a first, quiet read of the project tells. A
        // project with text (or one that cannot be read, whose messages the
        // second read shows) is read again once the fonts are there, because
        // texts look their faces up while they load.
        // Outlines need the FreeType library itself, faces or not.
        if (!FtLib::Init()) {
            PrintError("the FreeType library could not be started");
            return 1;
        }
        collectingFontMessages = true;
        const bool readWithoutFonts = scene.OpenProject(cmd.project);
        collectingFontMessages = false;
        fontMessages.clear();
        bool fontsLoaded = true;
        const bool needsFonts = !readWithoutFonts || HasText(scene);
        if (needsFonts) {
            scene.Reset();
            // The editor ends the process when the font library is damaged;
            // here the failure only matters for projects with text (below).
            collectingFontMessages = true;
            std::string error;
            const std::unique_ptr<Settings> editorSettings = EditorSettings(error);
            if (!editorSettings) {
                PrintError(error);
                return 1;
            }
            CopyFontRegistrations(*editorSettings, AppSettings());
            auto previousExit = FtLib::SetExitHook([](int) {});
            fontsLoaded = FtLib::InitFt(StBase::exe_path);
            (void)FtLib::SetExitHook(std::move(previousExit));
            collectingFontMessages = false;
        }

        const int before = failures;
        if (needsFonts && !scene.OpenProject(cmd.project)) {
            if (failures == before)  // the JSON variant fails without a message
                PrintError("File could not be opened: " + cmd.project);
            result = 1;
        } else if (!fontsLoaded && HasText(scene)) {
            for (const std::string& text : fontMessages)
                PrintError(text);
            if (fontMessages.empty())
                PrintError("the font library could not be loaded from " + StBase::exe_path + "/data/stdfs.dat");
            result = 1;
        } else {
            if (cmd.background == CommandLine::Background::Transparent) {
                scene.transparent = 1;
            } else if (cmd.background == CommandLine::Background::Color) {
                scene.transparent = 0;
                const uint32_t c = cmd.backgroundColor;
                scene.bgColor = RgbToHsl((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            }
            if (cmd.dpi > 0)
                scene.resolution = cmd.dpi;

            if (!cmd.packFolder.empty() && ExportBrandPack(scene, cmd.packFolder) != 0)
                result = 1;
            if (result == 0 && !cmd.previewPath.empty() && ExportPreviewStrip(scene, cmd.previewPath) != 0)
                result = 1;
            if (result != 0 || cmd.output.empty()) {
                // The pack or the preview failed, or no file export was asked for.
            } else if (IsVectorPath(cmd.output)) {
                if (ExportVector(scene, cmd.output, VectorTypeFromPath(cmd.output), cmd.scale) != 0) {
                    PrintError(kCannotSaveText + cmd.output);
                    result = 1;
                }
            } else {
                ProgressMeter meter(cmd.output);
                RasterExportOptions options;
                options.progress = [&meter](int done, int total) { meter.Update(done, total); };
                if (ExportRasterFile(scene, cmd.output, cmd.scale, options) != 0)
                    result = 1;
            }
        }
        scene.Reset();
    }
    FtLib::FreeFt();
    if (result == 0 && failures > 0)
        result = 1;
    (void)SetMessageHook({});
    (void)SetReporterHook({});
    return result;
}
