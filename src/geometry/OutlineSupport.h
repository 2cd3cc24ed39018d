// Helpers shared by the outline units (not part of the outline's interface).
#pragma once

#include <cmath>

#include "geometry/FtLibrary.h"

namespace outline_detail {

// The shared library, created on first use.
inline FT_Library Library()
{
    FtLibrary::Init();
    return FtLibrary::library;
}

// Truncation toward zero of a real into FreeType's long, clamped to +-limit
// first: converting an out-of-range real to an integer is undefined, and a
// matrix or coordinate from a file may be anything. NaN counts as 0.
inline long Truncate(double v, double limit = 2147483647.0)
{
    if (!(v == v))
        return 0;
    if (v > limit)
        v = limit;
    else if (v < -limit)
        v = -limit;
    return static_cast<long>(v);
}

}  // namespace outline_detail
