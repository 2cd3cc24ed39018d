// Gradient presets: the named gradients of the gradient editor, kept in
// data/gset.dat (a packed block with its own magic and key-stream step).
//
// Archive inside: int32 0x34915099, int32 version 1, int32 count, then per
// preset the gradient's archive form and its name as an archive string.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Gradient.h"

struct GradientPreset {
    Gradient gd;
    std::string name;
};

class GradientPresets {
public:
    static constexpr int32_t kVersion = 1;

    std::vector<std::unique_ptr<GradientPreset>> presets;

    // Replaces the list with the file's presets, each with its smooth flag
    // cleared. On failure shows "File could not be opened: " + path, leaves
    // the list as it was and returns false.
    [[nodiscard]] bool Load(const std::string& path);
    // Writes the list (atomically); on failure shows "Gradient presets file
    // could not be saved: " + path and returns false.
    [[nodiscard]] bool Save(const std::string& path) const;

    // The same over bytes, without messages (the data builder and the fuzzer).
    [[nodiscard]] bool ReadFromMemory(const uint8_t* bytes, size_t size);
    [[nodiscard]] std::vector<uint8_t> Pack() const;

    // The file beside the executable: exe_path + "/data/gset.dat".
    static std::string DefaultPath();
};
