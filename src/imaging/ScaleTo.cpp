// Area-averaging downscale (super-sampling) and the faded reflection rows.
#include <cmath>
#include <vector>

#include "base/Check.h"
#include "imaging/SImage.h"

namespace {

// One destination pixel along an axis covers the source interval
// [i*ratio, (i+1)*ratio); each source pixel it touches weighs by the overlap,
// normalised so that the weights of a destination pixel sum to one.
struct Tap {
    int index;
    float weight;
};

struct AxisTaps {
    std::vector<int> first;  // first tap of each destination pixel, plus an end marker
    std::vector<Tap> taps;
};

AxisTaps MakeTaps(int srcSize, int dstSize)
{
    AxisTaps axis;
    axis.first.reserve(dstSize + 1);
    const double ratio = static_cast<double>(srcSize) / dstSize;
    for (int i = 0; i < dstSize; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        const double lo = i * ratio, hi = (i + 1) * ratio;
        const int begin = static_cast<int>(std::floor(lo));
        const int end = std::min(srcSize, static_cast<int>(std::ceil(hi)));
        for (int k = begin; k < end; ++k) {
            const double cover = std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k));
            if (cover > 1e-9)
                axis.taps.push_back({k, static_cast<float>(cover / ratio)});
        }
    }
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

// A source row reduced to the destination width, four float channels a pixel.
void ReduceRow(const uint32_t* row, const AxisTaps& xs, int dstWidth, float* out)
{
    for (int x = 0; x < dstWidth; ++x) {
        float b = 0, g = 0, r = 0, a = 0;
        for (int t = xs.first[x]; t < xs.first[x + 1]; ++t) {
            const uint32_t p = row[xs.taps[t].index];
            const float wt = xs.taps[t].weight;
            b += wt * static_cast<float>(p & 255);
            g += wt * static_cast<float>((p >> 8) & 255);
            r += wt * static_cast<float>((p >> 16) & 255);
            a += wt * static_cast<float>(p >> 24);
        }
        out[4 * x] = b;
        out[4 * x + 1] = g;
        out[4 * x + 2] = r;
        out[4 * x + 3] = a;
    }
}

uint32_t RoundChannel(float v)
{
    const float c = v < 0 ? 0 : (v > 255 ? 255 : v);
    return static_cast<uint32_t>(c + 0.5f);
}

}  // namespace

int SImage::ScaleTo(SImage& dest) const
{
    if (!VM_CHECK(dest.buf != NULL) || !buf)
        return 0;
    if (dest.w == 0 || dest.h == 0 || w == 0 || h == 0)
        return 1;
    const AxisTaps xs = MakeTaps(w, dest.w);
    const AxisTaps ys = MakeTaps(h, dest.h);
    const size_t rowFloats = static_cast<size_t>(dest.w) * 4;
    std::vector<float> reduced(rowFloats), sum(rowFloats);
    int reducedRow = -1;  // a source row on a boundary serves two destination rows
    for (int y = 0; y < dest.h; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int t = ys.first[y]; t < ys.first[y + 1]; ++t) {
            const Tap tap = ys.taps[t];
            if (tap.index != reducedRow) {
                ReduceRow(Row(tap.index), xs, dest.w, reduced.data());
                reducedRow = tap.index;
            }
            for (size_t i = 0; i < rowFloats; ++i)
                sum[i] += tap.weight * reduced[i];
        }
        uint32_t* out = dest.Row(y);
        for (int x = 0; x < dest.w; ++x) {
            const float* p = &sum[4 * static_cast<size_t>(x)];
            out[x] = (RoundChannel(p[3]) << 24) | (RoundChannel(p[2]) << 16) | (RoundChannel(p[1]) << 8) |
                     RoundChannel(p[0]);
        }
    }
    return 1;
}

int SImage::ReflectRows(SImage& dest, int ys, int y0, int y1, float opacity) const
{
    // With y0 == y1 the only row in range is y0 itself, shown at full strength
    // (the ratio would otherwise be 0/0).
    const float span = y1 != y0 ? static_cast<float>(y1 - y0) : 1.0f;
    for (int i = 0; i < dest.h; ++i, --ys) {
        if (!VM_CHECK((ys>=0)&&(ys<h)&&(dest.w==w)))
            return 0;
        const float scaled = (1.0f - static_cast<float>(i - y0) / span) * opacity * 65536.0f;
        // Rows past the fade end would give a negative factor: they are skipped.
        if (!(scaled >= 1.0f))
            continue;
        const uint32_t k = scaled >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
        const uint32_t* src = Row(ys);
        uint32_t* out = dest.Row(i);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = src[x];
            if (p == 0)
                continue;
            uint32_t q = 0;
            for (int c = 0; c < 32; c += 8)
                q |= static_cast<uint32_t>(((static_cast<uint64_t>((p >> c) & 255) * k) >> 16) & 255) << c;
            out[x] = q;
        }
    }
    return 1;
}
