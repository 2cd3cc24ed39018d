// ShapeLib: the ready-made shapes of the Shapes tool window, read once at
// startup from data/out7.dat. A group whose children are the categories (each
// a group); a category's children are the items (shapes or groups of shapes)
// in display order. Names are the objects' names. Read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scene/NdGroup.h"

class ShapeLib : public NdGroup {
public:
    // The process-wide library, loaded as the first step of FtLib::InitFt.
    static ShapeLib slib;

    using NdGroup::Read;

    // Clears the library and loads the file; on failure the library stays
    // empty and "File could not be opened: " + path is shown.
    bool Read(const std::string& path);
    // The same over the bytes of a file, without the message.
    [[nodiscard]] bool ReadFromMemory(const uint8_t* bytes, size_t size);

    int CountCats() const { return static_cast<int>(objs.size()); }
    int CountShapes(int cat) const;
    // The item, or null after a checked-step report for bad indices.
    NdObj* GetShape(int cat, int n);
    // A new object holding a full copy of the item, or null.
    std::unique_ptr<NdObj> CopyShape(int cat, int n);

    // The file's bytes for the library as it stands (the data builder's side).
    [[nodiscard]] std::vector<uint8_t> Pack();
};

// The startup and shutdown steps the font library runs.
void LoadShapeLibrary(const std::string& ep);
void FreeShapeLibrary();
