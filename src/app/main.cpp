// velmora: the editor, and headless export from the command line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/EditorModule.h"
#include "app/HeadlessExport.h"

namespace {

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write like a full disk (EFBIG), which
    // every save and export reports and cleans up, instead of ending the
    // process with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(argc, argv, cmd, error)) {
        std::fprintf(stderr, "velmora: %s (see velmora --help)\n", error.c_str());
        return 2;
    }
    if (cmd.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cmd.version) {
        std::printf("velmora 0.1.0\n");
        return 0;
    }
    if (cmd.Headless())
        return RunHeadlessExport(cmd);

    if (!HasDisplay()) {
        std::fprintf(stderr, "velmora: no display to open the editor window on (to export without one: "
                             "velmora PROJECT -o OUT)\n");
        return 1;
    }
    // argv[0] need not name a path (a run through PATH); the kernel knows.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const int result = RunEditorModule(argc, argv, ec ? std::string(argv[0]) : exe.string(), error);
    if (result < 0) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    return result;
}
