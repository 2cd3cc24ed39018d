// SvgWriter: the program's own SVG writer. Outlines feed path commands into
// it, fills and gradients turn the current path into elements, clip groups wrap
// the objects that need them and raster-only effects are embedded as base64
// PNG images. Duplicate clip paths and gradients share one definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SImage;

// A colour with channels in 0..1.
struct SvgColor {
    float r = 0;
    float g = 0;
    float b = 0;
};

// A box given to the fills instead of the current path.
struct SvgBox {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

class SvgWriter {
public:
    SvgWriter(int width, int height);

    // --- path commands (pixels) ---
    void bpath();
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void QuadTo(float cx, float cy, float x, float y);
    void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void epath();

    // --- gradients ---
    void LinearGradient(float x1, float y1, float x2, float y2);
    void RadialGradient(float cx, float cy, float r);
    void AddStop(float offset, SvgColor color, float opacity);

    // --- fills: on the current path, or on `box` when given ---
    void FillColor(SvgColor color, float opacity, const SvgBox* box = nullptr);
    void FillGradient(const SvgBox* box = nullptr);

    // --- clip groups ---
    void bclip();
    void eclip();

    // --- pictures ---
    // Encodes a copy of `picture` (Enc64Png works in place on its own image).
    void image(const SImage& picture, int x, int y);

    // --- document ---
    // Returns false when the file cannot be written.
    [[nodiscard]] bool Write(const std::string& path) const;
    // The whole document with CR LF line ends, as Write stores it.
    std::string Document() const;

    const std::string& PathText() const { return path_; }
    const std::string& Body() const { return body_; }

private:
    int width_;
    int height_;
    std::string path_;
    float curX_ = 0;
    float curY_ = 0;
    std::string gradientOpen_;
    std::string gradientClose_;
    std::string body_;
    std::vector<std::string> clips_;
    std::vector<std::string> gradients_;
};

// "%.2f" without trailing zeros and dot ("12.50" -> "12.5", "-0.00" -> "-0").
std::string SvgNumber(float v);
