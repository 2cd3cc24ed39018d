// Looking at scenes: render an object tree into an image and write it as a
// PNG, for tests, reference pictures and debugging by eye.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Matrix4.h"
#include "imaging/SImage.h"

class NdObj;

// Updates `root` with `view` for all three matrices and renders it into a
// new w x h image cleared to 0, with the canvas origin at target pixel zpos.
// 0 on success.
int RenderToImage(NdObj& root, SImage& out, int w, int h, const Matrix4& view = Matrix4(), IPoint zpos = {});

// The image's rows as straight R, G, B, A bytes (the PNG writer's input).
std::vector<uint8_t> StraightRgba(const SImage& img);

// Writes straight RGBA PNG; false when the file cannot be written.
bool WritePng(const SImage& img, const std::string& path);
