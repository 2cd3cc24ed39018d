// The outer glow block (`outglow`): a grown, blurred copy of the outline painted behind the object.
//
// Record part (FiOutGlow.cpp); Update, Clip, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

class FiOutGlow {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    HslColor color{0, 240, 120};  // pure red
    float opacity = 0.75f;
    float size = 5;        // pixels, shown x 4
    float spread = 0;      // percent

    // --- derived by Update, never stored or copied -------------------------
    float vsize = 0;   // size scaled by the view; blur radius r = min(vsize, 100)
    int reach = 1;     // R = max(1, round(r))
    IRect rect;        // glow outline bounds grown by 3 round(r)
    IRect rcont;       // working rectangle

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiOutGlow& source);
    // Equal when both are off or both fully transparent, else every setting.
    bool StyleEquals(const FiOutGlow& other) const;
    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiOutGlowRender.cpp) --------------------------------
    Derived<NdOutline> ol;  // the object's outline grown by the spread
    [[nodiscard]] bool Update(const Matrix4& V, const Matrix4& P, const NdOutline& wol, IRect& bounds);
    void Clip(IRect& rclip, const IRect& ebox, const IRect& visible);
    void Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const;
    [[nodiscard]] int Export(cairo_t* cr, SvgWriter* svg, float op) const;
};
