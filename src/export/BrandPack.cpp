/*
 * Builds a folder of logo files from one scene: square PNG icons and favicon.ico, the SVG with
 * black and white one-colour variants, a natural-size PNG and WebP with their <picture> snippet,
 * and a README, plus a preview strip of small sizes on light and dark backgrounds. Square pictures
 * come from RenderLogoSquare, which finds a scale with FitScale and draws through RenderAt. Like
 * LogoRect, both clear the scene's fixedCanvas for the call and put it back afterwards. The
 * one-colour rule is measured once by MeasureInkTone and applied the same way to rasters
 * (MakeOneColour) and to the SVG text (OneColourSvg). The write helpers here go through atomic
 * files and show the save message naming the file; ExportBrandPack stops at the first failure.
 */
#include "export/BrandPack.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/AtomicFile.h"
#include "base/Messages.h"
#include "export/ExportVector.h"
#include "export/RasterExport.h"
#include "imaging/ImageWriters.h"
#include "scene/NdScene.h"

namespace {

// The logo's own bounds at `scale`, whatever the canvas setting: an icon shows
// the mark, not the page around it.
IRect LogoRect(NdScene& scene, float scale)
{
    // Zero makes GetExportRect return the logo's own bounds rather than the canvas; the saved
    // value is restored before returning, so the caller's setting survives.
    const int32_t fixed = scene.fixedCanvas;
    scene.fixedCanvas = 0;
    const IRect r = scene.GetExportRect(scale);
    scene.fixedCanvas = fixed;
    return r;
}

// Renders the logo at `scale` with its bounds' top-left at `offset` of `out`.
bool RenderAt(NdScene& scene, float scale, const IRect& r, IPoint offset, SImage& out)
{
    const int32_t fixed = scene.fixedCanvas;
    scene.fixedCanvas = 0;
    // Subtracting the bounds' top-left lands that corner at `offset`: offset.x 10 with r.left 40
    // passes -30. A render result of 0 counts as success.
    const int result = scene.ExportRender(out, IPoint{offset.x - r.left, offset.y - r.top}, scale);
    scene.fixedCanvas = fixed;
    return result == 0;
}

// The largest scale whose bounds fit `side` pixels. Effect reaches scale with
// the view, so the bounds grow almost linearly: the first guess is close and
// each correction only shrinks.
float FitScale(NdScene& scene, int side, IRect& fitted)
{
    // Scale-1 bounds give the first guess; empty bounds, as when nothing is drawn, return 0, which
    // callers read as failure, and `fitted` is left untouched.
    IRect r = LogoRect(scene, 1);
    if (r.Width() <= 0 || r.Height() <= 0)
        return 0;
    // The longer side is fitted: bounds of 200x100 into 60 pixels start at 0.3.
    float scale = static_cast<float>(side) / static_cast<float>(std::max(r.Width(), r.Height()));
    // Up to six measurements. Each one that still overflows shrinks the scale by side/extent, a
    // further 0.1% under, so rounding in the bounds does not keep it just over: bounds of 64 at
    // 0.3 for a side of 60 give 0.3 x 0.999 x 60/64, about 0.281.
    for (int round = 0; round < 6; ++round) {
        r = LogoRect(scene, scale);
        const int extent = std::max(r.Width(), r.Height());
        if (extent <= 0)
            return 0;
        if (extent <= side)
            break;
        scale *= 0.999f * static_cast<float>(side) / static_cast<float>(extent);
    }
    // `fitted` holds the last bounds measured, which RenderLogoSquare centres on.
    fitted = r;
    return scale;
}

bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    if (WriteFileAtomically(path, data, size))
        return true;
    // The failure is reported here, so callers of WriteBytes return without a message of their
    // own.
    ShowMessage(kCannotSaveText + path);
    return false;
}

bool WriteText(const std::string& path, const std::string& text) { return WriteBytes(path, text.data(), text.size()); }

bool WritePng(const std::string& path, const SImage& image)
{
    // EncodePngRgba shows nothing when it fails (invalid image or libpng error), so the message
    // for an empty result is shown here.
    const std::vector<uint8_t> png = EncodePngRgba(image);
    if (png.empty()) {
        ShowMessage(kCannotSaveText + path);
        return false;
    }
    return WriteBytes(path, png.data(), png.size());
}

