// AlphaMask: an 8-bit coverage image (0 empty .. 255 full), top-down rows
// without padding, plus the blur, paint-through and emboss shading that every
// effect is built from.
#pragma once

#include <cstdint>

#include "base/Types.h"

class SImage;

enum PaintMode : int {
    PAINT_COPY = 0,
    PAINT_OVER = 1,
    PAINT_BEHIND = 2,
    PAINT_ATOP = 3,
};

class AlphaMask {
public:
    uint8_t* buf = nullptr;
    int32_t w = 0;
    int32_t h = 0;

    AlphaMask() = default;
    ~AlphaMask();
    AlphaMask(const AlphaMask&) = delete;
    AlphaMask& operator=(const AlphaMask&) = delete;
    AlphaMask(AlphaMask&& other) noexcept;
    AlphaMask& operator=(AlphaMask&& other) noexcept;

    // Allocates w*h zero bytes; returns the buffer or null on failure.
    [[nodiscard]] uint8_t* Init(int width, int height);
    void Free();
    void Swap(AlphaMask& other);
    uint8_t* Row(int y) { return buf + static_cast<size_t>(y) * w; }
    const uint8_t* Row(int y) const { return buf + static_cast<size_t>(y) * w; }

    void Paste(const AlphaMask& other, int x, int y);
    // Two box-filter passes of radius round(radius); `out` is replaced (it
    // may be this mask). Returns 0, or the failure status after reporting it.
    int Blur(float radius, AlphaMask& out) const;
    // Whether Blur finds a region inside its border of width round(radius)
    // (else it reports the filter's size failure). A radius from a file may
    // exceed what a small or cut-off mask offers: callers then take the
    // filter's result, all border, with ClearForBlur instead.
    bool BlurHasRegion(float radius) const;
    void ClearForBlur();
    // table: 256 strengths indexed by coverage, or null.
    void PaintTo(SImage& img, IPoint pos, uint32_t color, const uint8_t* table, int mode) const;
    // height: 256 signed heights indexed by coverage.
    void EmbossShade(SImage& img, IPoint pos, const int32_t* height, float distance, float angle) const;
};
