// The instruction sets Overlay has kernels for. SImage::Overlay takes the
// best one the processor runs; tests run each of them against the same
// model. Avx512 needs AVX-512 F and BW.
#pragma once

#include "imaging/SImage.h"

enum class OverlayKernels { Portable, Avx2, Avx512 };

[[nodiscard]] bool OverlayKernelsRunHere(OverlayKernels kernels);

// SImage::Overlay with the given kernels, which must run here.
int OverlayWith(SImage& dst, const SImage& src, IPoint pos, int mode, OverlayKernels kernels);
