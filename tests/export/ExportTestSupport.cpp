/*
 * Compares two pictures pixel by pixel and returns their worst mean channel difference. When the
 * sizes differ, a buffer is missing or the difference reaches the limit, it writes both pictures,
 * and in the last case an amplified difference picture too, as PNG files into the output folder so
 * a failing test leaves something to inspect.
 */
#include "ExportTestSupport.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace export_test {

namespace {

// The write's result is ignored: a PNG that cannot be written just leaves no file and never fails
// the test.
void WritePng(const SImage& img, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.w);
    image.height = static_cast<png_uint_32>(img.h);
    image.format = PNG_FORMAT_BGRA;  // premultiplied, but the pictures are opaque
    (void)png_image_write_to_file(&image, path.c_str(), 0, img.buf, 0, nullptr);
}

}  // namespace

double CompareAndKeep(const SImage& a, const SImage& b, const std::string& name, double limit)
{
    // Returning 1e9 exceeds any limit a caller passes, and the failure is already recorded here.
    if (a.w != b.w || a.h != b.h || !a.buf || !b.buf) {
        ADD_FAILURE() << name << ": sizes differ: " << a.w << "x" << a.h << " vs " << b.w << "x" << b.h;
        WritePng(a, OutputFolder() + "/" + name + "_ours.png");
        WritePng(b, OutputFolder() + "/" + name + "_theirs.png");
        return 1e9;
    }
    double sums[3] = {0, 0, 0};
    SImage diff;
    (void)diff.Create(a.w, a.h);
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            const uint32_t p = a.Row(y)[x];
            const uint32_t q = b.Row(y)[x];
            // Each colour channel of the difference picture is four times the larger of the alpha
            // difference and that channel's difference, capped at 255: a difference of 10 shows as
            // 40, and one of 64 or more shows as 255.
            uint32_t d = 0xFF000000u;
            // A difference in alpha alone shows in every channel.
            const int alpha = std::abs(static_cast<int>(p >> 24) - static_cast<int>(q >> 24));
            for (int c = 0; c < 3; ++c) {
                const int u = static_cast<int>((p >> (8 * c)) & 0xFF);
                const int v = static_cast<int>((q >> (8 * c)) & 0xFF);
                sums[c] += std::abs(u - v);
                d |= static_cast<uint32_t>(std::min(255, 4 * std::max(alpha, std::abs(u - v)))) << (8 * c);
            }
            diff.Row(y)[x] = d;
        }
    }
    // Only the three colour channels enter the mean, since alpha shows just in the difference
    // picture; for a 100 by 100 pair whose blue differences sum to 20000, worst is 2.0, which
    // reaches a limit of 2.0 and writes the files.
    const double n = static_cast<double>(a.w) * a.h;
    const double worst = std::max({sums[0], sums[1], sums[2]}) / n;
    if (worst >= limit) {
        const std::string base = OutputFolder() + "/" + name;
        WritePng(a, base + "_ours.png");
        WritePng(b, base + "_theirs.png");
        WritePng(diff, base + "_diff.png");
    }
    return worst;
}

}  // namespace export_test
