// NdStyleLib: the style library, named styles the user applies with one
// click, kept in data/style.dat. A group whose children are the entries in
// display order; every entry is a shape whose name is the entry's name and
// whose style blocks are the stored style (its outline is kept, unused).
// Entry 0 stands for the category "Last Styles & Solid".
//
// File: the packed block with magic 0xA934B209 and the styles' key-stream
// step. Archive inside: int32 magic, int32 version 1 (0 and 1 read), the
// imported pictures the entries use, the library group's record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "scene/NdGroup.h"

class NdShape;
class SImage;

class NdStyleLib : public NdGroup {
public:
    static constexpr int32_t kFileVersion = 1;
    static constexpr const char* kFirstCategory = "Last Styles & Solid";

    // The process-wide library (StBase::stlib in the interface's words).
    static NdStyleLib stlib;

    using NdGroup::Read;
    using NdGroup::Write;

    // Replaces all entries with the file's and renames entry 0. On failure
    // shows "File could not be opened: " + path and the library is empty.
    [[nodiscard]] bool Load(const std::string& path);
    // Writes all entries (atomically); on failure shows "File could not be
    // saved: " + path.
    [[nodiscard]] bool Save(const std::string& path);

    // The same over bytes, without messages; entries replaced only on success.
    [[nodiscard]] bool ReadFromMemory(const uint8_t* bytes, size_t size);
    [[nodiscard]] std::vector<uint8_t> Pack();

    // A copy of the one selected child of `scene` (a shape, or a text copied
    // as a shape with its outline and styles) appended as entry `name`.
    // False when not exactly one object is selected or it is neither.
    bool AddStyle(const std::string& name, const NdGroup& scene);
    // Index 0 and indices outside the list are ignored.
    void RemoveStyle(int index);
    // Appends every entry's name, in order.
    void Names(std::vector<std::string>& list) const;

    // The preview object of grid cell (column j, row i) of category c on an
    // nc x nr grid; `recent` is the scene's recent-styles group (category 0).
    // Null for a category beyond the list.
    std::unique_ptr<NdShape> MakePreview(int c, int j, int i, int nc, int nr, const NdGroup* recent) const;
    // Renders `itm` scaled by `size` and centred at `pos` in `img`.
    static void DrawItem(SImage& img, IPoint pos, NdObj& itm, float size);

    // exe_path + "/data/style.dat".
    static std::string DefaultPath();
};
