// Sections: record and stops, CubInt, colour table, paint through mask,
// merged stops, text form, archive form, preview fill.
#include "imaging/Gradient.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "base/Archive.h"
#include "base/Check.h"
#include "imaging/AlphaMask.h"
#include "imaging/SImage.h"

namespace {

// Float-to-integer steps that stay defined for any input: NaN gives 0 and
// values are clamped to [lo, hi] before the conversion.
int64_t RoundClamped(double v, double lo, double hi)
{
    if (!(v == v))
        return 0;
    v = v < 0 ? v - 0.5 : v + 0.5;
    v = std::clamp(v, lo, hi);
    return static_cast<int64_t>(v);
}

// 0..255 with NaN as 0; the table builder truncates the result.
float Clamp255(float v) { return v > 0 ? (v < 255 ? v : 255) : 0; }

float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

double HueChannel(double m1, double m2, double h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (6 * h < 1)
        return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1)
        return m2;
    if (3 * h < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

// The document colour conversion without its final rounding: channels 0..1.
void HslToUnitRgb(const GradStop& s, float rgb[3])
{
    const double h = Clamp(s.hue, 0, 239) / 240.0;
    const double sat = Clamp(s.saturation, 0, 240) / 240.0;
    const double l = Clamp(s.lightness, 0, 240) / 240.0;
    if (sat <= 0.0001) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<float>(l);
        return;
    }
    const double m2 = l <= 0.5 ? l * (1 + sat) : l + sat - l * sat;
    const double m1 = 2 * l - m2;
    rgb[0] = static_cast<float>(std::clamp(HueChannel(m1, m2, h + 1.0 / 3), 0.0, 1.0));
    rgb[1] = static_cast<float>(std::clamp(HueChannel(m1, m2, h), 0.0, 1.0));
    rgb[2] = static_cast<float>(std::clamp(HueChannel(m1, m2, h - 1.0 / 3), 0.0, 1.0));
}

std::vector<GradStop> SortedByPosition(const std::vector<GradStop>& stops)
{
    std::vector<GradStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradStop& a, const GradStop& b) { return a.position < b.position; });
    return sorted;
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
inline uint32_t Min255(uint32_t v) { return v < 255 ? v : 255; }

}  // namespace

// --- record and stops ------------------------------------------------------

Gradient::Gradient() : Gradient(HslColor{0, 0, 240}, 1, HslColor{0, 0, 0}, 1) {}

Gradient::Gradient(const HslColor& c0, float op0, const HslColor& c1, float op1)
{
    AddPair(0, op0, c0);
    AddPair(1, op1, c1);
}

void Gradient::AddPair(float position, float opacity, const HslColor& color)
{
    GradStop c;
    c.position = position;
    c.hue = color.h;
    c.saturation = color.s;
    c.lightness = color.l;
    colors.push_back(c);
    GradStop o;
    o.position = position;
    o.opacity = opacity;
    opacs.push_back(o);
}

void Gradient::ClearStops()
{
    colors.clear();
    opacs.clear();
}

bool operator==(const Gradient& a, const Gradient& b)
{
    if (a.smooth != b.smooth || a.colors.size() != b.colors.size() || a.opacs.size() != b.opacs.size())
        return false;
    for (size_t i = 0; i < a.colors.size(); ++i) {
        const GradStop& p = a.colors[i];
        const GradStop& q = b.colors[i];
        if (p.position != q.position || p.hue != q.hue || p.saturation != q.saturation || p.lightness != q.lightness)
            return false;
    }
    for (size_t i = 0; i < a.opacs.size(); ++i) {
        if (a.opacs[i].position != b.opacs[i].position || a.opacs[i].opacity != b.opacs[i].opacity)
            return false;
    }
    return true;
}

// --- CubInt ------------------------------------------------------------------

CubInt::CubInt(int capacity, int smoothFlag) : ns(std::max(capacity - 1, 0)), smooth(smoothFlag)
{
    segs.resize(static_cast<size_t>(ns));
}

