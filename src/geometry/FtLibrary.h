// The process-wide FreeType library instance.
//
// Every outline in the program is allocated through it, so outlines made by
// one part of the program can be copied, merged and freed by any other. The
// font table (FtLib) derives from this holder, which keeps FtLib::library the
// name of the handle everywhere.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

struct FtLibrary {
    static FT_Library library;

    // Creates the library on first use (outline operations call it, so tests
    // and tools need no set-up); true when the library is ready.
    static bool Init();
    // Ends the library. Only at process end: outlines still holding arrays
    // would be freed through a dead memory manager.
    static void Done();
};
