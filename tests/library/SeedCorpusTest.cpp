// Writes the fuzz targets' seed corpora (fuzz/corpus/<target>/) and their
// regression inputs (fuzz/regression/<target>/) with the program's own
// writers. Disabled: run it on purpose when a format changes, and review the
// files it rewrites:
//   test_library --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzInputs*'
// The ordinary test run replays every stored input through its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/PackedFile.h"
#include "effects/FiGradient.h"
#include "export/ClipboardBlock.h"
#include "imaging/BitmapMan.h"
#include "imaging/ImageWriters.h"
#include "scene/NdBitmap.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/StBase.h"
#include "support/Shapes.h"

namespace {

namespace fs = std::filesystem;

void Store(const std::string& folder, const std::string& target, const std::string& name,
           const std::vector<uint8_t>& bytes)
{
    const fs::path dir = fs::path(VM_SOURCE_DIR) / "fuzz" / folder / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Prefixed(uint8_t first, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A file written by one of the row writers, read back as bytes.
template <typename Write>
std::vector<uint8_t> WrittenFile(Write write)
{
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(write(f));
    std::fflush(f);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

std::vector<uint8_t> SmallJpeg(int w, int h)
{
    return WrittenFile([&](FILE* f) {
        JpegRowWriter jpeg;
        if (!jpeg.Begin(f, w, h, 72))
            return false;
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 16);
                row[3 * x + 1] = static_cast<uint8_t>(y * 16);
                row[3 * x + 2] = static_cast<uint8_t>((x ^ y) * 8);
            }
            if (!jpeg.WriteRow(row.data()))
                return false;
        }
        return jpeg.End();
    });
}

std::vector<uint8_t> SmallPng(int w, int h, bool alpha)
{
    return WrittenFile([&](FILE* f) {
        PngRowWriter png;
        if (!png.Begin(f, w, h, alpha, 72))
            return false;
        const int bpp = alpha ? 4 : 3;
        std::vector<uint8_t> row(static_cast<size_t>(w) * bpp);
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w * bpp; ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y * 13);
            if (!png.WriteRow(row.data()))
                return false;
        }
        return png.End();
    });
}

void PutUInt32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A PNG chunk with a correct CRC.
void AppendChunk(std::vector<uint8_t>& png, const char* type, uint32_t declaredLength, const std::vector<uint8_t>& data)
{
    const size_t at = png.size();
    png.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        png[at + i] = static_cast<uint8_t>(declaredLength >> (24 - 8 * i));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
}

