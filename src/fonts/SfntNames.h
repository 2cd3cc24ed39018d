// The name FreeType gives a TrueType/OpenType face, read straight from the
// font's table directory and its 'name' and 'OS/2' tables, so that the font
// table can list a face without opening it.
//
// The reader answers only for the plain cases, where FreeType's choice is
// known: a single sfnt or one face of a collection, with a family and a style
// record. Anything else (a named instance, WOFF, a font without the records,
// a table past the end) is left to FreeType: the reader then says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SfntFaceInfo {
    std::string name;  // family + " " + style, as FreeType composes them
    bool scalable = false;  // has outlines FreeType would draw
};

// False when the reader cannot tell; `info` is then unspecified. `index` is
// FreeType's face index (a collection's face in the low 16 bits).
[[nodiscard]] bool ReadSfntFaceInfo(const uint8_t* data, size_t size, long index, SfntFaceInfo& info);
