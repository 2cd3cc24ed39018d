/*
 * Init creates the shared handle once and leaves it null on failure, so a later call retries; Done
 * frees the handle and clears it.
 */
#include "geometry/FtLibrary.h"

#include "base/Check.h"

FT_Library FtLibrary::library = nullptr;

bool FtLibrary::Init()
{
    if (library)
        return true;
    if (VM_CHECK_CODE(FT_Init_FreeType(&library)) != 0) {
        library = nullptr;
        return false;
    }
    return true;
}

void FtLibrary::Done()
{
    if (library) {
        FT_Done_FreeType(library);
        library = nullptr;
    }
}
