// SImage: the one raster image type. Premultiplied 0xAARRGGBB words (byte 0
// blue .. byte 3 alpha, the cairo ARGB32 layout), top-down rows without
// padding: the stride is exactly w*4 bytes.
//
// Sections: basic operations (SImage.cpp), composition and colour (Overlay.cpp,
// ColorShift.cpp), scaling and reflection (ScaleTo.cpp), interface drawing
// (SImageDraw.cpp), cairo and archive forms (SImage.cpp), file forms
// (ImageFiles.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Types.h"

class Archive;
typedef struct _cairo cairo_t;

// Composition modes of Overlay (and of an object's `blend`).
enum BlendMode : int {
    BLEND_OVER = 0,          // "Overlay (Default)": source over this
    BLEND_KNOCKOUT = 1,      // "Knockout Mask": this out source
    BLEND_CLIP = 2,          // "Clipping Mask": this in source, outside cleared
    BLEND_INTERSECTION = 3,  // "Intersection": source atop this
    BLEND_ADD = 4,           // "Addition": this plus source, saturated
};

// Output kinds of the raster writers.
enum ExportKind : int {
    EXPORT_PNG_ALPHA = 0,
    EXPORT_PNG = 1,
    EXPORT_JPEG = 2,
    EXPORT_WEBP_ALPHA = 5,
    EXPORT_WEBP = 6,
};

class SImage {
public:
    uint32_t* buf = nullptr;
    int32_t w = 0;
    int32_t h = 0;

    SImage() = default;
    ~SImage();
    SImage(const SImage&) = delete;
    SImage& operator=(const SImage&) = delete;
    SImage(SImage&& other) noexcept;
    SImage& operator=(SImage&& other) noexcept;

    // --- basic operations ---------------------------------------------------
    [[nodiscard]] int Create(int width, int height, uint32_t color = 0, int fill = 1);
    void Free();
    bool IsValid() const { return buf != nullptr; }
    size_t ByteSize() const;
    void Swap(SImage& other);
    uint32_t* Row(int y) { return buf + static_cast<size_t>(y) * w; }
    const uint32_t* Row(int y) const { return buf + static_cast<size_t>(y) * w; }
    IRect Bounds() const { return {0, 0, w, h}; }

    void Fill(uint32_t color);
    void FillRect(const IRect& r, uint32_t color);
    [[nodiscard]] int Copy(SImage* d) const;
    [[nodiscard]] int Copy(SImage& dst, IPoint pos) const;

    // --- composition and colour -------------------------------------------
    int Overlay(const SImage& src, IPoint pos, int mode);
    // Overlay of the part `part` (source pixels) of src alone, placed where
    // Overlay(src, pos, mode) places it. Outside the part the source must be
    // all zero bytes (InkBounds): a zero pixel leaves this image as it is in
    // every mode but the clipping mask, which takes the whole source.
    int OverlayPart(const SImage& src, const IRect& part, IPoint pos, int mode);
    // The smallest rectangle holding every pixel with a non-zero byte (a
    // colour without alpha counts: addition adds it); empty when none.
    IRect InkBounds() const;
    int ColorShift(const float cshift[3], float opacity);
    void Premultiply();
    static int PremulColors(uint32_t* c, int count);
    void Flatten(uint32_t background);
    int ScaleTo(SImage& dest) const;
    int ReflectRows(SImage& dest, int ys, int y0, int y1, float opacity) const;

    // --- cairo and archive forms -------------------------------------------
    void ExportCr(cairo_t* cr, IPoint pos, int paint = 0) const;
    void Write(Archive& ar) const;
    [[nodiscard]] int Read(Archive& ar);

    // --- file forms ----------------------------------------------------------
    [[nodiscard]] int Load(const std::string& path);
    // From the file at `path`, or from the memory block when `path` is null.
    [[nodiscard]] int LoadPng(const char* path, const void* block = nullptr, size_t blockSize = 0);
    [[nodiscard]] int LoadJpeg(const std::string& path);
    // The JPEG reader over a memory block (no messages).
    [[nodiscard]] int LoadJpegMemory(const void* block, size_t size);
    uint8_t* ExportRow(int y, uint32_t background, int kind);
    void Unpremultiply();
    int Enc64Png(std::string& out);

    // --- interface drawing (control back buffers) ---------------------------
    void HLine(int y, int x0, int x1, uint32_t color);
    void VLine(int x, int y0, int y1, uint32_t color);
    void BlendHLine(int y, int x0, int x1, uint32_t color);
    void BlendVLine(int x, int y0, int y1, uint32_t color);
    void ShadeHLine(int y, int x0, int x1, int d);
    void ShadeVLine(int x, int y0, int y1, int d);
    // sides: 1 top, 2 bottom, 4 left, 8 right; style 0 raised, 1 sunken, 2 darker, else lighter.
    void Bevel(const IRect& r, int sides, int style, int d);
    void DoubleBevel(const IRect& r, int sides, int outerStyle, int innerStyle, int d);
    void Checkerboard(const IRect& r, int cell);
    int DashedRect(int x, int y, int width, int height, int phase);
    void Fade();
    static void ColorRamp(uint32_t* out, int n, uint32_t from, uint32_t to, float curve);
    void GradientRect(int x, int y, int width, int height, uint32_t from, uint32_t to, float angle, float curve);
    void GradientHLine(int y, int x0, int length, uint32_t from, uint32_t to, float curve);
    void GradientVLine(int x, int y0, int length, uint32_t from, uint32_t to, float curve);
    void MixedCopy(SImage& dst, IPoint pos) const;
    void TintRect(const IRect& r, uint32_t color, int kind);
    void TintOutside(const IRect& r, uint32_t color);

private:
    // The JPEG reader over a stream or a block of `inputBytes`; `path` names
    // the file in messages (none for a block).
    int LoadJpegFrom(FILE* file, const void* block, uint64_t inputBytes, const char* path);
};

// Base64 with the standard alphabet and "=" padding, no line breaks.
std::string Base64Encode(const void* data, size_t size);