void CubInt::Add(float x1, float y1)
{
    if (points++ == 0) {
        lastX = x1;
        lastY = y1;
        return;
    }
    if (!VM_CHECK_NAMED("cur<=ns", cur + 1 <= ns))
        return;
    const float x0 = lastX;
    const float y0 = lastY;
    Segment& s = segs[static_cast<size_t>(cur++)];
    s.x0 = x0;
    s.x1 = x1;
    s.y0 = y0;
    s.y1 = y1;
    if (x1 <= x0) {
        // Degenerate: the cubic stays 0; evaluation returns y0 where x0 == x1.
    } else if (!smooth) {
        s.c = (y0 - y1) / (x0 - x1);
        s.d = (x0 * y1 - y0 * x1) / (x0 - x1);
    } else {
        const float D = x0 * x0 * x0 - 3 * x1 * x0 * x0 - x1 * x1 * x1 + 3 * x0 * x1 * x1;
        s.a = -2 * (y0 - y1) / D;
        s.b = 3 * (y0 - y1) * (x0 + x1) / D;
        s.c = -6 * (y0 - y1) * x0 * x1 / D;
        s.d = (x0 * x0 * x0 * y1 - 3 * x0 * x0 * x1 * y1 - y0 * x1 * x1 * x1 + 3 * y0 * x0 * x1 * x1) / D;
    }
    lastX = x1;
    lastY = y1;
}

float CubInt::Eval(float t) const
{
    VM_CHECK_NAMED("cur==ns", cur == ns);
    if (cur == 0)
        return points > 0 ? lastY : 0;
    if (t < segs[0].x0)
        return segs[0].y0;
    for (int i = 0; i < cur; ++i) {
        const Segment& s = segs[static_cast<size_t>(i)];
        if (s.x0 <= t && t <= s.x1) {
            if (s.x0 == s.x1)
                return s.y0;
            // Term by term, not in Horner form: colour tables are compared
            // with those of other programs, and the two forms round apart.
            return s.a * t * t * t + s.b * t * t + s.c * t + s.d;
        }
    }
    return segs[static_cast<size_t>(cur - 1)].y1;
}

// --- colour table -----------------------------------------------------------

bool Gradient::ColorTable(uint32_t* out, int n, float opacity) const
{
    const size_t nc = colors.size();
    const size_t no = opacs.size();
    if (!VM_CHECK_NAMED("nc>1", nc > 1) || !VM_CHECK_NAMED("no>1", no > 1) || n < 2)
        return false;

    CubInt red(static_cast<int>(nc), smooth), green(static_cast<int>(nc), smooth), blue(static_cast<int>(nc), smooth);
    CubInt alpha(static_cast<int>(no), smooth);
    for (const GradStop& s : SortedByPosition(colors)) {
        float rgb[3];
        HslToUnitRgb(s, rgb);
        red.Add(s.position, rgb[0] * 255);
        green.Add(s.position, rgb[1] * 255);
        blue.Add(s.position, rgb[2] * 255);
    }
    for (const GradStop& s : SortedByPosition(opacs))
        alpha.Add(s.position, s.opacity * opacity * 255);

    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        const float A = Clamp255(alpha.Eval(t));
        const float R = Clamp255(red.Eval(t));
        const float G = Clamp255(green.Eval(t));
        const float B = Clamp255(blue.Eval(t));
        out[i] = Pack(static_cast<uint32_t>(A), static_cast<uint32_t>(R * A / 255), static_cast<uint32_t>(G * A / 255),
                      static_cast<uint32_t>(B * A / 255));
    }
    return true;
}

// --- paint through mask ---------------------------------------------------------

