// The stroke block (`stroke`): a band around the outline, placed at the
// centre of the edge, outside it or inside it.
//
// Record part (FiStroke.cpp); Update, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

// `style` of the stroke: where the band lies relative to the edge.
enum StrokeStyle : int32_t { STROKE_CENTER = 0, STROKE_OUTSIDE = 1, STROKE_INSIDE = 2 };

class FiStroke {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    int32_t style = STROKE_OUTSIDE;  // StrokeStyle, 0..2
    int32_t fill = FILL_SOLID;       // FillType, 0..2
    float opacity = 1;
    float size = 5;                  // shown as a percentage of the object scale
    HslColor color{0, 0, 0};
    Gradient gd = DefaultGradient(/*reversed=*/true);  // black opaque at 0, white at 1
    float gangle = 0;                // radians
    float gscale = 1;

    // --- derived by Update, never stored or copied -------------------------
    float radius = 0;  // outline units (1/64 px); the full width is radius / 32 px
    IRect rect;        // pixel bounds of the stroke outline
    GradPoint ga;
    GradPoint gb;

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiStroke& source);
    bool StyleEquals(const FiStroke& other) const;
    void Write(Archive& ar) const;
    [[nodiscard]] bool Read(Archive& ar);
    // "en:0", or "en:..,fl:..,op:..,sz:..,st:..," and the paint part.
    void Describe(std::string& text) const;

    // --- effect stack (FiStrokeRender.cpp) ---------------------------------
    Derived<NdOutline> sol;  // both borders of the stroked world outline
    [[nodiscard]] bool Update(const Matrix4& M, const NdOutline& wol, IRect& bounds, float hx, float hy);
    void Render(SImage& layer, IPoint origin, float op) const;
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, float op) const;
};
