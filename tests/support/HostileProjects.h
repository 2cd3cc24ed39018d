// The project reader's regression inputs (fuzz/regression/ProjectRead) made
// into project files a user could open: each input's first byte says what
// the rest is, as the fuzz target reads it (0 mod 3: an archive to pack, 1: a
// packed file, 2: JSON text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/PackedFile.h"

inline std::vector<std::string> WriteHostileProjects(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    const fs::path inputs = fs::path(VM_SOURCE_DIR) / "fuzz/regression/ProjectRead";
    for (const auto& entry : fs::directory_iterator(inputs)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            continue;
        const std::vector<uint8_t> rest(bytes.begin() + 1, bytes.end());
        const int form = bytes[0] % 3;
        const std::string path =
            folder + "/hostile_" + entry.path().filename().string() + (form == 2 ? ".json" : ".vm4");
        const std::vector<uint8_t> file =
            form == 0 ? PackContainer(kMagicProject, rest.data(), rest.size(), kStepProject) : rest;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        paths.push_back(path);
    }
    return paths;
}