namespace {

// The index of a pixel at offset (u, v) from the gradient origin, 0..n.
//
// Linear: a 16.16 projection onto the gradient direction. Radial: the distance
// through two small tables, S[k] = sqrt(k) scaled for k < 1024 and E[j] =
// 2^(j/2) for the j bits shifted off q = u^2 + v^2 to bring it below 1024, so
// sqrt(q) ~ E[j] * S[q >> j] with no square root per pixel.
//
// The products are taken in 64 bits and the indices clamped: where the classic
// 32-bit form does not overflow the results are the same, and far from the
// origin (a projection beyond 32768 entries, a distance beyond 4096) they stay
// at the end entry instead of wrapping into stray rings and bands.
class GradientIndexer {
public:
    GradientIndexer(int n, float len, float dx, float dy, bool radial) : n_(n)
    {
        if (radial) {
            const double scale = static_cast<double>(n) / len;
            S_[0] = 0;
            for (int k = 1; k < 1024; ++k) {
                // Beyond 2^26 every product with E >= 1024 is already past entry
                // 1000, so the cap changes no index and keeps the products in 64 bits.
                const double s = std::sqrt(static_cast<double>(k)) * scale * 1024 + 0.5;
                S_[k] = s < 67108864.0 ? static_cast<uint64_t>(s) : 67108864u;
            }
            for (int j = 0; j < kMaxShift; ++j)
                E_[j] = static_cast<uint64_t>(std::pow(2.0, j / 2.0) * 1024 + 0.5);
        } else {
            const float len2 = len * len;
            // |sx|, |sy| <= 2^30 and |u|, |v| < 1.25 * 2^31 keep the sums inside 64 bits;
            // the cap only touches gradients far shorter than a pixel.
            sx_ = RoundClamped(static_cast<double>(dx * n / len2 * 65536.0f), -1073741824.0, 1073741824.0);
            sy_ = RoundClamped(static_cast<double>(dy * n / len2 * 65536.0f), -1073741824.0, 1073741824.0);
        }
    }

