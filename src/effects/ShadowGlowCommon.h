// What the four blurred-mask effects (drop shadow, outer glow, inner shadow,
// inner glow) share: sizes derived from the view, their transfer tables,
// saturating rectangle arithmetic and the blurred-mask paint itself.
#pragma once

#include <cstdint>

#include "effects/EffectStack.h"
#include "imaging/HslColor.h"

namespace shadow_glow {

// Every pixel size of these effects (blur radius, shadow distance) is capped
// here: it bounds the blur margins and so the working rectangles.
inline constexpr float kMaxPixels = 100;

// The largest grow radius of the glow outline in outline units (1/64 pixel):
// 2^24 = 262,144 pixels. A spread read from a file can be any finite float;
// the stroker takes a 32-bit 26.6 radius.
inline constexpr double kMaxGrowRadius = 16777216.0;

// Average length of the images of the two unit axes under V's linear part.
float AxisScale(const Matrix4& V);

// size' = size x s_view; the blur radius r = min(size', 100) (never below 0)
// and the reach R = max(1, round(r)).
struct BlurSize {
    float r = 0;
    int rounded = 0;  // round(r): the blur's own radius and the margin unit
    int reach = 1;    // R
};
BlurSize DeriveBlur(float vsize);

// The offset (distance, angle) through V's linear part: its length and
// direction, and the pixel offset of the capped length (half away from zero).
struct ShadowOffset {
    float vdist = 0;
    float vangle = 0;
    int dx = 0;
    int dy = 0;
};
ShadowOffset DeriveOffset(const Matrix4& V, float distance, float angle);

// Rectangle moves that saturate at the int range: object bounds of an
// enormous outline are clamped to it, and a shift must not overflow.
IRect ShiftRect(const IRect& r, int dx, int dy);
IRect GrowRect(const IRect& r, int d);

// Working rectangle (the blurred mask) of the offset effects (drop shadow,
// inner shadow, inner glow with no offset) for the visible area: where it is
// read, the visible area shifted back by the offset, grown by the blur's 2R
// and held to ebox grown by 3R. The coverage it needs is united into rclip.
// Empty when the effect reads nothing but zero coverage there.
IRect OffsetWorkingRect(IRect& rclip, const IRect& ebox, const IRect& visible, int dx, int dy, int reach);

// The transfer curves: knots (0,0) (0.02,0.02) (k,0.98) (1,1) for spread,
// (0,0) (k,0.02) (0.98,0.98) (1,1) for choke. `percent` is held to 0..100 so
// the knots always rise (a file may hold any value).
enum class Knee { Spread, Choke };
// k of the curve; `sharp` (round(r) is 0: no blur) pins the knee where 0 % puts it.
double KneeOf(Knee knee, float percent, bool sharp);
// table[i] = trunc(strength x c(i)), or trunc(strength x (255 - c(i))) when
// inverted, held to 0..255; strength = op x opacity.
void BuildTable(Knee knee, double k, float strength, bool inverted, uint8_t table[256]);

// Opaque 0xFFRRGGBB of an effect colour.
uint32_t OpaqueColor(const HslColor& color);

// The coverage of the working rectangle: a mask of `rect` with the object's
// coverage `ai` (canvas position aiPos) pasted in, blurred by r. False (mask
// empty) when the mask cannot be allocated; that is reported.
// Blurs `mask` in place by `r`; a mask too small for the filter's border
// becomes empty, as the filter would leave it, without a report.
void BlurOrClear(AlphaMask& mask, float r);
[[nodiscard]] bool BlurredCoverage(AlphaMask& mask, const IRect& rect, const AlphaMask& ai, IPoint aiPos, float r);

// The same from an outline rendered with rect's top-left as canvas origin.
[[nodiscard]] bool BlurredOutline(AlphaMask& mask, const IRect& rect, const NdOutline& outline, float r);

}  // namespace shadow_glow
