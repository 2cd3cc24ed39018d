/*
 * Converts a hue, saturation and lightness on the 0..240 scale to a packed 0x00RRGGBB word; each
 * channel comes from HueChannel, given bounds p and q and the hue shifted by a third.
 */
#include "imaging/HslColor.h"

#include <algorithm>

#include "base/Types.h"

namespace {

double HueChannel(double p, double q, double t)
{
    // The hue offsets passed in stay within -1/3..4/3, so one wrap brings t into 0..1.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

uint32_t ToByte(double v)
{
    return static_cast<uint32_t>(RoundHalfAway(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

uint32_t HslToRgb(const HslColor& c)
{
    const double hue = std::clamp(static_cast<double>(c.h), 0.0, 239.0) / 240.0;
    const double sat = std::clamp(static_cast<double>(c.s), 0.0, 240.0) / 240.0;
    const double lum = std::clamp(static_cast<double>(c.l), 0.0, 240.0) / 240.0;
    double r = lum, g = lum, b = lum;
    if (sat > 0.0001) {
        // Example: lightness 120 and saturation 240 give q 1 and p 0, so hue 0 yields red 255,
        // green 0 and blue 0.
        const double q = lum < 0.5 ? lum * (1 + sat) : lum + sat - lum * sat;
        const double p = 2 * lum - q;
        r = HueChannel(p, q, hue + 1.0 / 3);
        g = HueChannel(p, q, hue);
        b = HueChannel(p, q, hue - 1.0 / 3);
    }
    return (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
}
