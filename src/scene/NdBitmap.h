// NdBitmap: an imported picture. The pixels live once in the bitmap store
// (StBase::bitman) under `bmid`; the object chooses the level that suits the
// current scale and resamples it onto the canvas.
#pragma once

#include "scene/NdObj.h"

class NdBitmap : public NdObj {
public:
    std::string bmid;
    float cshift[3] = {119.5f, 120.0f, 120.0f};
    Matrix4 place;        // level pixels -> canvas pixels
    Matrix4 exportPlace;  // transform x unselected view, for vector export
    SImage* level = nullptr;  // chosen picture level, owned by the store

    NdBitmap() : NdObj(ND_BITMAP) {}

    void CopyTo(NdObj& dst) const override;
    bool Equals(const NdObj& other) const override;
    void CollectColors(std::vector<ColorRef>& colors, bool selectedOnly) override;
    bool GetValue(std::string_view path, StyleValue& out) const override;
    void SetValue(std::string_view path, const StyleValue& value) override;
    int Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo) override;
    int Render(SImage& img, IPoint zpos) override;
    [[nodiscard]] bool Read(Archive& ar) override;
    void Write(Archive& ar) override;
    int Export(cairo_t* cr, SvgWriter* svg) override;

    // Resamples the chosen level into `out`, whose pixel (0, 0) is canvas
    // pixel `origin` (affine warp, cubic interpolation, premultiplied).
    void WarpInto(SImage& out, IPoint origin) const;
};

// Affine resampling with cubic (Catmull-Rom) interpolation. Destination pixel
// (X, Y) takes the source at M^-1 (X, Y), where M maps source pixel (x, y) to
// (a*x + b*y + c, d*x + e*y + f). Taps outside the source count as
// transparent; results are clamped to valid premultiplied pixels.
void WarpAffineCubic(const SImage& src, SImage& dst, const double coeffs[2][3]);
