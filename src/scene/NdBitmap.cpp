// NdBitmap: picture objects — record, level choice, cubic affine warp,
// composition and export.
#include "scene/NdBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/Archive.h"
#include "base/Check.h"
#include "scene/StBase.h"
#include "svg/SvgEx.h"

// --- the cubic affine warp --------------------------------------------------

namespace {

// Catmull-Rom weights (a = -0.5) for the four taps around a fraction t.
void CubicWeights(double t, double w[4])
{
    // The weights sum to 1 for every t, and at t = 0 they are 0, 1, 0, 0, so whole-pixel positions
    // reproduce the source pixel exactly.
    const double t2 = t * t, t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1;
    w[2] = -1.5 * t3 + 2 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

// Placements are clamped to this many pixels: far beyond any target, and
// small enough that rectangle arithmetic stays inside the int range.
constexpr double kCoordLimit = 1 << 28;

// A NaN fails the self-comparison and maps to 0; infinities and huge values clamp to plus or minus
// kCoordLimit.
int ClampCoord(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

}  // namespace

void WarpAffineCubic(const SImage& src, SImage& dst, const double c[2][3])
{
    // For a missing or empty image, and below for a map that cannot be inverted, the destination
    // is left untouched rather than cleared.
    if (!src.buf || !dst.buf || src.w <= 0 || src.h <= 0)
        return;
    // A determinant that is NaN or has magnitude at most 1e-12 fails this test.
    const double det = c[0][0] * c[1][1] - c[0][1] * c[1][0];
    if (!(std::fabs(det) > 1e-12))
        return;
    // Inverse of the 2x3 map: source = I * (dest - translation).
    const double i00 = c[1][1] / det, i01 = -c[0][1] / det;
    const double i10 = -c[1][0] / det, i11 = c[0][0] / det;
    // Pixels that are skipped are never written, so they keep whatever dst held; both callers pass
    // freshly created images.
    for (int Y = 0; Y < dst.h; ++Y) {
        uint32_t* out = dst.Row(Y);
        for (int X = 0; X < dst.w; ++X) {
            const double dx = X - c[0][2], dy = Y - c[1][2];
            const double sx = i00 * dx + i01 * dy;
            const double sy = i10 * dx + i11 * dy;
            // Outside the reach of every tap: transparent.
            if (!(sx > -2 && sy > -2 && sx < src.w + 1 && sy < src.h + 1))
                continue;
            // The four taps span floor-1 to floor+2; for example, sx = 3.25 uses columns 2 to 5
            // with fraction 0.25.
            const double fx = std::floor(sx), fy = std::floor(sy);
            const int x0 = static_cast<int>(fx) - 1, y0 = static_cast<int>(fy) - 1;
            double wx[4], wy[4];
            CubicWeights(sx - fx, wx);
            CubicWeights(sy - fy, wy);
            double acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                const int y = y0 + j;
                // Taps outside the source add nothing and the weights are not renormalised, so
                // pixels near the border fade toward transparent.
                if (y < 0 || y >= src.h)
                    continue;
                const uint32_t* row = src.Row(y);
                for (int i = 0; i < 4; ++i) {
                    const int x = x0 + i;
                    if (x < 0 || x >= src.w)
                        continue;
                    const double wgt = wx[i] * wy[j];
                    const uint32_t p = row[x];
                    // The four bytes are accumulated separately, lowest byte first, with alpha in
                    // the top byte; each pixel is repacked in the same order.
                    acc[0] += wgt * (p & 0xFF);
                    acc[1] += wgt * ((p >> 8) & 0xFF);
                    acc[2] += wgt * ((p >> 16) & 0xFF);
                    acc[3] += wgt * (p >> 24);
                }
            }
            // Cubic overshoot is clamped, colour never above alpha.
            const int a = std::clamp(static_cast<int>(std::lround(acc[3])), 0, 255);
            uint32_t px = static_cast<uint32_t>(a) << 24;
            for (int k = 0; k < 3; ++k) {
                // Clamping each colour channel to [0, a] keeps the result a valid premultiplied
                // pixel even when cubic overshoot pushes colour above alpha.
                const int v = std::clamp(static_cast<int>(std::lround(acc[k])), 0, a);
                px |= static_cast<uint32_t>(v) << (8 * k);
            }
            out[X] = px;
        }
    }
}

// --- record -------------------------------------------------------------------

void NdBitmap::CopyTo(NdObj& dst) const
{
    // Base fields are copied first. The level pointer is cleared rather than shared, so the copy
    // chooses its own level in its next Update.
    NdObj::CopyTo(dst);
    auto* d = dynamic_cast<NdBitmap*>(&dst);
    if (!VM_CHECK_NAMED("d!=NULL", d != nullptr))
        return;
    d->bmid = bmid;
    std::copy(cshift, cshift + 3, d->cshift);
    d->opacity = opacity;
    d->empty = empty;
    d->level = nullptr;
}

bool NdBitmap::Equals(const NdObj& other) const
{
    if (!NdObj::Equals(other))
        return false;
    const auto* o = dynamic_cast<const NdBitmap*>(&other);
    // Only the record fields are compared; placement, bounds and the chosen level do not take
    // part.
    return o && bmid == o->bmid && std::equal(cshift, cshift + 3, o->cshift) && opacity == o->opacity;
}

void NdBitmap::CollectColors(std::vector<ColorRef>& colors, bool selectedOnly)
{
    NdObj::CollectColors(colors, selectedOnly);
    // A selected picture offers its colour shift as one more adjustable colour, after whatever the
    // base collects.
    if (selected)
        colors.push_back(cshift);
}

bool NdBitmap::GetValue(std::string_view path, StyleValue& out) const
{
    if (!selected || path != "styles.general.opacity")
        return false;
    // Opacity is exposed as a percentage; for example, 0.5 becomes 50, rounded half away from
    // zero.
    out = RoundHalfAway(static_cast<double>(opacity) * 100);
    return true;
}

void NdBitmap::SetValue(std::string_view path, const StyleValue& value)
{
    const int* v = std::get_if<int>(&value);
    if (!selected || !v || path != "styles.general.opacity")
        return;
    // Values that are not ints are ignored; 150 clamps to 1.0; clearing valid forces a redraw.
    opacity = std::clamp(*v / 100.0f, 0.0f, 1.0f);
    valid = 0;
}

void NdBitmap::Write(Archive& ar)
{
    // The write order must match Read: base, version, picture id, three shift floats, then
    // opacity.
    WriteBase(ar);
    ar.WriteInt32(kVersion);
    ar.WriteString(bmid);
    for (float v : cshift)
        ar.WriteFloat(v);
    ar.WriteFloat(opacity);
}

bool NdBitmap::Read(Archive& ar)
{
    // Newer record versions are refused; all accepted versions are read with the same layout.
    if (!ReadBase(ar) || ar.ReadInt32() > kVersion)
        return false;
    bmid = ar.ReadString();
    const float defaults[3] = {119.5f, 120.0f, 120.0f};
    // Each non-finite shift component falls back to the matching member default.
    for (int i = 0; i < 3; ++i)
        cshift[i] = FiniteOr(ar.ReadFloat(), defaults[i]);
    opacity = std::clamp(FiniteOr(ar.ReadFloat(), 1.0f), 0.0f, 1.0f);
    // The pictures are read before the objects that use them. An object whose
    // id the store does not hold draws nothing; the enclosing group drops it
    // once read (NdGroup::ReadGroup).
    const SImage* si = StBase::bitman.GetBitmap(bmid, nullptr);
    // This lookup is made without a scale and only decides whether the picture exists; the level
    // itself is chosen in Update.
    empty = (si && si->IsValid()) ? 0 : 1;
    level = nullptr;
    valid = 0;
    return true;
}

// --- update and render ----------------------------------------------------------

int NdBitmap::Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo)
{
    // A valid object returns at once, keeping its cached placement, level and bounds.
    if (valid)
        return 0;
    // exportPlace always uses the unselected view m0, so export output does not depend on whether
    // the object is selected.
    exportPlace = transform * m0;
    const Matrix4 P = transform * (selected ? mo : m0);
    if (empty) {
        bounds = {};
        level = nullptr;
        return 0;
    }
    // s is the mean length of P's first two column vectors; for example, scale 2 in x and 4 in y
    // gives 3. s is passed by address, and the value it holds after the call is what the placement
    // divides by.
    float s = (std::sqrt(P.m[0] * P.m[0] + P.m[1] * P.m[1]) + std::sqrt(P.m[4] * P.m[4] + P.m[5] * P.m[5])) / 2;
    SImage* si = StBase::bitman.GetBitmap(bmid, &s);
    // A missing or invalid level makes the object draw nothing for this update, with empty bounds.
    if (!VM_CHECK_NAMED("(si!=NULL)&&(si->IsValid()!=0)", (si != nullptr) && (si->IsValid() != 0))) {
        level = nullptr;
        bounds = {};
        return 0;
    }
    level = si;
    const float w = static_cast<float>(si->w), h = static_cast<float>(si->h);
    // Centres the level on the object's origin, scales by 1/s from level pixels to object units,
    // then applies P.
    place = Matrix4::Translate(-w / 2, -h / 2) * Matrix4::Scale(1 / s, 1 / s) * P;

    const Point3 corners[4] = {place.MapPoint(0, 0), place.MapPoint(w, 0), place.MapPoint(w, h),
                               place.MapPoint(0, h)};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point3& p : corners) {
        x0 = std::min<double>(x0, p.x);
        x1 = std::max<double>(x1, p.x);
        y0 = std::min<double>(y0, p.y);
        y1 = std::max<double>(y1, p.y);
    }
    // The bounds are taken from all four mapped corners with a one-pixel margin; for example, a
    // span from 10.2 to 20.7 gives 10 to 22.
    bounds = {ClampCoord(std::floor(x0)), ClampCoord(std::floor(y0)), ClampCoord(std::ceil(x1) + 1),
              ClampCoord(std::ceil(y1) + 1)};
    // Glitter and reflection are refreshed from the new placement and bounds on every rebuild.
    if (glitter.enable)
        glitter.Update(w / 2, h / 2, place);
    if (reflect.enable)
        reflect.Update(bounds);
    return 0;
}

