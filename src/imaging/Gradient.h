// Gradients: the user's multi-stop colour ramp (colour stops and opacity stops
// with straight or smooth transitions), its sampled colour table, painting it
// through a coverage mask, the merged stop list for vector output, and its text
// and archive forms. CubInt is the stop interpolator behind all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Types.h"
#include "imaging/HslColor.h"

class Archive;
class AlphaMask;
class SImage;

// One record type for both stop lists: colour stops leave opacity at 0,
// opacity stops leave the colour at 0.
struct GradStop {
    float position = 0;    // 0..1 along the gradient
    float opacity = 0;     // 0..1
    float hue = 0;         // 0..239
    float saturation = 0;  // 0..240
    float lightness = 0;   // 0..240
    int32_t reserved = 0;  // always 0, never stored
};

// A stop of the merged list: colour and opacity together, channels 0..1.
struct MergedStop {
    float position = 0;
    float opacity = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
};

// A point of the gradient painter (canvas pixels; z takes part in the length).
struct GradPoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct Gradient {
    IRect area;   // filled by PreviewFill; unused by the effect renderers
    IPoint start;  // preview start point
    IPoint end;    // preview end point
    std::vector<GradStop> colors;
    std::vector<GradStop> opacs;
    int32_t smooth = 0;  // 0 straight transitions, non-zero smooth

    // Opaque white at 0 to opaque black at 1.
    Gradient();
    // A two-pair gradient: (c0, op0) at 0 and (c1, op1) at 1.
    Gradient(const HslColor& c0, float op0, const HslColor& c1, float op1);

    // Appends one colour stop and one opacity stop at the same position.
    void AddPair(float position, float opacity, const HslColor& color);
    // Empties both stop lists (for callers that build their own stops).
    void ClearStops();
    // At least two colour stops and two opacity stops.
    bool IsUsable() const { return colors.size() > 1 && opacs.size() > 1; }

    // n premultiplied 0xAARRGGBB words, entry i for position i/(n-1), opacity
    // times `opacity`. Fails (checked "nc>1", "no>1", or n < 2) with out untouched.
    [[nodiscard]] bool ColorTable(uint32_t* out, int n, float opacity) const;

    // Paints through `mask` placed at `pos` in `img`, from p0 to p1 (linear or
    // radial), with the paint modes of AlphaMask::PaintTo (PAINT_COPY .. PAINT_ATOP).
    void PaintThroughMask(SImage& img, const AlphaMask& mask, IPoint pos, const GradPoint& p0, const GradPoint& p1,
                          float opacity, int mode, bool radial) const;

    // One sorted list of (position, opacity, red, green, blue) for SVG and cairo
    // gradients, always with straight transitions. Empty when not usable.
    void MergedStops(std::vector<MergedStop>& out) const;

    // Appends "[h,s,l,opacity,position],..." (degrees, percent, percent).
    void AppendText(std::string& text) const;

    void Write(Archive& ar) const;
    // Throws ArchiveError on a newer version, a short or damaged record; the
    // stops are replaced only when the whole record was read and accepted.
    void Read(Archive& ar);

    // Linear fill of `area` (clipped to the image) from `start` to `end`, over
    // what is there, for the editor's gradient previews.
    void PreviewFill(SImage& img) const;

    friend bool operator==(const Gradient& a, const Gradient& b);
};

// The stop interpolator: points added in order of x become linear or smooth
// (zero slope at both ends) cubic segments, evaluated in single precision.
class CubInt {
public:
    // Room for `capacity` points; smooth non-zero gives smooth segments.
    CubInt(int capacity, int smooth);

    // Checked "cur<=ns": no more points than the capacity.
    void Add(float x, float y);
    // Checked "cur==ns": every point added.
    float Eval(float t) const;

private:
    struct Segment {
        float a = 0, b = 0, c = 0, d = 0;
        float x0 = 0, x1 = 0;
        float y0 = 0, y1 = 0;
    };
    std::vector<Segment> segs;
    int ns = 0;   // segments expected: capacity - 1
    int cur = 0;  // segments made so far
    int points = 0;
    float lastX = 0, lastY = 0;
    int smooth = 0;
};
