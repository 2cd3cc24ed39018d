// ResManager: the interface images (menu and button icons, the logo mark, the
// zoom menu's check mark), one packed file data/ires.dat read once at startup
// and decoded by name on request.
//
// Content after unpacking (magic 36202): int32 index length L, int32 data
// length D, int32 count N, then L bytes of index (N entries: a zero-terminated
// name, int32 offset, int32 size), then the D bytes of PNG files.
// Nothing here uses Qt, so the fuzz target builds the reader alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SImage;

inline constexpr const char* kProductSite = "https://velmora.org";

class ResManager {
public:
    struct Entry {
        std::string name;  // compared exactly: case matters
        int32_t offset = 0;
        int32_t size = 0;
    };

    // Reads exePath + "/data/ires.dat". A missing, empty or damaged file
    // shows the invalid-data message and ends the process through the exit
    // hook; false only when that hook returns.
    [[nodiscard]] bool Load(const std::string& exePath);
    // The reader behind Load, over the file's bytes; no message. Refuses
    // anything that does not fit: names running past the index, entries
    // outside the data area, counts the index cannot hold.
    [[nodiscard]] bool LoadFromMemory(const uint8_t* bytes, size_t size);
    bool IsLoaded() const { return loaded_; }

    // Decodes the first entry of that name; an unknown name (or an entry of
    // size 0) is reported as "dsz>0" and answers false with `img` untouched.
    [[nodiscard]] bool GetImage(const std::string& name, SImage& img) const;
    const std::vector<Entry>& Entries() const { return fdesc_; }

    // The builder's side: the packed file for (name, PNG bytes) pairs in order.
    [[nodiscard]] static std::vector<uint8_t> Pack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

    // Test seam: what ends the process after the invalid-data message. An empty
    // function restores std::exit. Returns the previous one.
    static std::function<void(int)> SetExitHook(std::function<void(int)> hook);

    static std::string InvalidDataMessage();

private:
    std::vector<uint8_t> rdata_;
    std::vector<Entry> fdesc_;
    bool loaded_ = false;
};

// The application's store.
ResManager& AppResources();