    // The table index at offset (u, v) from the start point; the kind is a
    // template argument so that loops choose it once.
    template <bool Radial>
    int IndexAs(int64_t u, int64_t v) const
    {
        int64_t idx;
        if constexpr (Radial) {
            const uint64_t au = static_cast<uint64_t>(u < 0 ? -u : u);
            const uint64_t av = static_cast<uint64_t>(v < 0 ? -v : v);
            uint64_t q = au * au + av * av;
            const int j = q < 1024 ? 0 : static_cast<int>(std::bit_width(q)) - 10;
            q >>= j;
            idx = static_cast<int64_t>((E_[j] * S_[q] + (1u << 19)) >> 20);
        } else {
            idx = (v * sy_ + u * sx_ + 32768) >> 16;
        }
        return static_cast<int>(std::clamp<int64_t>(idx, 0, n_));
    }

private:
    // q < 2^64 needs at most 54 shifts.
    static constexpr int kMaxShift = 56;
    int n_;
    int64_t sx_ = 0, sy_ = 0;
    uint64_t S_[1024] = {};
    uint64_t E_[kMaxShift] = {};
};

inline uint32_t Chan(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// One gradient colour Q into pixel `px` at mask value m > 0.
// A mode's combination, chosen at compile time so that the per-pixel loop
// holds no switch.
template <int Mode>
inline uint32_t CombineAs(uint32_t Q, uint32_t px, uint32_t m)
{
    const uint32_t Qa = Q >> 24;
    const uint32_t a = px >> 24;
    switch (Mode) {
    case PAINT_COPY: {
        if (m == 255)
            return Q;
        const uint32_t f = m + 1;
        return Pack(Qa * f >> 8, Chan(Q, 16) * f >> 8, Chan(Q, 8) * f >> 8, Chan(Q, 0) * f >> 8);
    }
    case PAINT_OVER: {
        if (m == 255) {
            if (Qa == 255)
                return Q;
            const uint32_t inv = 256 - Qa;
            return Pack(Min255(Qa + (a * inv >> 8)), Min255(Chan(Q, 16) + (Chan(px, 16) * inv >> 8)),
                        Min255(Chan(Q, 8) + (Chan(px, 8) * inv >> 8)), Min255(Chan(Q, 0) + (Chan(px, 0) * inv >> 8)));
        }
        const uint32_t K = Qa * (m + 1) >> 8;
        const uint32_t inv = 256 - K;
        return Pack(Min255(K + (a * inv >> 8)), Min255((Chan(px, 16) * inv + Chan(Q, 16) * m) >> 8),
                    Min255((Chan(px, 8) * inv + Chan(Q, 8) * m) >> 8), Min255((Chan(px, 0) * inv + Chan(Q, 0) * m) >> 8));
    }
    case PAINT_BEHIND: {
        if (a == 255)
            return px;
        uint32_t L = 256 - a;
        if (m < 255)
            L = L * m >> 8;
        return Pack(Min255(a + (Qa * L >> 8)), Min255(Chan(px, 16) + (Chan(Q, 16) * L >> 8)),
                    Min255(Chan(px, 8) + (Chan(Q, 8) * L >> 8)), Min255(Chan(px, 0) + (Chan(Q, 0) * L >> 8)));
    }
    case PAINT_ATOP: {
        if (a == 0)
            return px;
        uint32_t K = Qa, G = a;
        if (m < 255) {
            G = a * (m + 1) >> 8;
            K = Qa * (m + 1) >> 8;
        }
        const uint32_t inv = 256 - K;
        return Pack(a, Min255((Chan(Q, 16) * G + Chan(px, 16) * inv) >> 8),
                    Min255((Chan(Q, 8) * G + Chan(px, 8) * inv) >> 8), Min255((Chan(Q, 0) * G + Chan(px, 0) * inv) >> 8));
    }
    default:
        return px;
    }
}

}  // namespace

void Gradient::PaintThroughMask(SImage& img, const AlphaMask& mask, IPoint pos, const GradPoint& p0,
                                const GradPoint& p1, float opacity, int mode, bool radial) const
{
    if (!img.buf || !mask.buf)
        return;
    const IRect maskRect{pos.x, pos.y, pos.x + mask.w, pos.y + mask.h};
    const IRect paintRect = img.Bounds().Intersect(maskRect);
    if (paintRect.IsEmpty())
        return;

    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float dz = p1.z - p0.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(len >= 1.1920929e-7f))  // also refuses NaN end points
        return;
    const int n = std::clamp(100 + static_cast<int>(std::min(1.5f * len, 1000.0f)), 10, 1000);

    std::vector<uint32_t> table(static_cast<size_t>(n) + 1);
    if (!ColorTable(table.data(), n + 1, opacity))
        return;

    // Far-away origins are held within 2^29 so that |u|, |v| < 1.25 * 2^31 and
    // u^2 + v^2 fits in 64 unsigned bits.
    const int64_t ox = RoundClamped(p0.x, -536870912.0, 536870912.0);
    const int64_t oy = RoundClamped(p0.y, -536870912.0, 536870912.0);
    const GradientIndexer indexer(n, len, dx, dy, radial);
    const auto paint = [&]<int Mode, bool Radial>() {
        for (int y = paintRect.top; y < paintRect.bottom; ++y) {
            const uint8_t* maskRow = mask.Row(y - pos.y) - pos.x;
            uint32_t* row = img.Row(y);
            const int64_t v = y - oy;
            for (int x = paintRect.left; x < paintRect.right; ++x) {
                const uint32_t m = maskRow[x];
                if (m == 0)
                    continue;
                const uint32_t Q = table[static_cast<size_t>(indexer.IndexAs<Radial>(x - ox, v))];
                row[x] = CombineAs<Mode>(Q, row[x], m);
            }
        }
    };
    // The mode and the kind are chosen once, outside the per-pixel loop.
    const auto paintMode = [&]<int Mode>() {
        if (radial)
            paint.template operator()<Mode, true>();
        else
            paint.template operator()<Mode, false>();
    };
    switch (mode) {
    case PAINT_COPY: paintMode.template operator()<PAINT_COPY>(); break;
    case PAINT_OVER: paintMode.template operator()<PAINT_OVER>(); break;
    case PAINT_BEHIND: paintMode.template operator()<PAINT_BEHIND>(); break;
    case PAINT_ATOP: paintMode.template operator()<PAINT_ATOP>(); break;
    default: break;
    }
}

