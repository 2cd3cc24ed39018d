// BrandPack: everything a logo needs on the web and on a desktop, written in
// one step into a folder: favicon.ico, square PNG icons, the SVG, a WebP and
// PNG pair with its <picture> snippet, one-colour variants for light and dark
// backgrounds and a README naming each file. Also the small-size preview
// strip, because a logo that fails at favicon size is the commonest flaw.
//
// Square pictures show the logo's own bounds (the fixed canvas is ignored),
// centred with a margin of 1/16 of the side, on transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/SImage.h"

class NdScene;

// The square sizes of the pack's PNG icons; 180 is the touch icon size of
// mobile home screens, 192 and 512 those of web app manifests.
inline constexpr int kPackSizes[] = {16, 32, 48, 64, 128, 180, 192, 256, 512, 1024};
// The sizes inside favicon.ico.
inline constexpr int kFaviconSizes[] = {16, 32, 48};
// The sizes of the preview strip, smallest first.
inline constexpr int kPreviewSizes[] = {16, 24, 32, 48, 64, 128};

// The logo fitted into a size x size square with the margin; false when the
// scene shows nothing.
[[nodiscard]] bool RenderLogoSquare(NdScene& scene, int size, SImage& out);

// How a logo's tones become the coverage of one ink: a pixel's ink is its
// coverage times clamp(scale x (1 - luminance) - shift), so the darkest part
// of the logo prints solid and the lightest is left out (a white letter on a
// coloured badge stays a letter). A logo without such contrast (one colour,
// or light on nothing) prints as a solid silhouette: scale 0, shift -1.
struct InkTone {
    float scale = 0;
    float shift = -1;
};
[[nodiscard]] InkTone MeasureInkTone(const SImage& image);

// The one-colour variant: every pixel in `rgb` (0x00RRGGBB) with its ink.
void MakeOneColour(SImage& image, uint32_t rgb, InkTone tone);

// A straight-alpha RGBA PNG of a premultiplied image; empty on failure.
[[nodiscard]] std::vector<uint8_t> EncodePngRgba(const SImage& image);

// An ICO file holding PNG-compressed images (the form every current reader
// accepts); each entry is (side, PNG bytes), sides up to 256.
[[nodiscard]] std::vector<uint8_t> MakeIco(const std::vector<std::pair<int, std::vector<uint8_t>>>& images);

// The SVG document drawn in one colour by the same rule, as a filter over
// the whole drawing; the text unchanged when it is not an SVG document.
[[nodiscard]] std::string OneColourSvg(const std::string& svg, uint32_t rgb, InkTone tone);

// Writes the pack into `folder` (created when missing). On failure shows the
// "File could not be saved: " message naming the file; files already written
// stay. 0 on success.
[[nodiscard]] int ExportBrandPack(NdScene& scene, const std::string& folder);

// The logo at each preview size on a light and on a dark background, as one
// PNG. 0 on success; the message on failure.
[[nodiscard]] int ExportPreviewStrip(NdScene& scene, const std::string& path);
// The strip's picture itself (opaque).
[[nodiscard]] bool RenderPreviewStrip(NdScene& scene, SImage& out);
