// PNG row filtering, chosen as libpng chooses it by default for 8-bit RGB
// and RGBA images: every one of the five filters is tried on the row and the
// one whose bytes, read as signed values, have the smallest sum of absolute
// values wins; a tie goes to the earlier of None, Sub, Up, Average, Paeth.
// Like libpng, a single-row image tries no filter that looks above, and a
// single-column one none that looks left; with None the only one left, rows
// are not filtered at all (and the compressor's strategy changes, see
// PngFiltersRows).
//
// The raster export filters rows on the rendering side of its pipeline, so the
// encoder thread only compresses; a row filtered here compresses to exactly
// the bytes libpng would have written for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The filter type bytes of the format.
enum class PngRowFilterType : uint8_t { None, Sub, Up, Average, Paeth };

// Bit (1 << type) for each filter libpng tries on an image of this size.
unsigned PngFilterSet(int width, int height);
// False when the filter set is None alone.
inline bool PngFiltersRows(unsigned filterSet) { return filterSet != 1u; }

// Filters one row into `out` (rowBytes bytes; the filter type is returned, not
// stored), trying the filters in `filterSet`. `prev` is the unfiltered row
// above, or null for the first row, which filters against zeros as the format
// defines. `scratch` (4 x rowBytes bytes) is left holding the Sub, Up,
// Average and Paeth candidates; `out` must not overlap `row`, `prev` or
// `scratch`.
PngRowFilterType FilterPngRow(const uint8_t* row, const uint8_t* prev, size_t rowBytes, int bytesPerPixel,
                              unsigned filterSet, uint8_t* scratch, uint8_t* out);

// The instruction sets FilterPngRow has kernels for; it takes the best one
// the processor runs. Tests run each against the portable one.
enum class PngFilterKernels { Portable, Avx2 };
[[nodiscard]] bool PngFilterKernelsRunHere(PngFilterKernels kernels);
// FilterPngRow with the given kernels, which must run here.
PngRowFilterType FilterPngRowWith(PngFilterKernels kernels, const uint8_t* row, const uint8_t* prev, size_t rowBytes,
                                  int bytesPerPixel, unsigned filterSet, uint8_t* scratch, uint8_t* out);

// True when all `size` bytes are zero: such a row is left unfiltered (None
// is the cheapest filter, and the first of the ties), and the fast levels
// write runs of them without compressing (see PngRowWriter).
bool PngRowIsEmpty(const uint8_t* bytes, size_t size);

// Filters the rows of one image top to bottom, in place.
class PngRowFilter {
public:
    // An image of `width` x `height` pixels of `bytesPerPixel` bytes.
    PngRowFilter(int width, int height, int bytesPerPixel);

    // Replaces `row` (unfiltered, the row after the previous call's) with its
    // filtered bytes and returns the filter type.
    PngRowFilterType Filter(uint8_t* row);

private:
    size_t rowBytes_;
    int bytesPerPixel_;
    unsigned filterSet_;
    std::vector<uint8_t> prev_;     // the previous row as it was before filtering
    std::vector<uint8_t> current_;  // this row, kept for the next call
    std::vector<uint8_t> scratch_;  // the four filtered candidates
};