bool WriteOneColour(const SImage& logo, const std::string& path, uint32_t rgb, InkTone tone)
{
    SImage img;
    // The copy keeps the caller's logo intact: ExportBrandPack makes both the mono and the inverse
    // PNG from the same 512-pixel render.
    if (!logo.Copy(&img)) {
        ShowMessage(kCannotSaveText + path);
        return false;
    }
    MakeOneColour(img, rgb, tone);
    return WritePng(path, img);
}

bool WriteWebpFile(const std::string& path, SImage& image)
{
    AtomicFile file;
    FILE* f = file.Open(path);
    // Commit runs only after the whole WebP has been written; when opening or writing fails, the
    // file is not committed and the message is shown.
    if (f && WriteWebp(f, image, EXPORT_WEBP_ALPHA, 0) && file.Commit())
        return true;
    ShowMessage(kCannotSaveText + path);
    return false;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::vector<uint8_t> bytes;
    // No message here; the one caller shows the save message for the SVG path.
    if (!ReadWholeFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Each character is replaced on its own, so an existing entity is escaped again: "&amp;" becomes
// "&amp;amp;".
std::string HtmlAttribute(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Ink colours as 0x00RRGGBB: black for the mono variant, white for the inverse.
constexpr uint32_t kMonoColor = 0x000000;
constexpr uint32_t kInverseColor = 0xFFFFFF;

// Written as README.txt at the end of ExportBrandPack; its list names the files that function
// writes.
const char* kReadme =
    "Brand pack\n"
    "==========\n"
    "\n"
    "favicon.ico            the browser tab icon: 16, 32 and 48 pixels in one file;\n"
    "                       link it with <link rel=\"icon\" href=\"favicon.ico\">\n"
    "logo-16.png ...        the logo centred on a transparent square with a small\n"
    "logo-1024.png          margin, at 16, 32, 48, 64, 128, 180, 192, 256, 512 and\n"
    "                       1024 pixels: 16-48 for small icons, 180 the touch icon\n"
    "                       of phone home screens (<link rel=\"apple-touch-icon\">),\n"
    "                       192 and 512 the icons of a web app manifest, 1024 for\n"
    "                       app stores and print proofs\n"
    "logo.svg               the logo as a vector drawing, for any size\n"
    "logo.webp, logo.png    the logo at its own size on transparent, for web pages;\n"
    "                       picture.html holds the <picture> element that serves\n"
    "                       the WebP and falls back to the PNG\n"
    "logo-mono.png/.svg     the logo in one colour (black), for stamps, faxes,\n"
    "                       embossing and single-colour print\n"
    "logo-inverse.png/.svg  the logo in white, for dark backgrounds and photos\n"
    "README.txt             this list\n";

}  // namespace

bool RenderLogoSquare(NdScene& scene, int size, SImage& out)
{
    // A non-positive size fails before any scene work.
    if (size <= 0)
        return false;
    // A margin of one sixteenth on each side, at least one pixel: 16 gives margin 1 and inner 14,
    // 1024 gives 64 and 896.
    const int margin = std::max(size / 16, 1);
    const int inner = std::max(size - 2 * margin, 1);
    IRect r;
    const float scale = FitScale(scene, inner, r);
    // The image starts fully transparent (0), so the margin and the space around a non-square logo
    // stay clear.
    if (scale <= 0 || !out.Create(size, size, 0))
        return false;
    // Centring uses the fitted bounds, not the inner square: an 896x448 logo in 1024 sits at (64,
    // 288). An odd leftover puts the extra pixel on the right or below.
    const IPoint offset{(size - r.Width()) / 2, (size - r.Height()) / 2};
    return RenderAt(scene, scale, r, offset, out);
}

namespace {

// Luminance of straight sRGB values (Rec. 709 weights), 0..1; the SVG filter
// below uses the same weights on the same values.
constexpr float kLumR = 0.2126f, kLumG = 0.7152f, kLumB = 0.0722f;

// Dividing the premultiplied channels (value x alpha / 255) by alpha gives straight values over
// 255, so the result lies in 0..1. Alpha must be non-zero; both callers skip uncovered pixels.
float StraightLuminance(uint32_t p)
{
    const float a = static_cast<float>(p >> 24);
    return (kLumR * static_cast<float>((p >> 16) & 0xFF) + kLumG * static_cast<float>((p >> 8) & 0xFF) +
            kLumB * static_cast<float>(p & 0xFF)) /
           a;
}

}  // namespace

InkTone MeasureInkTone(const SImage& image)
{
    // Tones of the pixels that are mostly covered; edges mix with nothing
    // and would only pull the range toward black.
    float low = 1, high = 0;
    // low starts above any tone and high below, so the first counted pixel sets both; with no
    // counted pixel, high - low is -1 and the default tone is returned.
    for (int y = 0; y < image.h; ++y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < image.w; ++x) {
            if ((row[x] >> 24) < 128)
                continue;
            const float tone = 1 - StraightLuminance(row[x]);
            low = std::min(low, tone);
            high = std::max(high, tone);
        }
    }
    // Below a quarter of the scale the tones do not separate shapes a reader
    // would tell apart in one ink.
    if (high - low < 0.25f)
        return {};
    // Maps tone `low` to ink 0 and `high` to ink 1: low 0.2 and high 0.8 give scale 1.667 and
    // shift 0.333, so a tone of 0.5 inks at 0.5.
    const float scale = 1 / (high - low);
    return {scale, low * scale};
}

void MakeOneColour(SImage& image, uint32_t rgb, InkTone tone)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (int y = 0; y < image.h; ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.w; ++x) {
            const uint32_t coverage = row[x] >> 24;
            if (coverage == 0)
                continue;
            // With the default tone (scale 0, shift -1) the ink is 1 for every pixel, so the
            // variant is a solid silhouette of the coverage.
            const float ink = std::clamp(tone.scale * (1 - StraightLuminance(row[x])) - tone.shift, 0.0f, 1.0f);
            // The new alpha is coverage times ink, rounded: coverage 255 at ink 0.5 gives 128.
            const uint32_t a = static_cast<uint32_t>(std::lround(static_cast<float>(coverage) * ink));
            // Premultiplied: each channel is colour x coverage, rounded.
            row[x] = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 | (b * a + 127) / 255;
        }
    }
}

