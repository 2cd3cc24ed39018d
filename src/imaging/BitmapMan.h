// The imported-bitmap store: every picture the user imports or pastes lives
// here once, under a text id, as a chain of mip levels; picture objects hold
// only the id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/SImage.h"

class Archive;

struct BitmapEntry {
    static constexpr int kMaxLevels = 16;

    // img[0] is the picture padded to a multiple of 2^d, img[m+1] is img[m]
    // at half width and height.
    SImage img[kMaxLevels];
    std::string id;
    int32_t imgs = 0;  // levels in use, d + 1

    // Builds the levels from `img0`; 0 on a failed step (already reported).
    [[nodiscard]] int CreateMips(const SImage& img0);
    // Bytes of all levels.
    size_t ByteSize() const;
};

class BitmapMan {
public:
    // The level to draw for a wanted scale, or null when no entry has the id.
    // With a scale, sets it to the chosen level's scale (1, 1/2, 1/4, ...).
    SImage* GetBitmap(const std::string& id, float* scale);
    // Stores a pasted picture under a fresh "R<random>T<milliseconds>" id.
    std::string AddImage(const SImage& img0);
    // Stores the picture of a file under "path,created,modified,size" and
    // returns the id; the same unchanged file gives the same entry. Empty when
    // the file cannot be read (the message has been shown).
    std::string AddFile(const std::string& path);

    // Writes the entries with these ids (level 0 only), in the ids' order.
    void SaveUsed(Archive& ar, const std::vector<std::string>& ids) const;
    // Reads entries written by SaveUsed; entries whose id is already stored
    // are discarded. 1 on success, 0 on a newer version or bad data.
    [[nodiscard]] int LoadAll(Archive& ar);

    // Drops the entries used neither by the undo history nor live; returns
    // the bytes of the entries kept only for the undo history.
    size_t FreeBitmaps(const std::vector<std::string>& undoIds, const std::vector<std::string>& liveIds);

    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    const BitmapEntry* Entry(size_t index) const { return entries_[index].get(); }

private:
    BitmapEntry* Find(const std::string& id) const;
    // Reads one entry record; false on bad data or a newer version.
    bool ReadEntry(Archive& ar);

    std::vector<std::unique_ptr<BitmapEntry>> entries_;
};
