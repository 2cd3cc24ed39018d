// Colour operations on whole images: the colour shift (saturation and hue
// matrix, opacity, lightness), premultiplication and flattening.
//
// The per-pixel loops are plain integer/float code on one word at a time so
// that GCC vectorises them; target_clones adds an AVX2 body picked at load time
// while the default body still runs on any x86-64.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Check.h"
#include "imaging/SImage.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define VM_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VM_CLONES
#endif

namespace {

struct Matrix3 {
    float m[3][3];
};

Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// The colour twist of the premultiplied channels fused with the opacity and
// lightness step. Twist results are rounded to nearest and saturated to 0..255
// before the integer step, as an 8-bit twist into a second buffer would be.
VM_CLONES void TwistPixels(const uint32_t* __restrict src, uint32_t* __restrict dst, size_t n, const Matrix3& mat,
                           int X, int o)
{
    const float m00 = mat.m[0][0], m01 = mat.m[0][1], m02 = mat.m[0][2];
    const float m10 = mat.m[1][0], m11 = mat.m[1][1], m12 = mat.m[1][2];
    const float m20 = mat.m[2][0], m21 = mat.m[2][1], m22 = mat.m[2][2];
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = src[i];
        const int a = static_cast<int>(p >> 24);
        const float r = static_cast<float>(static_cast<int>((p >> 16) & 255));
        const float g = static_cast<float>(static_cast<int>((p >> 8) & 255));
        const float b = static_cast<float>(static_cast<int>(p & 255));
        float tr = m00 * r + m01 * g + m02 * b;
        float tg = m10 * r + m11 * g + m12 * b;
        float tb = m20 * r + m21 * g + m22 * b;
        tr = std::fmin(std::fmax(tr, 0.0f), 255.0f);
        tg = std::fmin(std::fmax(tg, 0.0f), 255.0f);
        tb = std::fmin(std::fmax(tb, 0.0f), 255.0f);
        const int cr = static_cast<int>(tr + 0.5f);
        const int cg = static_cast<int>(tg + 0.5f);
        const int cb = static_cast<int>(tb + 0.5f);
        const int light = (a * o) >> 8;
        int nr = ((cr * X) >> 8) + light;
        int ng = ((cg * X) >> 8) + light;
        int nb = ((cb * X) >> 8) + light;
        nr = nr < 0 ? 0 : (nr > 255 ? 255 : nr);
        ng = ng < 0 ? 0 : (ng > 255 ? 255 : ng);
        nb = nb < 0 ? 0 : (nb > 255 ? 255 : nb);
        const uint32_t na = static_cast<uint32_t>((a * X) >> 8) & 255u;
        dst[i] = (na << 24) | (static_cast<uint32_t>(nr) << 16) | (static_cast<uint32_t>(ng) << 8) |
                 static_cast<uint32_t>(nb);
    }
}

VM_CLONES void PremultiplyPixels(uint32_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = p[i];
        const uint32_t a = v >> 24;
        const uint32_t r = (((v >> 16) & 255) * a) >> 8;
        const uint32_t g = (((v >> 8) & 255) * a) >> 8;
        const uint32_t b = ((v & 255) * a) >> 8;
        p[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

VM_CLONES void FlattenPixels(uint32_t* p, size_t n, uint32_t bgR, uint32_t bgG, uint32_t bgB)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = p[i];
        const uint32_t ia = 256 - (v >> 24);
        uint32_t r = ((v >> 16) & 255) + ((bgR * ia) >> 8);
        uint32_t g = ((v >> 8) & 255) + ((bgG * ia) >> 8);
        uint32_t b = (v & 255) + ((bgB * ia) >> 8);
        // Only a pixel that breaks the premultiplied rule can pass 255.
        r = r > 255 ? 255 : r;
        g = g > 255 ? 255 : g;
        b = b > 255 ? 255 : b;
        p[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

}  // namespace

int SImage::ColorShift(const float cshift[3], float opacity)
{
    const float H = cshift[0], S = cshift[1], L = cshift[2];
    if (H == 119.5f && S == 120.0f && L == 120.0f && opacity == 1.0f)
        return 1;
    if (!buf)
        return 1;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    SImage shifted;
    // The buffer is filled completely by the twist; no fill needed.
    if (!shifted.Create(w, h, 0, 0))
        return 0;  // Create has reported the missing memory

    const float e = (S - 120.0f) / 120.0f;
    const Matrix3 ms = {{{1 + 0.787329f * e, -0.71516f * e, -0.072169f * e},
                         {-0.212671f * e, 1 + 0.28484f * e, -0.072169f * e},
                         {-0.212671f * e, -0.71516f * e, 1 + 0.927831f * e}}};
    const double theta = (static_cast<double>(H) / 119.5 - 1.0) * M_PI;
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    const Matrix3 mh = {{{0.213f + 0.787f * c - 0.213f * s, 0.715f - 0.715f * c - 0.715f * s,
                          0.072f - 0.072f * c + 0.928f * s},
                         {0.213f - 0.213f * c + 0.143f * s, 0.715f + 0.285f * c + 0.140f * s,
                          0.072f - 0.072f * c - 0.283f * s},
                         {0.213f - 0.213f * c - 0.787f * s, 0.715f - 0.715f * c + 0.715f * s,
                          0.072f + 0.928f * c + 0.072f * s}}};
    const Matrix3 m = Multiply(mh, ms);

    const int X = static_cast<int>(opacity * 256.0f);
    const int o = static_cast<int>((L / 120.0f - 1.0f) * 255.0f * opacity);
    TwistPixels(buf, shifted.buf, n, m, X, o);
    Swap(shifted);  // the old buffer goes with `shifted`
    return 1;
}

void SImage::Premultiply()
{
    if (buf)
        PremultiplyPixels(buf, static_cast<size_t>(w) * static_cast<size_t>(h));
}

int SImage::PremulColors(uint32_t* c, int count)
{
    // Status numbers of the premultiply primitive: -8 null pointer, -6 bad size.
    const long status = (count < 0) ? -6 : (c == nullptr && count > 0) ? -8 : 0;
    if (VM_CHECK_CODE_NAMED("ippiAlphaPremul_8u_AC4IR((Ipp8u*)c,4,sz)", status) != 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = c[i];
        const uint32_t a = v >> 24;
        // c*a/255 rounded to nearest, exact for all 8-bit inputs.
        auto mul = [a](uint32_t x) {
            const uint32_t t = x * a + 128;
            return (t + (t >> 8)) >> 8;
        };
        c[i] = (a << 24) | (mul((v >> 16) & 255) << 16) | (mul((v >> 8) & 255) << 8) | mul(v & 255);
    }
    return 1;
}

void SImage::Flatten(uint32_t background)
{
    if (buf)
        FlattenPixels(buf, static_cast<size_t>(w) * static_cast<size_t>(h), (background >> 16) & 255,
                      (background >> 8) & 255, background & 255);
}
