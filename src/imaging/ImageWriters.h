// Streaming writers of the raster export: PNG and JPEG one row at a time,
// WebP as one whole image.
//
// Rows are the ones SImage::ExportRow produces: straight R, G, B, A for the
// transparent kinds, packed R, G, B for the opaque ones. Each writer works on
// a FILE* its caller opened and closes; a library error makes the current
// call and every later one return false.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>

class SImage;

// Dots per metre of a resolution in dots per inch, as PNG's pHYs chunk holds
// it: the single-precision quotient rounded half away from zero (300 -> 11811).
uint32_t DotsPerMetre(int dpi);

class PngRowWriter {
public:
    PngRowWriter() = default;
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Writes the header: colour type 6 (RGBA) when `transparent`, else 2 (RGB),
    // and the resolution. False when the structures cannot be created (reported
    // as lack of memory) or the library fails.
    [[nodiscard]] bool Begin(FILE* file, int width, int height, bool transparent, int dpi);
    [[nodiscard]] bool WriteRow(const uint8_t* row);
    // Writes the end chunk and releases the library structures.
    [[nodiscard]] bool End();

private:
    void Destroy();

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool failed_ = false;
};

class JpegRowWriter {
public:
    JpegRowWriter();
    ~JpegRowWriter();
    JpegRowWriter(const JpegRowWriter&) = delete;
    JpegRowWriter& operator=(const JpegRowWriter&) = delete;

    // Quality and baseline come from the settings section "Jpeg" ("def_qual",
    // "def_basel"; 75 and 1 when absent). The density is stored in dots per inch.
    [[nodiscard]] bool Begin(FILE* file, int width, int height, int dpi);
    [[nodiscard]] bool WriteRow(const uint8_t* row);
    [[nodiscard]] bool End();

private:
    struct State;  // the compressor and its error manager, at a fixed address
    std::unique_ptr<State> state_;
    bool failed_ = false;
};

// Converts every row of `image` in place (ExportRow with `background` and
// `kind`, 5 = RGBA or 6 = RGB) and writes it as lossless WebP in one write.
// The image is left in its converted form.
[[nodiscard]] bool WriteWebp(FILE* file, SImage& image, int kind, uint32_t background);