std::vector<uint8_t> EncodePngRgba(const SImage& image)
{
    // An invalid or empty image gives an empty vector, which every caller here treats as failure.
    if (!image.IsValid() || image.w <= 0 || image.h <= 0)
        return {};
    std::vector<uint8_t> rgba(static_cast<size_t>(image.w) * image.h * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < image.h; ++y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < image.w; ++x, out += 4) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0) {
                // Uncovered pixels are written as all zero, which also keeps the divisions below
                // from dividing by zero.
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Unpremultiplies with rounding: channel 64 at alpha 128 gives (64 x 255 + 64) / 128 =
            // 128.
            out[0] = static_cast<uint8_t>((((p >> 16) & 0xFF) * 255 + a / 2) / a);
            out[1] = static_cast<uint8_t>((((p >> 8) & 0xFF) * 255 + a / 2) / a);
            out[2] = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
            out[3] = static_cast<uint8_t>(a);
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.w);
    png.height = static_cast<png_uint_32>(image.h);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // libpng's simplified API is called twice. With a null buffer it only reports the size it
    // needs; the second call writes into a buffer of that size, and the size it then reports is
    // kept. A row stride of 0 lets libpng derive it from the width.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> MakeIco(const std::vector<std::pair<int, std::vector<uint8_t>>>& images)
{
    std::vector<uint8_t> out;
    // ICO fields are little-endian; put32 writes the low half first.
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);  // reserved
    put16(1);  // icon
    put16(static_cast<uint32_t>(images.size()));
    // Image data follows the 6-byte header and one 16-byte entry per image: with three images the
    // first starts at 54.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (const auto& [side, png] : images) {
        // A side of 256 is written as 0: the field is one byte.
        out.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));
        out.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(1);          // colour planes
        put16(32);         // bits per pixel
        // Each entry records its PNG's byte count and start; the images are appended below in
        // entry order, so the running offset matches.
        put32(static_cast<uint32_t>(png.size()));
        put32(offset);
        offset += static_cast<uint32_t>(png.size());
    }
    for (const auto& entry : images)
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    return out;
}

