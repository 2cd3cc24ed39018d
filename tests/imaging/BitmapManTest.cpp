// The imported-bitmap store: mip chains, level choice, ids, the project's
// picture section and the release of unused pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/BitmapMan.h"
#include "support/Reports.h"

namespace fs = std::filesystem;

namespace {

// Whether `text` is `pattern` with each '#' standing for a run of digits
// (a leading minus allowed).
bool MatchesNumbers(const std::string& text, const std::string& pattern)
{
    size_t t = 0;
    for (char p : pattern) {
        if (p != '#') {
            if (t >= text.size() || text[t++] != p)
                return false;
            continue;
        }
        // A single minus may open each number; start is taken after it, so a bare "-" with no
        // digits still fails the run check below.
        if (t < text.size() && text[t] == '-')
            ++t;
        const size_t start = t;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9')
            ++t;
        if (t == start)
            return false;
    }
    // Trailing text beyond the pattern fails the match: "R12T-3" against "R#T#" uses every
    // character and passes, while "R12T3x" does not.
    return t == text.size();
}

// A picture whose every pixel differs, opaque and premultiplied.
SImage Picture(int width, int height)
{
    SImage img;
    EXPECT_EQ(img.Create(width, height), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.Row(y)[x] = 0xFF000000u | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 11 % 256) << 8 | uint32_t((x ^ y) & 0xFF);
    return img;
}

// The slow reference of one level down: the rounded mean of each 2 x 2 block.
uint32_t MeanOfBlock(const SImage& src, int x, int y)
{
    uint32_t out = 0;
    // Each of the four 8-bit channels is averaged on its own, at shifts 0, 8, 16 and 24.
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum += src.Row(2 * y + dy)[2 * x + dx] >> shift & 0xFF;
        // Adding 2 before dividing by 4 rounds to nearest: a channel sum of 5 gives 1, a sum of 6
        // gives 2.
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

TEST(BitmapMips, DepthPaddingAndLevels)
{
    struct Case {
        int w, h;
        int imgs;
        int w0, h0;        // level 0
        int left, top;     // the picture inside level 0
        int wLast, hLast;  // the last level
    };
    // In each row, level 0 is the picture padded to a multiple of 2^(imgs-1) in both sides and
    // centred. For 640 x 480 the height grows to 512 with 16 blank rows above, and seven halvings
    // end at 5 x 4. Odd sizes such as 5 x 5, or a height of 1, allow no halving at all.
    const Case cases[] = {
        {100, 100, 4, 104, 104, 2, 2, 13, 13},
        {640, 480, 8, 640, 512, 0, 16, 5, 4},
        {104, 104, 5, 112, 112, 4, 4, 7, 7},
        {5, 5, 1, 5, 5, 0, 0, 5, 5},
        {1, 1, 1, 1, 1, 0, 0, 1, 1},
        {1024, 1024, 11, 1024, 1024, 0, 0, 1, 1},
        {65536, 1, 1, 65536, 1, 0, 0, 65536, 1},
    };
    // Collects the reports raised while the loop runs; none are expected, as checked after it.
    Captured cap;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const SImage img0 = Picture(c.w, c.h);
        BitmapEntry entry;
        ASSERT_EQ(entry.CreateMips(img0), 1);
        ASSERT_EQ(entry.imgs, c.imgs);
        EXPECT_EQ(entry.img[0].w, c.w0);
        EXPECT_EQ(entry.img[0].h, c.h0);
        EXPECT_EQ(entry.img[c.imgs - 1].w, c.wLast);
        EXPECT_EQ(entry.img[c.imgs - 1].h, c.hLast);
        // The slot just past the last level stays invalid, marking the end of the chain.
        EXPECT_FALSE(entry.img[c.imgs].IsValid());
        // The picture sits at its offset, the padding is transparent.
        const SImage& level0 = entry.img[0];
        for (int y = 0; y < level0.h; ++y)
            for (int x = 0; x < level0.w; ++x) {
                // Inside the picture's rectangle, level 0 must hold the source pixel shifted by
                // (left, top); everywhere else it must be 0, fully transparent.
                const bool inside = x >= c.left && x < c.left + c.w && y >= c.top && y < c.top + c.h;
                const uint32_t want = inside ? img0.Row(y - c.top)[x - c.left] : 0u;
                ASSERT_EQ(level0.Row(y)[x], want) << x << "," << y;
            }
        // Every later level is exactly half the one above in both sides, and each of its pixels
        // must equal the rounded mean of its 2 x 2 block there.
        for (int m = 1; m < entry.imgs; ++m) {
            ASSERT_EQ(entry.img[m].w * 2, entry.img[m - 1].w);
            ASSERT_EQ(entry.img[m].h * 2, entry.img[m - 1].h);
            for (int y = 0; y < entry.img[m].h; ++y)
                for (int x = 0; x < entry.img[m].w; ++x)
                    ASSERT_EQ(entry.img[m].Row(y)[x], MeanOfBlock(entry.img[m - 1], x, y)) << m << ": " << x << "," << y;
        }
    }
    EXPECT_TRUE(cap.reports.empty());
}

TEST(BitmapMips, HalvingTranslucentPixelsStaysPremultiplied)
{
    SImage img0;
    ASSERT_EQ(img0.Create(64, 64), 1);
    for (int i = 0; i < 64 * 64; ++i) {
        // c = a * k / 255 never exceeds a, and a / 2 and c / 3 are smaller still, so every input
        // pixel is valid premultiplied colour with varied alpha.
        const uint32_t a = (i * 37) % 256, c = a * ((i * 11) % 256) / 255;
        img0.buf[i] = a << 24 | c << 16 | (a / 2) << 8 | c / 3;
    }
    BitmapEntry entry;
    ASSERT_EQ(entry.CreateMips(img0), 1);
    // 64 halves six times down to 1 x 1, giving seven levels without padding.
    ASSERT_EQ(entry.imgs, 7);
    for (int m = 1; m < entry.imgs; ++m)
        for (int i = 0; i < entry.img[m].w * entry.img[m].h; ++i) {
            // The premultiplied rule: after averaging, no colour channel may exceed the alpha of
            // the same pixel.
            const uint32_t p = entry.img[m].buf[i], a = p >> 24;
            ASSERT_LE(p >> 16 & 0xFF, a);
            ASSERT_LE(p >> 8 & 0xFF, a);
            ASSERT_LE(p & 0xFF, a);
        }
}

TEST(BitmapStore, GetBitmapChoosesTheLevel)
{
    BitmapMan store;
    const std::string id = store.AddImage(Picture(100, 100));  // levels 104, 52, 26, 13
    ASSERT_FALSE(id.empty());
    const std::string small = store.AddImage(Picture(5, 5));   // one level
    struct Case {
        const std::string* id;
        float scale;
        int width;
        float level;
    };
    // The table shows the switch points: level 0 is kept at 0.7 and left at 0.6, and level 1 is
    // kept at 0.35 and left at 0.3. Scales above 1 stay at level 0, and a picture with a single
    // level returns that level.
    const Case cases[] = {
        {&id, 1.0f, 104, 1.0f},  {&id, 0.7f, 104, 1.0f},  {&id, 3.0f, 104, 1.0f},
        {&id, 0.6f, 52, 0.5f},   {&id, 0.35f, 52, 0.5f},  {&id, 0.3f, 26, 0.25f},
        {&id, 0.01f, 13, 0.125f},  // the chain runs out
        {&small, 0.1f, 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        float scale = c.scale;
        const SImage* level = store.GetBitmap(*c.id, &scale);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->w, c.width);
        // The scale is rewritten to the chosen level's size relative to level 0, e.g. 26 / 104 =
        // 0.25 for a request of 0.3.
        EXPECT_EQ(scale, c.level);
    }
    // A null scale pointer is accepted and yields level 0.
    EXPECT_EQ(store.GetBitmap(id, nullptr)->w, 104);
    float scale = 0.5f;
    // An unknown id returns null and leaves the caller's scale untouched.
    EXPECT_EQ(store.GetBitmap("no such id", &scale), nullptr);
    EXPECT_EQ(scale, 0.5f);
}

TEST(BitmapStore, PastedPicturesGetDistinctIds)
{
    BitmapMan store;
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = store.AddImage(Picture(3, 2));
        // Ids of added images take the form R, digits, T, digits.
        EXPECT_TRUE(MatchesNumbers(id, "R#T#")) << id;
        ids.insert(id);
    }
    // Two hundred identical pictures still get two hundred distinct ids and entries; equal
    // contents are not merged.
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(store.Count(), 200u);
}