TEST(SeedCorpus, DISABLED_WriteFuzzInputs)
{
    // --- scenes: a rich one, and one with a picture -------------------------
    NdScene scene;
    auto shape = RectShape(0, 0, 40, 20);
    shape->outshad.enable = shape->stroke.enable = shape->outglow.enable = 1;
    shape->blur = 2;
    scene.Add(std::move(shape));
    auto group = std::make_unique<NdGroup>();
    group->Add(CircleShape(10, 10, 6));
    group->Add(RectShape(0, 0, 8, 8))->blend = BLEND_INTERSECTION;
    scene.Add(std::move(group));
    SImage img;
    ASSERT_TRUE(img.Create(6, 4, 0xFF336699u));
    auto picture = std::make_unique<NdBitmap>();
    picture->bmid = StBase::bitman.AddImage(img);
    const std::string pictureId = picture->bmid;
    scene.Add(std::move(picture));
    Archive ar;
    scene.Write(ar);
    const std::vector<uint8_t> archive = ar.Data();
    const std::vector<uint8_t> packed = PackContainer(kMagicProject, archive, kStepProject);

    Store("corpus", "ProjectRead", "archive", Prefixed(0, archive));
    Store("corpus", "ProjectRead", "packed", Prefixed(1, packed));
    Store("corpus", "ProjectRead", "json",
          Prefixed(2, Text(R"({"obj":[{"typ":1,"d":[[0,0,0],[1,10,0],[3,12,2,12,8,10,10],[2,5,12,0,10]],)"
                           R"("m":{"a":2,"b":0,"c":0,"d":2,"tx":5,"ty":6},"clr":{"b":255,"c":0,"d":0}},)"
                           R"({"typ":0,"obj":[{"typ":2,"d":[[0,0,0],[1,4,0],[1,4,4]]}]}]})")));
    Store("corpus", "ClipboardBlock", "scene", EncodeClipboardBlock(scene));

    // The picture section alone, and the container in its unscrambled form.
    Archive pictures;
    StBase::bitman.SaveUsed(pictures, {pictureId});
    Store("corpus", "BitmapManRead", "one-picture", pictures.Data());
    {
        std::vector<uint8_t> container = packed;
        ScrambleBytes(container.data(), container.size(), kStepProject, false);
        Store("corpus", "PackedContainer", "project", Prefixed(0, container));
    }

    // Records: an outline, the style blocks in the order the fuzz target reads them, a gradient.
    {
        auto s = RectShape(0, 0, 10, 10);
        Archive ol;
        s->ol.Write(ol);
        Store("corpus", "OutlineRead", "rectangle", ol.Data());
        Archive blocks;
        s->grad.fill = FILL_RADIAL;
        s->grad.Write(blocks);
        s->emboss.Write(blocks);
        s->outshad.Write(blocks);
        s->inshad.Write(blocks);
        s->stroke.Write(blocks);
        s->outglow.Write(blocks);
        s->inglow.Write(blocks);
        s->reflect.Write(blocks);
        s->glitter.Write(blocks);
        Store("corpus", "StyleRead", "blocks", blocks.Data());
        Archive gd;
        Gradient({10, 240, 120}, 1, {100, 240, 60}, 0.5f).Write(gd);
        Store("corpus", "GradientRead", "two-stops", gd.Data());
    }

    // Pictures written by the export writers.
    Store("corpus", "JpegRead", "rgb-16x12", SmallJpeg(16, 12));
    Store("corpus", "JpegRead", "rgb-1x1", SmallJpeg(1, 1));
    Store("corpus", "PngMemory", "rgba-9x7", SmallPng(9, 7, true));
    Store("corpus", "PngMemory", "rgb-5x3", SmallPng(5, 3, false));

    // --- regression inputs --------------------------------------------------
    // JSON nested past the parser's limit; a 64-bit type code; a transform
    // far beyond any canvas.
    Store("regression", "ProjectRead", "json-deep-brackets", Prefixed(2, Text(std::string(2048, '['))));
    Store("regression", "ProjectRead", "json-typ-above-int64",
          Prefixed(2, Text(R"({"obj":[{"typ":18446744073709551615,"d":[[0,0,0],[1,4,0],[1,4,4]]}]})")));
    Store("regression", "ProjectRead", "json-huge-matrix",
          Prefixed(2, Text(R"({"obj":[{"typ":1,"d":[[0,0,0],[1,4,0],[1,4,4]],"m":{"a":3e38,"d":3e38}}]})")));
    {
        // A picture object naming a picture the file does not hold.
        std::vector<uint8_t> orphan = archive;
        const auto at = std::find_end(orphan.begin(), orphan.end(), pictureId.begin(), pictureId.end());
        ASSERT_NE(at, orphan.end());
        *at = 'X';
        Store("regression", "ProjectRead", "picture-id-missing", Prefixed(1, PackContainer(kMagicProject, orphan, kStepProject)));
    }
    {
        // A shape whose placement is 3e38 and whose blur is the reader's cap,
        // on a 2-pixel shape.
        NdScene extreme;
        auto tiny = RectShape(0, 0, 2, 2);
        tiny->blur = 1000;
        tiny->outshad.enable = 1;
        extreme.Add(std::move(tiny));
        auto huge = RectShape(0, 0, 2, 2);
        huge->transform = Matrix4::Scale(3e38f, 3e38f);
        huge->outshad.enable = 1;
        extreme.Add(std::move(huge));
        Archive e;
        extreme.Write(e);
        Store("regression", "ProjectRead", "transform-3e38-and-blur-1000",
              Prefixed(1, PackContainer(kMagicProject, e.Data(), kStepProject)));
    }
    {
        // A small stream padded with junk so that the file's size backs a
        // 10 MB announcement (the same trick backs a 1 GiB one with 1 MB).
        std::vector<uint8_t> bomb = PackContainer(kMagicProject, archive, kStepProject);
        ScrambleBytes(bomb.data(), bomb.size(), kStepProject, false);
        PutUInt32(bomb, 4, 10'000'000);
        bomb.resize(bomb.size() + 10'000, 0);
        ScrambleBytes(bomb.data(), bomb.size(), kStepProject, true);
        Store("regression", "ProjectRead", "bomb-trailing-bytes", Prefixed(1, bomb));
    }
    {
        // A 1x1 PNG whose iTXt chunk announces 1.6e9 bytes.
        std::vector<uint8_t> png = SmallPng(1, 1, false);
        png.resize(33);  // signature and IHDR
        AppendChunk(png, "iTXt", 1'600'000'000u, Text("Comment\0\0\0\0\0"));
        std::vector<uint8_t> rest = SmallPng(1, 1, false);
        png.insert(png.end(), rest.begin() + 33, rest.end());
        Store("regression", "PngMemory", "itxt-announces-1.6e9", png);
    }
    {
        // A JPEG whose frame header claims 10000 x 10000 over a few KB.
        std::vector<uint8_t> jpeg = SmallJpeg(16, 16);
        for (size_t i = 0; i + 8 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
                jpeg[i + 5] = 10000 >> 8;
                jpeg[i + 6] = 10000 & 0xFF;
                jpeg[i + 7] = 10000 >> 8;
                jpeg[i + 8] = 10000 & 0xFF;
                break;
            }
        Store("regression", "JpegRead", "claims-10000x10000", jpeg);
    }
}

}  // namespace
