// The private clipboard block: the scene holder archive of the copied objects
// in the packed container (magic 36202, zlib level 9, scrambled with the
// clipboard's key-stream step). The platform clipboard carries these bytes
// under its private type; this unit only builds and reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NdSceneHolder;

inline constexpr const char* kClipboardMimeType = "application/x-velmora-vmr-clp";
inline constexpr const char* kSceneCopyErrorText = "Scene copy error";
inline constexpr const char* kInvalidClipboardText = "Invalid clipboard data";

// The block of `holder`'s archive; empty after showing "Scene copy error" when
// it cannot be built.
[[nodiscard]] std::vector<uint8_t> EncodeClipboardBlock(NdSceneHolder& holder);

// Reads a block into `holder`, which must be empty. A block that is not a
// valid packed block, or whose archive fails to read, shows "Invalid
// clipboard data" and leaves the holder empty (nothing is pasted).
[[nodiscard]] bool DecodeClipboardBlock(const uint8_t* data, size_t size, NdSceneHolder& holder);
