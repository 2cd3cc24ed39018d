// The PNG writer's own filtering and compression against libpng doing all
// of it: the files must be identical byte for byte.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/Settings.h"
#include "imaging/ImageWriters.h"
#include "imaging/PngFilter.h"

namespace {

using Bytes = std::vector<uint8_t>;

int PaethOf(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Even rows mix flat runs, gradients both ways, stripes and noise; odd rows
// are made for one filter each (empty, flat, a copy of the row above, the
// average or the Paeth prediction from it), so that every filter wins.
Bytes MakeRows(int width, int height, int bytesPerPixel)
{
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    Bytes pixels(rowBytes * height);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + y * rowBytes;
        const uint8_t* above = y ? row - rowBytes : nullptr;
        const int kind = y % 2 && above ? (y / 2) % 5 : -1;
        for (size_t i = 0; i < rowBytes; ++i) {
            const int x = static_cast<int>(i) / bytesPerPixel, c = static_cast<int>(i) % bytesPerPixel;
            const int left = i >= size_t(bytesPerPixel) ? row[i - bytesPerPixel] : 0;
            const int upLeft = above && i >= size_t(bytesPerPixel) ? above[i - bytesPerPixel] : 0;
            seed = seed * 1103515245u + 12345u;
            int v = 0;
            switch (kind) {
            case 0: v = 0; break;
            case 1: v = 100 + c; break;
            case 2: v = above[i]; break;
            case 3: v = (left + above[i]) >> 1; break;
            case 4: v = PaethOf(left, above[i], upLeft); break;
            default:
                switch ((x / 23 + y / 17) % 6) {
                case 0: v = 40 * c; break;
                case 1: v = x * 3 + c * 50; break;
                case 2: v = y * 5 + c * 30; break;
                case 3: v = (x + y) * 7 + c; break;
                case 4: v = static_cast<int>(seed >> 24); break;
                default: v = ((x / 2 + y) % 3) * 90 + c * 10; break;
                }
            }
            row[i] = static_cast<uint8_t>(v);
        }
    }
    return pixels;
}

void AppendToBytes(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// libpng alone, with the writer's header and defaults.
Bytes LibpngFile(const Bytes& pixels, int width, int height, bool transparent, int dpi)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToBytes, nullptr);
    png_set_IHDR(png, info, width, height, 8, transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 dpm = DotsPerMetre(dpi);
    png_set_pHYs(png, info, dpm, dpm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * (transparent ? 4 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes ReadAll(FILE* f)
{
    Bytes out;
    std::rewind(f);
    std::array<uint8_t, 65536> chunk;
    while (const size_t n = std::fread(chunk.data(), 1, chunk.size(), f))
        out.insert(out.end(), chunk.data(), chunk.data() + n);
    return out;
}

struct Case {
    const char* name;
    int width, height;
    bool transparent;
    bool prefiltered;  // rows filtered by a PngRowFilter first, as the export does
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PngWriterMatchesLibpng : public testing::TestWithParam<Case> {};

TEST_P(PngWriterMatchesLibpng, ByteForByte)
{
    const Case& c = GetParam();
    const int bpp = c.transparent ? 4 : 3;
    const Bytes pixels = MakeRows(c.width, c.height, bpp);
    const Bytes expected = LibpngFile(pixels, c.width, c.height, c.transparent, 300);
    ASSERT_FALSE(expected.empty());

    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    PngRowWriter writer;
    ASSERT_TRUE(writer.Begin(f, c.width, c.height, c.transparent, 300));
    const size_t rowBytes = static_cast<size_t>(c.width) * bpp;
    PngRowFilter filter = writer.RowFilter();
    Bytes row(rowBytes);
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* source = pixels.data() + y * rowBytes;
        if (c.prefiltered) {
            std::memcpy(row.data(), source, rowBytes);
            const PngRowFilterType type = filter.Filter(row.data());
            ASSERT_TRUE(writer.WriteFilteredRow(type, row.data()));
        } else {
            ASSERT_TRUE(writer.WriteRow(source));
        }
    }
    ASSERT_TRUE(writer.End());
    const Bytes written = ReadAll(f);
    std::fclose(f);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PngWriterMatchesLibpng,
    testing::Values(Case{"OnePixel", 1, 1, true, false}, Case{"OneRow", 37, 1, true, false},
                    Case{"OneColumn", 1, 41, false, false}, Case{"TinyWindow", 5, 5, false, false},
                    Case{"SmallWindow", 60, 60, true, false}, Case{"JustOver16K", 64, 64, true, true},
                    Case{"RgbManyChunks", 301, 203, false, true}, Case{"RgbaManyChunks", 517, 333, true, true},
                    Case{"RgbaUnfilteredRows", 333, 129, true, false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Every filter wins on some row of the test picture, so the match above
// covers each of them, and a row's filter is the cheapest by libpng's measure.
TEST(PngRowFilter, EveryFilterIsChosenAndIsTheCheapest)
{
    const int width = 517, height = 333;
    const Bytes pixels = MakeRows(width, height, 4);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    PngRowFilter filter(width, height, 4);
    std::array<int, 5> chosen{};
    Bytes row(rowBytes), scratch(4 * rowBytes), other(rowBytes);
    auto cost = [&](const Bytes& bytes) {
        uint64_t sum = 0;
        for (uint8_t v : bytes)
            sum += v < 128 ? v : 256 - v;
        return sum;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels.data() + y * rowBytes;
        std::memcpy(row.data(), source, rowBytes);
        const PngRowFilterType type = filter.Filter(row.data());
        ++chosen[static_cast<int>(type)];
        // Each single filter on its own: none may cost less than the chosen one.
        const uint8_t* prev = y ? source - rowBytes : nullptr;
        for (int only = 0; only < 5; ++only) {
            const unsigned set = 1u | 1u << only;
            (void)FilterPngRow(source, prev, rowBytes, 4, set, scratch.data(), other.data());
            EXPECT_LE(cost(row), cost(other)) << "row " << y << " filter " << only;
        }
    }
    for (int type = 0; type < 5; ++type)
        EXPECT_GT(chosen[type], 0) << "filter " << type << " never chosen";
}

// Every kernel set writes the same four candidates and makes the same choice
// as the portable one, at every width around the vector sizes, with noisy
// rows (all byte values, so the Paeth and mean arithmetic meet their extremes).
TEST(PngRowFilter, KernelsMatchThePortableOne)
{
    for (const PngFilterKernels kernels : {PngFilterKernels::Avx2}) {
        if (!PngFilterKernelsRunHere(kernels))
            continue;
        uint32_t seed = 99;
        for (const int bpp : {3, 4})
            for (int width = 1; width <= 80; ++width) {
                const size_t rowBytes = static_cast<size_t>(width) * bpp;
                Bytes row(rowBytes), prev(rowBytes);
                for (size_t i = 0; i < rowBytes; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    row[i] = static_cast<uint8_t>(seed >> 24);
                    prev[i] = static_cast<uint8_t>(seed >> 16);
                }
                Bytes scratchA(4 * rowBytes), scratchB(4 * rowBytes), outA(rowBytes), outB(rowBytes);
                const auto a = FilterPngRowWith(PngFilterKernels::Portable, row.data(), prev.data(), rowBytes, bpp,
                                                0x1f, scratchA.data(), outA.data());
                const auto b =
                    FilterPngRowWith(kernels, row.data(), prev.data(), rowBytes, bpp, 0x1f, scratchB.data(), outB.data());
                ASSERT_EQ(a, b) << "width " << width << " bpp " << bpp;
                ASSERT_TRUE(scratchA == scratchB) << "width " << width << " bpp " << bpp;
                ASSERT_TRUE(outA == outB);
            }
    }
}

// The image data of a PNG file: its IDAT chunks joined and inflated (zlib
// checks the header and the checksum); empty when it does not inflate to
// `size` bytes.
Bytes InflatedImageData(const Bytes& file, size_t size)
{
    Bytes stream;
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const size_t length = size_t(file[pos]) << 24 | size_t(file[pos + 1]) << 16 | size_t(file[pos + 2]) << 8 | file[pos + 3];
        if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + pos + 8, file.begin() + pos + 8 + length);
        pos += 12 + length;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    Bytes out(size + 1);
    zs.next_in = stream.data();
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return status == Z_STREAM_END && zs.avail_in == 0 && out.size() == size ? out : Bytes{};
}

// At the fast levels long runs of empty rows are written as blocks of their
// own: the data must still inflate, checksum included, to exactly the rows
// libpng filters, whatever the run's length (a run's tail of 0, 1, 2 or more
// bytes after its longest copies), wherever it lies, and however short.
TEST(PngRowWriter, FastLevelsWriteEmptyRowsThatInflateToTheSameRows)
{
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::pair<int, int>> empty;  // [first, end) row ranges made empty
    };
    const Case cases[] = {
        {"all empty", 3000, 40, {{0, 40}}},
        {"first and last", 2051, 30, {{0, 9}, {21, 30}}},
        {"middle, short and long", 1111, 120, {{5, 6}, {10, 12}, {20, 60}, {70, 71}, {80, 119}}},
        // Rows of 1025 bytes: runs of 221, 184 and 147 rows leave tails of 0, 1 and 2.
        {"every tail length", 256, 700, {{5, 226}, {230, 414}, {420, 567}, {570, 610}}},
        {"narrow and tall", 3, 20000, {{100, 9000}, {9001, 19999}}},
    };
    for (int level : {1, 2, 3}) {
        auto settings = std::make_unique<MemorySettings>();
        settings->SetInt(kPngSection, kPngLevelKey, level);
        SetAppSettings(std::move(settings));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", level " << level);
            Bytes pixels = MakeRows(c.width, c.height, 4);
            const size_t rowBytes = static_cast<size_t>(c.width) * 4;
            for (auto [first, end] : c.empty)
                std::fill(pixels.begin() + first * rowBytes, pixels.begin() + end * rowBytes, 0);
            const size_t dataSize = (rowBytes + 1) * c.height;
            const Bytes expected = InflatedImageData(LibpngFile(pixels, c.width, c.height, true, 72), dataSize);
            ASSERT_FALSE(expected.empty());

            FILE* f = std::tmpfile();
            ASSERT_NE(f, nullptr);
            PngRowWriter writer;
            ASSERT_TRUE(writer.Begin(f, c.width, c.height, true, 72));
            for (int y = 0; y < c.height; ++y)
                ASSERT_TRUE(writer.WriteRow(pixels.data() + y * rowBytes));
            ASSERT_TRUE(writer.End());
            const Bytes written = ReadAll(f);
            std::fclose(f);
            EXPECT_TRUE(InflatedImageData(written, dataSize) == expected);
        }
    }
    SetAppSettings(std::make_unique<MemorySettings>());
}

}  // namespace