void NdBitmap::WarpInto(SImage& out, IPoint origin) const
{
    if (!level)
        return;
    // The linear part and translation of place become the warp coefficients, shifted by origin so
    // that out's pixel (0, 0) lands on canvas pixel origin.
    const double coeffs[2][3] = {{place.m[0], place.m[4], static_cast<double>(place.m[12]) - origin.x},
                                 {place.m[1], place.m[5], static_cast<double>(place.m[13]) - origin.y}};
    WarpAffineCubic(*level, out, coeffs);
}

int NdBitmap::Render(SImage& img, IPoint zpos)
{
    // When BeginLayerRender declines, nothing is drawn and 0 is returned.
    if (!BeginLayerRender(img, zpos))
        return 0;
    // The layer is rebuilt only for a non-empty, stale object; otherwise the existing layer is
    // composited as it is.
    if (!empty && !valid) {
        const int e = BuildLayer(
            [this] {
                // A failed Create yields 1, and BuildLayer's nonzero result is returned before
                // valid is set, so the next Render tries the build again.
                if (!gimg.Create(grect.Width(), grect.Height(), 0, 1))
                    return 1;
                WarpInto(gimg, {grect.left, grect.top});
                // The colour shift and opacity are applied after the warp, on the layer's pixels.
                gimg.ColorShift(cshift, opacity);
                if (glitter.enable)
                    glitter.Render(gimg, {-grect.left, -grect.top}, 1.0f);
                return 0;
            },
            1.0f);
        if (e)
            return e;
        valid = 1;
    }
    CompositeLayer(img, zpos);
    return 0;
}

