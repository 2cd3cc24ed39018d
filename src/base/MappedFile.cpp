/*
 * Maps a whole regular file read-only and private, closing the descriptor right away since the
 * mapping outlives it; on any failure data_ stays null and size_ zero, and the destructor unmaps
 * only what was mapped.
 */
#include "base/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::string& path, bool populate)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // A size of zero is refused here because mmap of zero bytes fails.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<const uint8_t*>(p);
            size_ = size;
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    if (data_)
        munmap(const_cast<uint8_t*>(data_), size_);
}
