// GlyphCache: the unscaled, unhinted outline of each glyph of a face as the
// line layout uses it, loaded from FreeType once. Every Update of a text
// object lays its line out anew, and a line repeats its letters: the cache
// keeps both from reloading and re-orienting the same outlines.
//
// The entries hang on the face's client slot (FT_Face::generic), whose
// finalizer FreeType calls when it closes the face: the cache lives and dies
// with its face, and a new face at a freed face's address starts empty.
#pragma once

#include <vector>

#include "geometry/FtLibrary.h"

struct CachedGlyph {
    bool loaded = false;   // FT_Load_Glyph succeeded
    bool outline = false;  // the slot held an outline (not a bitmap)
    // The outline's counts as loaded; the arrays below are filled only for an
    // outline with points and contours.
    int pointCount = 0;
    int contourCount = 0;
    std::vector<FT_Vector> points;  // orientation TrueType (reversed when PostScript)
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Pos advanceX = 0;  // font units

    bool Usable() const { return !points.empty() && !contours.empty(); }
};

namespace GlyphCache {

// The glyph at `index` of `face` loaded with FT_LOAD_NO_SCALE |
// FT_LOAD_NO_HINTING; the reference stays valid until the face is closed.
const CachedGlyph& Get(FT_Face face, FT_UInt index);

}  // namespace GlyphCache
