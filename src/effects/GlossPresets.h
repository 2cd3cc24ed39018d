// The gloss presets of the "Shape Presets:" combo. Index 0 ("Custom") writes
// nothing; every other preset writes the curve, opacity, rotation and fade
// together, and resets the gradient direction, through the style key paths so
// that it applies to the whole selection.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "effects/StyleValue.h"

struct GlossPreset {
    const char* label;
    GlossShape shape;  // gloss units
    int opacity;       // shown values
    int rotate;
    int grad;
};

// Entry 0 is "Custom"; its values are unused.
inline constexpr int kGlossPresetCount = 8;
extern const GlossPreset kGlossPresets[kGlossPresetCount];

// The key paths and shown values preset `index` writes ("styles.glitter.shape",
// "styles.glitter.opacity", "styles.glitter.rotate", "styles.glitter.grad",
// "styles.glitter.grada" = 0); empty for "Custom" and for an index out of range.
std::vector<std::pair<std::string, StyleValue>> GlossPresetValues(int index);