// --- export ---------------------------------------------------------------------

int NdBitmap::Export(cairo_t* cr, SvgWriter* svg)
{
    if (empty)
        return 0;
    if (cr) {
        // Vector output uses the full picture from the store rather than the on-screen level.
        SImage* full = StBase::bitman.GetBitmap(bmid, nullptr);
        if (!full || !full->IsValid())
            return 0;
        SImage si;
        // The shift is applied to a copy, so the picture held by the store stays unchanged.
        if (!VM_CHECK_NAMED("_si->Copy(&si)", full->Copy(&si)))
            return 1;
        si.ColorShift(cshift, opacity);
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, si.w);
        // The buffer is handed to cairo directly, so its rows must be packed at exactly 4 bytes
        // per pixel.
        if (!VM_CHECK_NAMED("stride==si.w*4", stride == si.w * 4))
            return 1;
        // The full picture is centred on the object's origin and then placed with the
        // unselected-view transform.
        const Matrix4 M = Matrix4::Translate(-si.w / 2.0f, -si.h / 2.0f) * exportPlace;
        cairo_matrix_t cm;
        // cairo_matrix_init takes xx, yx, xy, yy, x0, y0, which are the same six entries WarpInto
        // reads from place.
        cairo_matrix_init(&cm, M.m[0], M.m[1], M.m[4], M.m[5], M.m[12], M.m[13]);
        // The surface only borrows si's pixels; it is declared after si, so it is destroyed before
        // si.
        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(si.buf), CAIRO_FORMAT_ARGB32, si.w,
                                                si.h, stride),
            &cairo_surface_destroy);
        cairo_save(cr);
        cairo_transform(cr, &cm);
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // The restore drops the context's reference before `si` goes; a PDF
        // surface has copied the pixels by then (finish forces it).
        cairo_restore(cr);
        cairo_surface_finish(surface.get());
    }
    // SVG receives a raster of the current on-screen warp, which needs the bounds and level from
    // Update.
    if (svg && !bounds.IsEmpty() && level) {
        SImage img;
        if (!img.Create(bounds.Width(), bounds.Height(), 0, 1))
            return 1;
        WarpInto(img, {bounds.left, bounds.top});
        (void)VM_CHECK_NAMED("img.ColorShift(cshift,opacity)", img.ColorShift(cshift, opacity));
        svg->image(img, bounds.left, bounds.top);
    }
    return 0;
}
