// The gloss block (`glitter`, shown to users as "Gloss"): a white highlight,
// faded along a gradient, over the part of the object above a user-shaped
// curve.
//
// Record part (FiGlitter.cpp); Update, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

class FiGlitter {
public:
    // Version 1 stored the opacity as a fraction; version 2 on the 0..240 scale.
    static constexpr int32_t kVersion = 2;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    float opacity = 120;   // 0..240 scale, shown / 2.4
    float rotate = 0;      // degrees
    float grad = 0.5f;     // how much the gloss fades along its gradient, 0..1
    float grada = 0;       // gradient direction, degrees
    // The curve (key `shape`). Named `pts` so that `shape` stays the name of
    // the gloss outline the renderer builds from it.
    GlossShape pts{{{-1000, 500, 0}, {-500, -500, 0}, {500, -500, 0}, {1000, 500, 0}}};

    // --- derived by Update, never stored or copied -------------------------
    GradPoint g1;  // gradient end points in canvas pixels
    GradPoint g2;
    IRect rect;   // pixel bounds of the transformed gloss outline

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiGlitter& source);
    // Every setting: enable, opacity, rotate, grad, grada and the 12 curve floats.
    bool StyleEquals(const FiGlitter& other) const;
    void Write(Archive& ar) const;
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiGlitterRender.cpp) --------------------------------
    Derived<NdOutline> shape;  // the gloss outline on the canvas
    void Update(float hx, float hy, const Matrix4& M);
    void Render(SImage& layer, IPoint origin, float op) const;
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, float op) const;
    // Clipped to `mask` first: the form groups and pictures use.
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, const NdOutline& mask, float op) const;
};
