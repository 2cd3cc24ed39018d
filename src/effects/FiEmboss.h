// The emboss block (`emboss`): the object's pixels shaded by a directional light over a height profile shaped by one of eight contour curves.
//
// Record part (FiEmboss.cpp); Update, Clip, Render and Export live in their own source.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Types.h"
#include "effects/EffectStack.h"
#include "effects/StyleValue.h"

class Archive;

// The contour curves, by `contour` index, with their combo labels.
inline constexpr int kEmbossContours = 8;
inline constexpr const char* kEmbossContourLabels[kEmbossContours] = {
    "Linear", "Exponent", "Logarithm", "U-shape", "W-shape", "Sine", "Stairs", "Gaussian"};

class FiEmboss {
public:
    static constexpr int32_t kVersion = 1;

    // --- stored, in archive order ------------------------------------------
    int32_t enable = 0;
    float depth = 255;     // 0..255 scale (255 = 100 %), above 255 for deeper profiles
    float size = 1;        // light offset in pixels
    float soften = 1;      // blur radius in pixels
    float angle = RadiansFromDegrees(90);  // light direction
    int32_t contour = 3;   // 0..kEmbossContours-1, "U-shape"

    // --- derived by Update, never stored or copied -------------------------
    float vsize = 0;    // light vector after the view
    float vangle = 0;
    float vsoften = 0;  // soften scaled by the view
    float blur = 0;     // effective blur radius b
    int reach = 1;      // R = max(1, round(b))
    int dx = 0;         // light offset in pixels
    int dy = 0;
    IRect rclip;        // working rectangle

    bool GetValue(std::string_view field, StyleValue& out) const;  // result: enable
    void SetValue(std::string_view field, const StyleValue& value);
    void CopyStyle(const FiEmboss& source);
    // Equal when both are off, else every setting.
    bool StyleEquals(const FiEmboss& other) const;
    void Write(Archive& ar) const;
    // False for a version this program does not know; throws ArchiveError
    // when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar);

    // --- effect stack (FiEmbossRender.cpp) ---------------------------------
    void Update(const Matrix4& V);
    void Clip(IRect& rclip, const IRect& ebox, const IRect& visible);
    void Render(SImage& layer, IPoint origin, const AlphaMask& ai, IPoint aiPos, float op) const;
    [[nodiscard]] int ExportCr(SImage& si, const NdOutline& wol, float op) const;
};
