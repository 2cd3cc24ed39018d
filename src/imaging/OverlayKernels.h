// The instruction sets Overlay has kernels for. SImage::Overlay takes the
// best one the processor runs; tests run each of them against the same
// model. Avx512 needs AVX-512 F and BW.
#pragma once

#include "imaging/SImage.h"

enum class OverlayKernels { Portable, Avx2, Avx512 };

// Who composites the rows: this thread and the second core above the area
// where that pays (Auto), this thread alone (One), or both at any size
// (Both; a call that finds the second core taken runs alone all the same).
// The pixels are the same whichever runs them.
enum class OverlayThreads { Auto, One, Both };

[[nodiscard]] bool OverlayKernelsRunHere(OverlayKernels kernels);

// SImage::Overlay with the given kernels, which must run here.
int OverlayWith(SImage& dst, const SImage& src, IPoint pos, int mode, OverlayKernels kernels,
                OverlayThreads threads = OverlayThreads::Auto);
