// What the emboss renderer shares with its property form: the eight contour
// curves and the height table built from one of them.
#pragma once

#include <cstdint>

#include "imaging/ContourSpline.h"

// The deepest profile the depth control offers (150 %, stored 382.5). Deeper
// ones from a file are held here: the shading folds a height difference back
// only once, so differences past 765 would wrap into nonsense.
inline constexpr float kEmbossMaxDepth = 382.5f;

// Contour curve `index` (0..7, a value outside is held to that range).
const ContourSpline& EmbossContour(int index);

// h[i] = trunc(curve(i / 255) x depth x op) for i = 0..255, depth on its stored
// 0..255 scale (held to 0..kEmbossMaxDepth) and op to 0..1.
void EmbossHeightTable(int contour, float depth, float op, int32_t h[256]);