TEST(BitmapStore, AddFileFindsTheSameUnchangedFile)
{
    char pattern[] = "/tmp/vm-bitman-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates a fresh directory for this run's files.
    const fs::path dir = mkdtemp(pattern);
    const fs::path path = dir / "picture.png";
    // The picture is copied into the temporary directory so the broken and wrong-extension files
    // can sit beside it.
    fs::copy_file(fs::path(VM_TESTDATA_DIR) / "pngsuite/png/basn6a08.png", path);
    Captured cap;
    BitmapMan store;
    const std::string id = store.AddFile(path.string());
    const std::string prefix = path.string() + ",";
    // A file's id is its path, a comma and three comma-separated numbers, the last being the file
    // size in bytes.
    EXPECT_EQ(id.compare(0, prefix.size(), prefix), 0) << id;
    EXPECT_TRUE(MatchesNumbers(id.substr(prefix.size()), "#,#,#")) << id;
    EXPECT_EQ(id.substr(id.rfind(',') + 1), std::to_string(fs::file_size(path)));
    // Adding the same unchanged file again returns the same id and creates no second entry.
    EXPECT_EQ(store.AddFile(path.string()), id);
    EXPECT_EQ(store.Count(), 1u);
    ASSERT_NE(store.GetBitmap(id, nullptr), nullptr);
    EXPECT_EQ(store.GetBitmap(id, nullptr)->w, 32);

    // Missing and unreadable files: an empty id, the reader's message, no entry.
    EXPECT_EQ(store.AddFile((dir / "missing.png").string()), "");
    std::ofstream(dir / "broken.png") << "not a picture";
    // A .png whose content cannot be read also gives an empty id, yet adds nothing to the captured
    // messages, which hold only the two lines below.
    EXPECT_EQ(store.AddFile((dir / "broken.png").string()), "");
    std::ofstream(dir / "picture.gif") << "GIF89a";
    EXPECT_EQ(store.AddFile((dir / "picture.gif").string()), "");
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(cap.messages, (std::vector<std::string>{"File couldn't be opened: " + (dir / "missing.png").string(),
                                                      "File extension is not valid: " + (dir / "picture.gif").string()}));
    EXPECT_TRUE(cap.reports.empty());
    // Removes the temporary directory and everything written into it.
    fs::remove_all(dir);
}

