// The reflection block (`reflect`): the finished object mirrored below itself with a linear fade.
//
// Record part (FiReflect.cpp); Update, Clip, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

class FiReflect {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    float opacity = 0.25f;
    float size = 0.5f;     // fraction of the object height that is reflected
    float pos = 0;         // gap below the object, fraction of its height, shown x 400

    // --- derived by Update, never stored or copied -------------------------
    IRect r2;              // reflection rectangle (kept while off, for the export)
    mutable IRect r2c_;    // the rows the visible part of r2 mirrors (Clip)
    IRect r2c;             // the part of r2 that rimg covers (Render)
    int mirror = 0;        // 2 B.bottom + gap: reflection row y shows object row mirror - 1 - y

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiReflect& source);
    // Every setting, all four fields (no shortcut for a disabled block).
    bool StyleEquals(const FiReflect& other) const;
    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiReflectRender.cpp) --------------------------------
    Derived<SImage> rimg;  // the mirrored, faded rows
    void Update(IRect& bounds);
    void Clip(IRect& visible) const;
    void Render(const SImage& layer, IPoint origin, float op);
    void Overlay(SImage& dest, IPoint zpos, int blend) const;
    IRect Rect() const;
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, const SImage& objectImage, IPoint imagePos, float op) const;
};
