// A document colour: hue, saturation and lightness as floats on the 0..240 scale.
#pragma once

#include <cstdint>

struct HslColor {
    float h = 0;
    float s = 0;
    float l = 0;
    friend bool operator==(const HslColor&, const HslColor&) = default;
};

// 0x00RRGGBB: standard HSL to RGB (hue*360/240 degrees), inputs clamped first,
// saturation at or below 0.0001 gives grey, channels rounded half away from zero.
uint32_t HslToRgb(const HslColor& c);
