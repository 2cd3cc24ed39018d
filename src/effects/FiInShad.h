// The inner shadow block (`inshad`): the inverted, offset blurred coverage painted inside the object's pixels.
//
// Record part (FiInShad.cpp); Update, Clip, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

class FiInShad {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    HslColor color{0, 0, 0};
    float opacity = 0.5f;
    float size = 1;        // blur radius in pixels, shown x 4
    float choke = 50;      // percent
    float distance = 2;    // pixels
    float angle = RadiansFromDegrees(45);

    // --- derived by Update, never stored or copied -------------------------
    float vsize = 0;   // size scaled by the view; blur radius r = min(vsize, 100)
    int reach = 1;     // R = max(1, round(r))
    float vdist = 0;   // offset length and direction after the view
    float vangle = 0;
    int dx = 0;        // pixel offset
    int dy = 0;
    IRect rcont;       // working rectangle

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiInShad& source);
    // Equal when both are off or both fully transparent, else every setting.
    bool StyleEquals(const FiInShad& other) const;
    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiInShadRender.cpp) ---------------------------------
    void Update(const Matrix4& V);
    void Clip(IRect& rclip, const IRect& ebox, const IRect& visible);
    void Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const;
    [[nodiscard]] int ExportCr(SImage& si, const NdOutline& wol, float op) const;
};
