// What the effect renderers share: the types they take from the layers above,
// and a holder for derived caches that copies as empty (derived values are
// recomputed by Update, never copied with a style).
#pragma once

#include <utility>

#include "base/Types.h"
#include "geometry/Matrix4.h"
#include "geometry/NdOutline.h"
#include "imaging/AlphaMask.h"
#include "imaging/SImage.h"
#include "svg/SvgEx.h"

typedef struct _cairo cairo_t;

template <class T>
struct Derived {
    T v;
    Derived() = default;
    Derived(const Derived&) {}
    Derived& operator=(const Derived&) { return *this; }
    Derived(Derived&&) noexcept = default;
    Derived& operator=(Derived&&) noexcept = default;
};