TEST(BitmapStore, SaveUsedAndLoadAllRoundTrip)
{
    Captured cap;
    BitmapMan store;
    const std::string kept = store.AddImage(Picture(100, 100));
    const std::string other = store.AddImage(Picture(30, 20));
    const std::string unused = store.AddImage(Picture(7, 7));
    Archive out;
    // Only the listed ids are written, in the listed order, so the loaded store starts with other
    // and lacks unused.
    store.SaveUsed(out, {other, kept});

    BitmapMan loaded;
    Archive in(out.Data());
    ASSERT_EQ(loaded.LoadAll(in), 1);
    // LoadAll must consume exactly the section that SaveUsed wrote.
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(loaded.Entry(0)->id, other);
    EXPECT_EQ(loaded.Entry(1)->id, kept);
    EXPECT_EQ(loaded.GetBitmap(unused, nullptr), nullptr);
    // Level 0 comes back padded again: 104 x 104 allows one level more.
    const BitmapEntry& back = *loaded.Entry(1);
    EXPECT_EQ(back.imgs, 5);
    EXPECT_EQ(back.img[0].w, 112);
    const SImage* original = store.GetBitmap(kept, nullptr);
    for (int y = 0; y < 104; ++y)
        ASSERT_TRUE(std::equal(original->Row(y), original->Row(y) + 104, back.img[0].Row(y + 4) + 4)) << y;

    // Reading the same section again keeps the entries already stored.
    const SImage* before = loaded.GetBitmap(kept, nullptr);
    Archive again(out.Data());
    ASSERT_EQ(loaded.LoadAll(again), 1);
    EXPECT_EQ(loaded.Count(), 2u);
    // Equal pointers mean the existing entry object was kept rather than replaced by the one read.
    EXPECT_EQ(loaded.GetBitmap(kept, nullptr), before);
    EXPECT_TRUE(cap.reports.empty());
}

TEST(BitmapStore, SaveUsedOfAMissingIdReportsAndStaysReadable)
{
    BitmapMan store;
    const std::string id = store.AddImage(Picture(4, 4));
    Archive out;
    {
        // Scoped to the block so that only reports from SaveUsed are counted.
        Captured cap;
        store.SaveUsed(out, {"missing", id});
        ASSERT_EQ(cap.reports.size(), 1u);
        // The missing id raises exactly one check report naming the failed condition nbm!=0.
        EXPECT_NE(cap.reports[0].find("nbm!=0"), std::string::npos);
    }
    BitmapMan loaded;
    Archive in(out.Data());
    // The section stays loadable: the missing id is left out and the known one is read back.
    EXPECT_EQ(loaded.LoadAll(in), 1);
    EXPECT_EQ(loaded.Count(), 1u);
}