// --- merged stops -----------------------------------------------------------------

void Gradient::MergedStops(std::vector<MergedStop>& out) const
{
    out.clear();
    const size_t nc = colors.size();
    const size_t no = opacs.size();
    if (!VM_CHECK_NAMED("nc>1", nc > 1) || !VM_CHECK_NAMED("no>1", no > 1))
        return;
    const std::vector<GradStop> sortedColors = SortedByPosition(colors);
    const std::vector<GradStop> sortedOpacs = SortedByPosition(opacs);

    CubInt red(static_cast<int>(nc), 0), green(static_cast<int>(nc), 0), blue(static_cast<int>(nc), 0);
    CubInt opac(static_cast<int>(no), 0);
    std::vector<int> percents;
    percents.reserve(nc + no);
    for (const GradStop& s : sortedColors) {
        float rgb[3];
        HslToUnitRgb(s, rgb);
        red.Add(s.position, rgb[0]);
        green.Add(s.position, rgb[1]);
        blue.Add(s.position, rgb[2]);
        percents.push_back(static_cast<int>(RoundClamped(s.position * 100.0, -1e9, 1e9)));
    }
    for (const GradStop& s : sortedOpacs) {
        opac.Add(s.position, s.opacity);
        percents.push_back(static_cast<int>(RoundClamped(s.position * 100.0, -1e9, 1e9)));
    }
    std::sort(percents.begin(), percents.end());
    percents.erase(std::unique(percents.begin(), percents.end()), percents.end());

    out.reserve(percents.size());
    for (int p : percents) {
        const float t = static_cast<float>(p) / 100.0f;
        out.push_back({t, opac.Eval(t), red.Eval(t), green.Eval(t), blue.Eval(t)});
    }
}

// --- text form ---------------------------------------------------------------------

void Gradient::AppendText(std::string& text) const
{
    char item[128];
    for (size_t i = 0; i < colors.size(); ++i) {
        const GradStop& c = colors[i];
        // The first opacity stop at the smallest distance below 1.0; none such: opaque.
        float best = 1.0f;
        float opacity = 1.0f;
        for (const GradStop& o : opacs) {
            const float distance = std::fabs(o.position - c.position);
            if (distance < best) {
                best = distance;
                opacity = o.opacity;
            }
        }
        std::snprintf(item, sizeof item, "%s[%d,%d,%d,%.2f,%.2f]", i ? "," : "",
                      static_cast<int>(RoundClamped(c.hue * 1.5062761f, -1e9, 1e9)),
                      static_cast<int>(RoundClamped(c.saturation * 0.41666666f, -1e9, 1e9)),
                      static_cast<int>(RoundClamped(c.lightness * 0.41666666f, -1e9, 1e9)), opacity, c.position);
        text += item;
    }
}

// --- archive form --------------------------------------------------------------------

void Gradient::Write(Archive& ar) const
{
    ar.WriteInt32(1);
    ar.WriteInt32(smooth);
    ar.WriteInt32(static_cast<int32_t>(colors.size()));
    ar.WriteInt32(static_cast<int32_t>(opacs.size()));
    for (const GradStop& s : colors) {
        ar.WriteFloat(s.position);
        ar.WriteFloat(s.hue);
        ar.WriteFloat(s.saturation);
        ar.WriteFloat(s.lightness);
    }
    for (const GradStop& s : opacs) {
        ar.WriteFloat(s.position);
        ar.WriteFloat(s.opacity);
    }
}

