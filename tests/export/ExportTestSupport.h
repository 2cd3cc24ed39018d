// Helpers of the export tests: shapes placed in canvas pixels, a collector of
// messages and reports, external tools, and picture comparison that writes
// both pictures and their difference next to the test program on failure.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/SImage.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"
#include "support/Reports.h"
#include "support/Shapes.h"

namespace export_test {

using ::CirclePath;
using ::CircleShape;
using ::Elements;
using ::PathShape;
using ::RectPath;
using ::RectShape;

// The folder beside the test program where outputs (and failure pictures) go.
inline std::string OutputFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("./x");
    std::string folder = exe.substr(0, exe.find_last_of('/')) + "/test_export_out";
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("./x");
    return exe.substr(0, exe.find_last_of('/'));
}

inline bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status.
inline int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Messages and reports go into lists.
using Collector = Captured;

// Mean absolute difference per channel of two opaque pictures of one size
// (the larger of the three channel means); writes a, b and their amplified
// difference as PNG under `name` when it exceeds `limit`.
double CompareAndKeep(const SImage& a, const SImage& b, const std::string& name, double limit);

}  // namespace export_test
