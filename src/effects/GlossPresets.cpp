/*
 * A fixed table of gloss presets, and a lookup that turns one of them into setting-name and value
 * pairs for the glitter style. Index 0, the custom entry, and any index out of range give an empty
 * list, so nothing is set.
 */
#include "effects/GlossPresets.h"

namespace {

// The outer points stay at x -1000 and 1000 with y 0; only the two middle points differ between
// presets.
constexpr GlossShape Curve(float x1, float y1, float x2, float y2)
{
    return {{{-1000, 0, 0}, {x1, y1, 0}, {x2, y2, 0}, {1000, 0, 0}}};
}

}  // namespace

// After the name, each entry gives shape, opacity, rotate and grad, in the order GlossPresetValues
// reads them.
const GlossPreset kGlossPresets[kGlossPresetCount] = {
    {"Custom", {}, 0, 0, 0},
    {"Line 1", Curve(-333, 0, 333, 0), 50, 0, 0},
    {"Line 2", Curve(-333, 0, 333, 0), 50, 180, 100},
    {"Arc 1", Curve(-500, 500, 500, 500), 50, 0, 100},
    {"Arc 2", Curve(-500, 500, 500, 500), 50, -180, 75},
    {"Wave 1", Curve(-500, -500, 500, 500), 100, 0, 100},
    {"Wave 2", Curve(-500, 200, 500, -200), 75, 180, 75},
    {"Zigzag", Curve(250, 1000, -250, -1000), 75, 0, 75},
};

std::vector<std::pair<std::string, StyleValue>> GlossPresetValues(int index)
{
    if (index <= 0 || index >= kGlossPresetCount)
        return {};
    const GlossPreset& p = kGlossPresets[index];
    // grada is reset to 0 whichever preset is chosen.
    return {
        {"styles.glitter.shape", p.shape},
        {"styles.glitter.opacity", p.opacity},
        {"styles.glitter.rotate", p.rotate},
        {"styles.glitter.grad", p.grad},
        {"styles.glitter.grada", 0},
    };
}
