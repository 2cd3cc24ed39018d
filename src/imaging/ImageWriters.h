// Streaming writers of the raster export: PNG and JPEG one row at a time,
// WebP as one whole image.
//
// Rows are the ones SImage::ExportRow produces: straight R, G, B, A for the
// transparent kinds, packed R, G, B for the opaque ones. Each writer works on
// a FILE* its caller opened and closes; a library error makes the current
// call and every later one return false.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "imaging/PngFilter.h"

class SImage;

// The deflate level of PNG exports: settings section "Png", key "level", 0
// (stored) to 9 (smallest); absent or out of range, zlib's default (6), which
// is libpng's and gives the same files as before the setting existed. Level 1
// suits drafts and huge exports, where compression is most of the time.
inline constexpr const char* kPngSection = "Png";
inline constexpr const char* kPngLevelKey = "level";
int PngCompressionLevel();

// Dots per metre of a resolution in dots per inch, as PNG's pHYs chunk holds
// it: the single-precision quotient rounded half away from zero (300 -> 11811).
uint32_t DotsPerMetre(int dpi);

// Writes a PNG as libpng does with its default filter and compression, byte
// for byte; libpng writes the chunks, the image data is filtered and
// compressed here so that the filtering can run on another thread than the
// compression (WriteFilteredRow).
//
// At the fast levels (1 to 3) runs of empty rows, the transparent margins of
// most exports, skip the compressor: each run is written as a ready-made block
// of fixed codes (one zero, then copies of it), so those files differ from
// libpng's but decode to the same pixels. Other levels are libpng's exactly.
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
    // The next row, unfiltered.
    [[nodiscard]] bool WriteRow(const uint8_t* row);
    // The next row, already filtered by a PngRowFilter made with RowFilter().
    [[nodiscard]] bool WriteFilteredRow(PngRowFilterType type, const uint8_t* bytes);
    // A filter for this image's rows, usable on another thread.
    [[nodiscard]] PngRowFilter RowFilter() const { return PngRowFilter(width_, height_, bytesPerPixel_); }
    // Writes the end chunk and releases the library structures.
    [[nodiscard]] bool End();

private:
    void Destroy();
    bool Deflate(const uint8_t* bytes, size_t size, int flush);
    bool WriteIdat(size_t size);
    bool Finish();
    bool EndZeroRun();
    bool WriteZeroBlock(uint64_t zeros);
    bool PrimeBits(int bits, unsigned value);

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    z_stream zs_{};
    bool zsOpen_ = false;
    bool wroteIdat_ = false;
    // Fast levels: raw deflate with the zlib header and checksum written
    // here, since a dictionary can only be set mid-stream in a raw one.
    bool zeroRuns_ = false;
    uint32_t adler_ = 1;
    uint64_t zeroRun_ = 0;  // empty row bytes (filter bytes included) not yet written
    int primed_ = 0;        // codes put in zlib's pending output since it was last emptied
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 0;
    uint64_t imageDataSize_ = 0;  // filter bytes included
    std::vector<uint8_t> zbuf_;
    std::unique_ptr<PngRowFilter> filter_;  // for WriteRow
    std::vector<uint8_t> filtered_;
    bool failed_ = false;
};

class JpegRowWriter {
public:
    JpegRowWriter();
    ~JpegRowWriter();
    JpegRowWriter(const JpegRowWriter&) = delete;
    JpegRowWriter& operator=(const JpegRowWriter&) = delete;

    // Quality and baseline come from the settings section "Jpeg" ("def_qual",
    // "def_basel"; 75 and 1 when absent), and so does "progressive" (0 when
    // absent; only the command line sets it): a progressive scan script.
    // The density is stored in dots per inch.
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
