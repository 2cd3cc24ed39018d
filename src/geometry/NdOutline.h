// NdOutline: the outline record every visible thing is held in.
//
// The record is FreeType's own outline (n_contours, n_points, points, tags,
// contours, flags in that order), so FreeType's outline utilities work on it
// directly. Points are 26.6 fixed point; on the canvas the unit is the pixel
// and y grows downward. Arrays are allocated and freed through
// FtLib::library. Counts are 16-bit: no operation produces more than 32,767
// points or contours.
//
// Orientation invariant: after every Transform and before every Invert the
// outline does not report PostScript orientation (positive signed area);
// inside/outside decisions (non-zero filling of merged contours, Invert,
// StrokeOutside, Embolden) rely on it.
//
// Sections of the implementation:
//   NdOutline.cpp      record, copy, merge, transforms, strokes, bounds, render
//   NdOutlineIo.cpp    vector export (cairo, SVG), path text, JSON, archive
// Text warps (Warp) join the record with the text objects.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "base/Types.h"
#include "geometry/Matrix4.h"

class AlphaMask;
class Archive;
class SvgWriter;

class NdOutline : public FT_Outline {
public:
    // The largest count a merge may produce, and the largest a stroke may.
    static constexpr int kMaxCount = 32767;
    static constexpr unsigned kMaxStrokeCount = 32000;

    // Set by NormalizeMatrix: the last normalised outline had no width or no
    // height. Splitting shapes into contours reads it right after the call.
    static bool degenerate;

    NdOutline();
    ~NdOutline();
    NdOutline(const NdOutline&) = delete;
    NdOutline& operator=(const NdOutline&) = delete;
    NdOutline(NdOutline&& other) noexcept;
    NdOutline& operator=(NdOutline&& other) noexcept;

    bool IsEmpty() const { return points == nullptr; }
    FT_Outline* Ft() { return this; }
    const FT_Outline* Ft() const { return this; }

    // Releases the arrays and zeroes the record.
    void Free();
    // Replaces dst by a deep copy (points, tags, contours, flags).
    [[nodiscard]] int CopyTo(NdOutline& dst) const;
    // Both empty, or same counts and byte-identical arrays; flags are ignored.
    bool Equals(const NdOutline& other) const;

    // Appends the other outline's contours; -1 when the counts would pass
    // 32,767 (nothing changes then). Fresh flags: even-odd is dropped.
    [[nodiscard]] int Merge(const NdOutline& other);
    // This outline becomes r0 (whole pixels) minus the shape under non-zero fill.
    [[nodiscard]] int Invert(const IRect& r0);
    // 2-D part of m in 16.16 and 26.6 (truncated), then orientation normalised.
    void Transform(const Matrix4& m);
    // Reverses the outline when it reports PostScript orientation.
    void NormalizeOrientation();
    // Every contour reversed, still starting on a point that may begin a
    // contour (FT_Outline_Reverse alone can put a cubic control first).
    static void Reverse(FT_Outline& outline);
    // Italic slant: x += truncate(y*k).
    void Shear(double k);
    // Moves every vertex outward by d (1/64 pixel) along its bisector.
    void Embolden(double d);
    // Text warps in font units (y up) after the slant: style 1 circle inside,
    // 2 circle outside, 3 arc lower, 4 arc upper, 5 bulge, 6 arch; any other
    // style changes nothing. hf is the face height; the `extra` points (the
    // caret's ends) are bent first, the same way. Defined in NdOutlineWarp.cpp.
    void Warp(float warp1, float warp2, int style, long hf, FT_Vector* extra = nullptr, int extraCount = 0);

    // Replaces this outline by the stroke of src (both sides, or the outside
    // border only). -1 when a count passes 32,000 or the stroke is empty;
    // this outline is then empty.
    [[nodiscard]] int Stroke(double radius, const NdOutline& src);
    [[nodiscard]] int StrokeOutside(double radius, const NdOutline& src);

    // Contour i alone into dst; -1 when i is not a contour of this outline.
    [[nodiscard]] int ExtractContour(int i, NdOutline& dst) const;

    // Control box in 26.6, control points included.
    FT_BBox ControlBox() const;
    // At least one whole pixel wide and high.
    bool HasArea() const;
    // Pixel rectangle around the control box, rounded half away from zero and
    // grown by margin + 1.
    IRect PixelBounds(int margin) const;
    // m maps this outline centred on the origin, longer side 1, y up; hx, hy
    // are the half extents in that frame. A box without width or height gives
    // the identity and sets `degenerate`.
    void NormalizeMatrix(Matrix4& m, float* hx = nullptr, float* hy = nullptr) const;

    // Anti-aliased coverage into mask, whose pixel (0, 0) is canvas pixel
    // origin. Coverage is written, not accumulated: pass a cleared mask.
    // Returns FreeType's error code. A row with more edges than the
    // rasteriser's pool holds is rendered again in column tiles.
    [[nodiscard]] int Render(AlphaMask& mask, IPoint origin);
    // The column-tile path on its own: tiles at most `columns` wide, halved
    // where a tile still overflows; coverage written as by Render.
    [[nodiscard]] int RenderInColumns(AlphaMask& mask, IPoint origin, int columns) const;

    // Replays the path into cairo (quadratics lifted to cubics, no close-path;
    // the caller fills or clips) and/or into the SVG writer. Either may be null.
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg) const;
    // The path as elements [type, x, y, ...] in pixels with two decimals;
    // flag 0 appends them as they come, otherwise as a block followed by "]".
    [[nodiscard]] int ToText(std::string& buffer, int flag) const;
    // Builds the outline from elements in ToText's form; false (outline left
    // empty) when they hold no contour or are not a well-formed path.
    [[nodiscard]] bool FromJson(const std::vector<std::vector<double>>& elements);

    // Archive form, version 1. Read returns false for a newer version or a
    // record that is not a valid outline; reading past the end throws
    // ArchiveError like every archive read.
    [[nodiscard]] bool Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    [[nodiscard]] int StrokeBorders(double radius, const NdOutline& src, bool outsideOnly);
};
