/*
 * Writes files through a hidden temporary beside the resolved target and a rename, and reads whole
 * files under a size cap. AtomicFile::Open resolves a symbolic link, creates the temporary with
 * mkostemp and gives it the target's permissions. Commit flushes, fsyncs, closes and renames, then
 * syncs the folder, and Abort or the destructor removes an uncommitted temporary. The
 * WriteFileAtomically overloads wrap that sequence for one buffer. Both ReadWholeFile forms share
 * ReadFileInto and differ only in how the storage is allocated.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

namespace {

// The umask without changing it (umask() can only be read by setting it,
// which would race with other threads creating files).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matches the line starting with "Umask:" and parses the rest as octal; strtoul skips the
        // whitespace before the digits. Without that line, 022 is assumed.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// Where the bytes really go: the end of a chain of symbolic links.
std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    // Only a path that is itself a link is resolved; when realpath fails, the path is used as
    // given.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder)
{
    // Makes the rename itself durable; a failure here loses nothing that the
    // old file had, so it is not reported.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

FILE* AtomicFile::Open(const std::string& path)
{
    // Calling Open twice first drops the previous stream and temporary.
    Abort();
    target_ = ResolveTarget(path);
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Example: "/tmp/a.png" gives "/tmp/.a.png.tmp-XXXXXX". mkostemp replaces the six X's in
    // place, which is why pattern is passed as writable data and is later kept as temporary_.
    std::string pattern = folder + "." + name + ".tmp-XXXXXX";

    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat old;
    // An existing target's permission bits are carried over, including the setuid, setgid and
    // sticky bits.
    const mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    // Should this fail, mkostemp's 0600 is a safe permission to keep.
    (void)fchmod(fd, mode);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return nullptr;
    }
    temporary_ = std::move(pattern);
    return file_;
}

bool AtomicFile::Commit()
{
    if (!file_)
        return false;
    // Each step runs only when the earlier ones succeeded, except fclose. fclose always runs, so
    // the stream is not leaked, and its result joins ok.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ok && ::fsync(fileno(file_)) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary_.c_str());
    } else {
        SyncFolder(FolderOf(target_));
    }
    temporary_.clear();
    return ok;
}

void AtomicFile::Abort()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    AtomicFile file;
    FILE* f = file.Open(path);
    if (!f)
        return false;
    // On a short write, the AtomicFile destructor removes the temporary and the target is left as
    // it was.
    if (size && std::fwrite(data, 1, size, f) != size)
        return false;
    return file.Commit();
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

bool WriteFileAtomically(const std::string& path, std::string_view text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

namespace {

// Reads the file at `path` into the storage `allocate` gives for its size;
// the number of bytes read, or -1.
template <typename Allocate>
long long ReadFileInto(const std::string& path, size_t maxSize, Allocate allocate)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long result = -1;
    struct stat st;
    // Only regular files are read, and the size cap is checked before any storage is allocated.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxSize) {
        try {
            const size_t size = static_cast<size_t>(st.st_size);
            uint8_t* bytes = allocate(size);
            size_t done = 0;
            result = 0;
            while (done < size) {
                const ssize_t n = ::read(fd, bytes + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                // A read returning 0 is an early end of file, and the bytes read so far become the
                // result. A failed read makes the whole result -1.
                if (n <= 0) {
                    // The file shrank while being read: keep what was there.
                    if (n < 0)
                        result = -1;
                    break;
                }
                done += static_cast<size_t>(n);
            }
            if (result == 0)
                result = static_cast<long long>(done);
        } catch (const std::bad_alloc&) {
            result = -1;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxSize)
{
    bytes.clear();
    const long long n = ReadFileInto(path, maxSize, [&](size_t size) {
        bytes.resize(size);
        return bytes.data();
    });
    if (n < 0) {
        bytes.clear();
        return false;
    }
    // Shrinks the vector when the file came out shorter than fstat reported.
    bytes.resize(static_cast<size_t>(n));
    return true;
}

bool ReadWholeFile(const std::string& path, ByteBlock& bytes, size_t maxSize)
{
    bytes = {};
    const long long n = ReadFileInto(path, maxSize, [&](size_t size) {
        bytes.Allocate(size);
        return bytes.data();
    });
    if (n < 0) {
        bytes = {};
        return false;
    }
    // ByteBlock::Allocate leaves size at 0, so the byte count is set here.
    bytes.size = static_cast<size_t>(n);
    return true;
}
