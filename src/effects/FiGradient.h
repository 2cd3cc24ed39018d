// The fill block (`gradient`): a solid colour or a linear or radial gradient
// painted through the object's coverage.
//
// This file holds the record: stored fields, key-path access, copy, equality,
// archive, JSON and text forms (FiGradient.cpp). Update, Render and Export
// live in their own source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

class FiGradient {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t fill = FILL_SOLID;               // FillType, 0..2
    HslColor color{0, 240, 120};             // pure red
    Gradient gd = DefaultGradient();         // white opaque at 0, black at 1
    float opacity = 1;                       // fraction
    float angle = RadiansFromDegrees(90);    // radians
    float scale = 1;                         // 1 = 100 %
    float horg = 0;                          // fractions of half the object size
    float vorg = 0;

    // --- derived by Update, never stored or copied -------------------------
    GradPoint ga;  // gradient start in canvas pixels
    GradPoint gb;  // gradient end (radial: a point on the rim)

    // Shown value of `field` into `out` (untouched for an unknown field).
    // The fill is always on, so the result is always true.
    bool GetValue(std::string_view field, StyleValue& out) const;
    void SetValue(std::string_view field, const StyleValue& value);
    // Settings only; the derived values stay as they are.
    void CopyStyle(const FiGradient& source);
    // Equal when nothing visible differs (see the source).
    bool StyleEquals(const FiGradient& other) const;

    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // The JSON project form: a solid fill of the colour "clr" (0..255 each).
    void SetJsonColor(double red, double green, double blue);

    // Appends "fl:..,op:..," and the colour or gradient part.
    void Describe(std::string& text) const;

    // --- effect stack (FiGradientRender.cpp) -------------------------------
    void Update(const Matrix4& M, float hx, float hy);
    void Clip(IRect& rclip, const IRect& ebox, const IRect& visible) const;
    void Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const;
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, const IRect* box, float op) const;
};

// Standard RGB (0..255, clamped) to the document's HSL on the 0..240 scale,
// as the JSON project form reads colours.
HslColor RgbToHsl(double red, double green, double blue);

// The colour or gradient part shared by the fill and stroke descriptions:
// "ga:[x,y],gb:[x,y],gd:[stops]" or "cr:[h,s,l]" (hue in degrees, saturation
// and lightness in percent), then "]".
void DescribePaint(std::string& text, int32_t fill, const HslColor& color, const Gradient& gd, const GradPoint& ga,
                   const GradPoint& gb);
