// Exact 8-bit box filtering as running sums: the kernel behind AlphaMask::Blur.
//
// Every output is the mean of a (2r+1)x(2r+1) neighbourhood rounded to nearest,
// ties up: (sum + (n-1)/2) / n with n = (2r+1)^2 (n is odd, so a true tie
// cannot occur and "ties up" never matters). The cost per pixel does not grow
// with r.
#pragma once

#include <cstdint>

// Division by a fixed n as a multiply and two shifts:
//   q = ((N * m) >> 32) >> shift,   m = ceil(2^(32+shift) / n).
// Exact for every N <= limit when limit * (m*n - 2^(32+shift)) < 2^(32+shift):
// the rounding error of m, carried through N, then stays below one step of
// 1/n, so it never lifts N/n over the next integer.
struct BoxReciprocal {
    uint32_t m = 0;
    int shift = 0;

    // False when no 32-bit multiplier is exact up to `limit` (limit < 2^32).
    [[nodiscard]] bool Make(uint32_t n, uint32_t limit);
    uint32_t Divide(uint32_t value) const
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(value) * m) >> 32) >> shift;
    }
};

// A single-precision 1/n with trunc(float(v) * scale) == v / n for every
// v <= limit, or 0 when none of the few candidates tried is exact or limit
// reaches 2^24 (where float(v) stops being exact). One multiply where the
// reciprocal above needs two; most radii up to 127 have one.
[[nodiscard]] float BoxFloatScale(uint32_t n, uint32_t limit);

// A single-precision s >= 1/n with floor(v * s), the exact product, equal to
// v / n for every v <= limit, or 0 when there is none or limit reaches 2^24.
// With it one multiply-add rounded toward zero onto 2^23 leaves the quotient
// in the low bits. Most radii up to 127 have one.
[[nodiscard]] float BoxFloorScale(uint32_t n, uint32_t limit);

// The largest sum a box filter of radius r feeds its divider (the rounding
// half included), or 0 when it does not fit 32 bits.
uint32_t BoxSumLimit(int r);

// Two box passes of radius r >= 1 over the region inset by r of a w x h mask:
// the first from `src`, the second from its result, reading the first pass's
// zero border. Writes every byte of `dst` (the border of width r is 0).
// Requires w > 2r and h > 2r; `dst` must not overlap `src`.
void BoxBlurTwice(const uint8_t* src, uint8_t* dst, int w, int h, int r);

// The instruction sets the filter has kernels for. BoxBlurTwice takes the best
// one the processor runs; tests run each of them against the same reference.
// Avx512 needs AVX-512 F, BW and VBMI.
enum class BoxKernels { Portable, Avx2, Avx512 };

[[nodiscard]] bool BoxKernelsRunHere(BoxKernels kernels);

// As above with the given kernels, which must run here.
void BoxBlurTwice(const uint8_t* src, uint8_t* dst, int w, int h, int r, BoxKernels kernels);