std::string OneColourSvg(const std::string& svg, uint32_t rgb, InkTone tone)
{
    // The filtered group wraps the body, from just after the '>' of the opening <svg ...> tag to
    // just before the last </svg>. A missing tag, or a close before the open's end, returns the
    // text unchanged.
    const size_t open = svg.find("<svg");
    const size_t openEnd = open == std::string::npos ? open : svg.find('>', open);
    const size_t close = svg.rfind("</svg>");
    if (openEnd == std::string::npos || close == std::string::npos || close < openEnd)
        return svg;
    // The matrix sets the colour to the ink and the alpha to the ink amount
    // of the raster rule (from colour alone); compositing it "in" the
    // drawing's own alpha then multiplies by the coverage. The region spans
    // the whole page so soft shadows and glows keep their edges.
    char head[1024];
    const float s = tone.scale;
    // The alpha row applies -s times the three luminance weights to the colour, plus the constant
    // s - shift. That equals scale x (1 - luminance) - shift, the raster rule. The colour rows are
    // constants: the ink's channels over 255.
    std::snprintf(head, sizeof head,
                  "\n<defs><filter id=\"vm-one-colour\" filterUnits=\"userSpaceOnUse\" x=\"-100%%\" y=\"-100%%\" "
                  "width=\"300%%\" height=\"300%%\" color-interpolation-filters=\"sRGB\">"
                  "<feColorMatrix in=\"SourceGraphic\" type=\"matrix\" values=\"0 0 0 0 %.6g 0 0 0 0 %.6g 0 0 0 0 %.6g "
                  "%.6g %.6g %.6g 0 %.6g\" result=\"ink\"/>"
                  "<feComposite in=\"ink\" in2=\"SourceAlpha\" operator=\"in\"/></filter></defs>\n"
                  "<g filter=\"url(#vm-one-colour)\">",
                  ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                  static_cast<double>(-s * kLumR), static_cast<double>(-s * kLumG), static_cast<double>(-s * kLumB),
                  static_cast<double>(s - tone.shift));
    std::string out;
    out.reserve(svg.size() + 1024);
    out.append(svg, 0, openEnd + 1);
    out += head;
    out.append(svg, openEnd + 1, close - openEnd - 1);
    out += "</g>\n";
    out.append(svg, close, std::string::npos);
    return out;
}

int ExportBrandPack(NdScene& scene, const std::string& folder)
{
    // create_directories reports through `ec` instead of throwing, and an existing folder is not
    // an error; the is_directory test also refuses a path that exists but is not a folder.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        ShowMessage(kCannotSaveText + folder);
        return 1;
    }
    // File names are appended to `dir`, so a trailing slash is added once.
    const std::string dir = folder.back() == '/' ? folder : folder + "/";
    {
        SImage probe;
        // A 16-pixel trial render fails when the scene draws nothing, so an empty scene writes no
        // file and shows the empty-export message instead.
        if (!RenderLogoSquare(scene, 16, probe)) {
            ShowMessage(kEmptyExportText);
            return 1;
        }
    }

    // Square icons, the favicon's sizes kept as PNG bytes for the ICO.
    std::vector<std::pair<int, std::vector<uint8_t>>> favicon;
    for (const int size : kPackSizes) {
        SImage img;
        const std::string path = dir + "logo-" + std::to_string(size) + ".png";
        if (!RenderLogoSquare(scene, size, img)) {
            ShowMessage(kCannotSaveText + path);
            return 1;
        }
        std::vector<uint8_t> png = EncodePngRgba(img);
        if (png.empty() || !WriteBytes(path, png.data(), png.size())) {
            // WriteBytes shows its own message, so only an encoding failure is reported here.
            if (png.empty())
                ShowMessage(kCannotSaveText + path);
            return 1;
        }
        // Only the favicon sizes keep their PNG bytes, and the ICO embeds those same bytes in
        // kPackSizes order.
        if (std::find(std::begin(kFaviconSizes), std::end(kFaviconSizes), size) != std::end(kFaviconSizes))
            favicon.emplace_back(size, std::move(png));
    }
    const std::vector<uint8_t> ico = MakeIco(favicon);
    if (!WriteBytes(dir + "favicon.ico", ico.data(), ico.size()))
        return 1;

    // The vector drawing and its one-colour variants.
    const std::string svgPath = dir + "logo.svg";
    // The SVG is written to disk and read back, since the one-colour variants are made by editing
    // its text.
    if (ExportVector(scene, svgPath, VECTOR_SVG) != 0) {
        ShowMessage(kCannotSaveText + svgPath);
        return 1;
    }
    std::string svg;
    if (!ReadText(svgPath, svg)) {
        ShowMessage(kCannotSaveText + svgPath);
        return 1;
    }
    SImage logo512;
    // This render serves both the tone measurement and the one-colour PNGs, so those PNGs are 512
    // pixels square.
    if (!RenderLogoSquare(scene, 512, logo512)) {
        ShowMessage(kCannotSaveText + dir + "logo-mono.png");
        return 1;
    }
    // One tone drives both SVG variants and both PNG variants, so vector and raster ink alike.
    const InkTone tone = MeasureInkTone(logo512);
    if (!WriteText(dir + "logo-mono.svg", OneColourSvg(svg, kMonoColor, tone)) ||
        !WriteText(dir + "logo-inverse.svg", OneColourSvg(svg, kInverseColor, tone)) ||
        !WriteOneColour(logo512, dir + "logo-mono.png", kMonoColor, tone) ||
        !WriteOneColour(logo512, dir + "logo-inverse.png", kInverseColor, tone))
        return 1;

    // The logo at its own size for web pages: WebP with a PNG fallback.
    const IRect r = LogoRect(scene, 1);
    SImage natural;
    // The size is checked against the WebP limit before the buffer is made, since both the PNG and
    // the WebP come from this one image.
    if (r.Width() > kMaxWebpSide || r.Height() > kMaxWebpSide) {
        ShowMessage(kTooLargeText);
        return 1;
    }
    // Scale 1 and offset (0, 0) draw the bounds exactly into an image of their own size.
    if (!natural.Create(r.Width(), r.Height(), 0) || !RenderAt(scene, 1, r, IPoint{0, 0}, natural)) {
        ShowMessage(kCannotSaveText + dir + "logo.png");
        return 1;
    }
    if (!WritePng(dir + "logo.png", natural))
        return 1;
    if (!WriteWebpFile(dir + "logo.webp", natural))
        return 1;
    // The snippet's width and height are the natural bounds, the size at which both files are
    // written.
    const std::string width = std::to_string(r.Width()), height = std::to_string(r.Height());
    const std::string snippet = "<picture>\n"
                                "  <source srcset=\"" + HtmlAttribute("logo.webp") + "\" type=\"image/webp\">\n"
                                "  <img src=\"" + HtmlAttribute("logo.png") + "\" width=\"" + width +
                                "\" height=\"" + height + "\" alt=\"Logo\">\n"
                                "</picture>\n";
    if (!WriteText(dir + "picture.html", snippet))
        return 1;
    // 0 only when every file, README included, was written.
    return WriteText(dir + "README.txt", kReadme) ? 0 : 1;
}