// A picture section by hand: version, count, then one entry.
Archive Section(int32_t sectionVersion, int32_t entryVersion, int32_t w, int32_t h, size_t bodyBytes)
{
    Archive ar;
    ar.WriteInt32(sectionVersion);
    ar.WriteInt32(1);
    ar.WriteInt32(entryVersion);
    ar.WriteString("R1T1");
    ar.WriteInt32(1);
    ar.WriteInt32(w);
    ar.WriteInt32(h);
    // The body is filled with 0x7F; the good case needs 24 bytes, 2 x 3 pixels at 4 bytes each,
    // and the other cases shorten it or mismatch it with the size.
    const std::vector<uint8_t> body(bodyBytes, 0x7F);
    ar.WriteBytes(body.data(), body.size());
    return ar;
}

TEST(BitmapStore, LoadAllRefusesBadSectionsQuietly)
{
    struct Case {
        const char* name;
        int32_t sectionVersion, entryVersion, w, h;
        size_t body;
        int result;
    };
    // Each bad case must return 0 and store nothing: the huge and overflowing sizes would need far
    // more than 64 body bytes, and negative or zero sizes are refused.
    const Case cases[] = {
        {"good", 1, 1, 2, 3, 24, 1},
        {"section version 2", 2, 1, 2, 3, 24, 0},
        {"entry version 2", 1, 2, 2, 3, 24, 0},
        {"short body", 1, 1, 2, 3, 23, 0},
        {"huge picture, short body", 1, 1, 65535, 65535, 64, 0},
        {"overflowing size", 1, 1, 0x7FFFFFFF, 0x7FFFFFFF, 64, 0},
        {"negative size", 1, 1, -4, 4, 64, 0},
        {"no pixels", 1, 1, 0, 0, 0, 0},
    };
    Captured cap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Archive out = Section(c.sectionVersion, c.entryVersion, c.w, c.h, c.body);
        BitmapMan store;
        Archive in(out.Data());
        EXPECT_EQ(store.LoadAll(in), c.result);
        EXPECT_EQ(store.Count(), c.result ? 1u : 0u);
    }
    // Every cut of a good section fails cleanly.
    BitmapMan source;
    const std::string id = source.AddImage(Picture(9, 5));
    Archive full;
    source.SaveUsed(full, {id});
    // Each prefix of a valid section, from zero bytes to one byte short of the whole, must make
    // LoadAll return 0.
    for (size_t n = 0; n < full.Data().size(); ++n) {
        BitmapMan store;
        Archive in(full.Data().data(), n);
        ASSERT_EQ(store.LoadAll(in), 0) << "length " << n;
    }
    // The streamed front() is evaluated only when the expectation fails, that is, when reports is
    // not empty.
    EXPECT_TRUE(cap.reports.empty()) << cap.reports.front();
    EXPECT_TRUE(cap.messages.empty());
}

TEST(BitmapStore, FreeBitmapsKeepsWhatIsUsed)
{
    BitmapMan store;
    const std::string live = store.AddImage(Picture(8, 8));        // 8x8, 4x4, 2x2, 1x1: 340 bytes
    const std::string undoOnly = store.AddImage(Picture(100, 100));  // 104, 52, 26, 13 square
    const std::string both = store.AddImage(Picture(5, 5));
    const std::string unused = store.AddImage(Picture(6, 6));
    // Four square levels at 4 bytes per pixel: (10816 + 2704 + 676 + 169) * 4 = 57460.
    const size_t undoOnlyBytes = (104 * 104 + 52 * 52 + 26 * 26 + 13 * 13) * 4;
    // The first list holds history ids, the second live ones. Unused is freed, and the result
    // counts only pictures kept for the first list alone, so undoOnly counts once despite
    // appearing twice, and both is not counted.
    EXPECT_EQ(store.FreeBitmaps({undoOnly, both, undoOnly}, {live, both}), undoOnlyBytes);
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(store.GetBitmap(unused, nullptr), nullptr);
    EXPECT_NE(store.GetBitmap(undoOnly, nullptr), nullptr);
    // Dropping the history leaves only the live pictures, and nothing counted.
    EXPECT_EQ(store.FreeBitmaps({}, {live, both}), 0u);
    EXPECT_EQ(store.Count(), 2u);
    // Both lists empty frees every entry.
    EXPECT_EQ(store.FreeBitmaps({}, {}), 0u);
    EXPECT_EQ(store.Count(), 0u);
}

}  // namespace
