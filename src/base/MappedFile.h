// A whole file mapped read-only into memory: its bytes come straight from the
// page cache, with no copy and no buffer to fill first. For data the program
// ships or reads briefly; a file that could shrink while mapped is read with
// ReadWholeFile instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MappedFile {
public:
    // `populate`: map every page at once (one system call instead of a fault
    // per page), for files that are read through completely.
    explicit MappedFile(const std::string& path, bool populate = false);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Null when the file could not be mapped (missing, not a regular file, empty).
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