bool RenderPreviewStrip(NdScene& scene, SImage& out)
{
    constexpr int kGap = 16;
    constexpr uint32_t kLight = 0xFFFFFFFFu;
    constexpr uint32_t kDark = 0xFF202124u;
    // The width is one gap plus each size with its gap: 16 + (16+24+32+48+64+128) + 6 x 16 = 424.
    int width = kGap;
    for (const int size : kPreviewSizes)
        width += size + kGap;
    // Each row is the largest size plus a gap above and below, 160 with these sizes; the top row
    // is light, and the bottom row, filled next, is dark.
    const int rowHeight = kPreviewSizes[std::size(kPreviewSizes) - 1] + 2 * kGap;
    if (!out.Create(width, 2 * rowHeight, kLight))
        return false;
    out.FillRect(IRect{0, rowHeight, width, 2 * rowHeight}, kDark);
    int x = kGap;
    for (const int size : kPreviewSizes) {
        SImage logo;
        // Any size that fails to render, as with an empty scene, fails the whole strip.
        if (!RenderLogoSquare(scene, size, logo))
            return false;
        // Sizes share a baseline at the row's centre line, as they would
        // stand side by side in a toolbar.
        const int y = (rowHeight - size) / 2;
        out.Overlay(logo, IPoint{x, y}, BLEND_OVER);
        // The same logo is drawn over both opaque backgrounds, so the strip stays opaque.
        out.Overlay(logo, IPoint{x, rowHeight + y}, BLEND_OVER);
        x += size + kGap;
    }
    return true;
}

int ExportPreviewStrip(NdScene& scene, const std::string& path)
{
    SImage strip;
    // Any render failure, including an empty scene, shows the empty-export message; a failed write
    // shows the save message inside WritePng.
    if (!RenderPreviewStrip(scene, strip)) {
        ShowMessage(kEmptyExportText);
        return 1;
    }
    return WritePng(path, strip) ? 0 : 1;
}
