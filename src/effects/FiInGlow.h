// The inner glow block (`inglow`): the inverted blurred coverage painted inside the object's pixels, from the edge or from the centre.
//
// Record part (FiInGlow.cpp); Update, Clip, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

// `style` of the inner glow.
enum InGlowStyle : int32_t { INGLOW_EDGE = 0, INGLOW_CENTER = 1 };

class FiInGlow {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    HslColor color{0, 120, 240};  // white
    float opacity = 0.75f;
    float size = 1;        // pixels, shown x 4
    float choke = 50;      // percent
    int32_t style = INGLOW_EDGE;  // InGlowStyle, 0..1

    // --- derived by Update, never stored or copied -------------------------
    float vsize = 0;   // size scaled by the view; blur radius r = min(vsize, 100)
    int reach = 1;     // R = max(1, round(r))
    IRect rcont;       // working rectangle

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiInGlow& source);
    // Equal when both are off or both fully transparent, else every setting.
    bool StyleEquals(const FiInGlow& other) const;
    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiInGlowRender.cpp) ---------------------------------
    void Update(const Matrix4& V);
    void Clip(IRect& rclip, const IRect& ebox, const IRect& visible);
    void Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const;
    [[nodiscard]] int ExportCr(SImage& si, const NdOutline& wol, float op) const;
};
