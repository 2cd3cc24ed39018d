// Saving that never destroys the previous good file: the bytes go into a
// temporary file in the target's folder (so the rename cannot cross file
// systems), are flushed to the disk, and only then is the temporary renamed
// over the target. Any failure removes the temporary and leaves the old file.
//
// A symbolic link as target is followed: the file it points to is replaced and
// the link stays. The new file gets the old file's permissions, or the usual
// 0666 less the umask when there was none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteBlock.h"

[[nodiscard]] bool WriteFileAtomically(const std::string& path, const void* data, size_t size);
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view text);

// Streaming form for writers that produce their output piecewise (raster
// export writes rows). Without a successful Commit the target is untouched.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { Abort(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary beside `path`; null when it cannot. The stream
    // belongs to this object: write to it, never close it.
    [[nodiscard]] FILE* Open(const std::string& path);
    FILE* File() const { return file_; }

    // Flushes, syncs and renames over the target. False when any of it fails;
    // the temporary is gone either way.
    [[nodiscard]] bool Commit();
    // Drops the temporary (also done by the destructor).
    void Abort();

private:
    FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
};

// Reads a whole file; false when it cannot be opened or read, or is larger
// than `maxSize` (readers pass their own cap so a huge file is not loaded).
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                                 size_t maxSize = size_t(1) << 31);
// The same into storage that is not cleared first (big data files: the read
// writes every byte anyway).
[[nodiscard]] bool ReadWholeFile(const std::string& path, ByteBlock& bytes, size_t maxSize = size_t(1) << 31);