void Gradient::Read(Archive& ar)
{
    const int32_t version = ar.ReadInt32();
    smooth = ar.ReadInt32();
    const int32_t nc = ar.ReadInt32();
    const int32_t no = ar.ReadInt32();
    if (version > 1)
        throw ArchiveError("gradient record of a newer version");
    // Every painter needs two stops of each kind; a record with fewer is
    // rejected rather than left to fail a checked step on every repaint. The
    // counts must also fit in the bytes left before anything is allocated.
    if (nc < 2 || no < 2)
        throw ArchiveError("gradient record with fewer than two stops");
    if (static_cast<uint64_t>(nc) * 16 + static_cast<uint64_t>(no) * 8 > ar.Remaining())
        throw ArchiveError("gradient stop counts beyond the record");

    // Stops out of order are kept as stored (every consumer sorts a copy). Values
    // are repaired: positions and opacities clamped to 0..1, colours to their
    // scales, NaN to 0, so that no later step meets a value it cannot handle.
    std::vector<GradStop> readColors(static_cast<size_t>(nc));
    std::vector<GradStop> readOpacs(static_cast<size_t>(no));
    for (GradStop& s : readColors) {
        s.position = Clamp(ar.ReadFloat(), 0, 1);
        s.hue = Clamp(ar.ReadFloat(), 0, 239);
        s.saturation = Clamp(ar.ReadFloat(), 0, 240);
        s.lightness = Clamp(ar.ReadFloat(), 0, 240);
    }
    for (GradStop& s : readOpacs) {
        s.position = Clamp(ar.ReadFloat(), 0, 1);
        s.opacity = Clamp(ar.ReadFloat(), 0, 1);
    }
    colors = std::move(readColors);
    opacs = std::move(readOpacs);
}

// --- preview fill ----------------------------------------------------------------------

void Gradient::PreviewFill(SImage& img) const
{
    if (!img.buf || !IsUsable() || start == end)
        return;
    const IRect fillRect = area.Intersect(img.Bounds());
    if (fillRect.IsEmpty())
        return;

    const float dx = static_cast<float>(end.x - start.x);
    const float dy = static_cast<float>(end.y - start.y);
    const float len = std::sqrt(dx * dx + dy * dy);
    const int n = std::clamp(static_cast<int>(std::ceil(std::min(1.5f * len, 1000.0f))), 10, 1000);
    std::vector<uint32_t> table(static_cast<size_t>(n) + 1);
    if (!ColorTable(table.data(), n + 1, 1.0f))
        return;
    const float len2 = len * len;
    const int64_t sx = RoundClamped(static_cast<double>(dx * n / len2 * 65536.0f), -1073741824.0, 1073741824.0);
    const int64_t sy = RoundClamped(static_cast<double>(dy * n / len2 * 65536.0f), -1073741824.0, 1073741824.0);

    for (int y = fillRect.top; y < fillRect.bottom; ++y) {
        uint32_t* row = img.Row(y);
        const int64_t rowPart = (static_cast<int64_t>(y) - start.y) * sy;
        for (int x = fillRect.left; x < fillRect.right; ++x) {
            const int64_t idx = std::clamp<int64_t>(((static_cast<int64_t>(x) - start.x) * sx + rowPart) >> 16, 0, n);
            const uint32_t e = table[static_cast<size_t>(idx)];
            const uint32_t ea = e >> 24;
            if (ea == 255) {
                row[x] = e;
            } else if (ea > 0) {
                const uint32_t p = row[x];
                const uint32_t inv = 256 - ea;
                row[x] = Pack(Min255(ea + (Chan(p, 24) * inv >> 8)), Min255(Chan(e, 16) + (Chan(p, 16) * inv >> 8)),
                              Min255(Chan(e, 8) + (Chan(p, 8) * inv >> 8)), Min255(Chan(e, 0) + (Chan(p, 0) * inv >> 8)));
            }
        }
    }
}
