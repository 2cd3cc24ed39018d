// The interface image store: lookups by exact name, the first of two equal
// names, damaged files refused at read time, the invalid-data exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "imaging/SImage.h"
#include "ui/platform/ResManager.h"

namespace {

// A w x 1 PNG of one colour, written by the image writer of the core.
std::vector<uint8_t> TinyPng(int width, uint32_t colour)
{
    SImage img;
    EXPECT_TRUE(img.Create(width, 1, colour));
    std::string base64;
    EXPECT_EQ(img.Enc64Png(base64), 1);
    // Decode the base64 form back to bytes.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Base64 decoding: each character adds 6 bits to acc, and whenever 8 or more are pending the
    // top 8 of them form a byte, so 4 characters give 24 bits and 3 bytes. A padding '=' is not in
    // the alphabet and ends the loop, and the leftover bits are dropped.
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : base64) {
        const size_t v = alphabet.find(ch);
        if (v == std::string::npos)
            break;
        // acc only grows, and old bits shift out past 32; no more than 13 bits are ever pending,
        // and the byte taken below uses only those, so the overflow does no harm.
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

class ResManagerTest : public UiTest {};

TEST_F(ResManagerTest, ExactNamesAndTheFirstOfTwoWins)
{
    // Both "folder.png" entries differ in width (3 and 5), so the width checks below show which of
    // the two a lookup returned.
    const auto packed = ResManager::Pack({{"folder.png", TinyPng(3, 0xFF0000FFu)},
                                          {"folder.png", TinyPng(5, 0xFFFF0000u)},
                                          {"page.png", TinyPng(7, 0xFF00FF00u)}});
    ResManager store;
    ASSERT_TRUE(store.LoadFromMemory(packed.data(), packed.size()));
    // Entries keeps both entries with the equal name, so there are 3.
    ASSERT_EQ(store.Entries().size(), 3u);
    SImage img;
    ASSERT_TRUE(store.GetImage("folder.png", img));
    EXPECT_EQ(img.w, 3);
    EXPECT_EQ(img.Row(0)[0] >> 24, 0xFFu);
    ASSERT_TRUE(store.GetImage("page.png", img));
    EXPECT_EQ(img.w, 7);

    // A name differing only in case is unknown: reported as "dsz>0", img untouched.
    EXPECT_FALSE(store.GetImage("Folder.png", img));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Error in line: dsz>0"), std::string::npos);
    // The failed lookup left img as it was: still the 7-wide image from page.png.
    EXPECT_EQ(img.w, 7);
    reports.clear();
}

TEST_F(ResManagerTest, EntryOfSizeZeroIsUnknown)
{
    // An entry with no bytes is stored and loads without error, but GetImage treats it as unknown
    // and reports once, as with a name that is not there.
    const auto packed = ResManager::Pack({{"empty.png", {}}});
    ResManager store;
    ASSERT_TRUE(store.LoadFromMemory(packed.data(), packed.size()));
    SImage img;
    EXPECT_FALSE(store.GetImage("empty.png", img));
    EXPECT_EQ(reports.size(), 1u);
    reports.clear();
}

// Content built by hand, to damage single fields.
std::vector<uint8_t> Content(int32_t indexLength, int32_t dataLength, int32_t count, const std::vector<uint8_t>& rest)
{
    // Each header field is written as 32 bits, lowest byte first, giving 12 bytes before rest: 10
    // becomes 10, 0, 0, 0 and -1 becomes four 0xFF bytes.
    std::vector<uint8_t> c;
    for (int32_t v : {indexLength, dataLength, count})
        for (int s = 0; s < 32; s += 8)
            c.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
    c.insert(c.end(), rest.begin(), rest.end());
    return c;
}

TEST_F(ResManagerTest, DamagedContentIsRefused)
{
    // One entry "a" (offset 0, size 4) and 4 data bytes, then broken variants.
    const std::vector<uint8_t> entry = {'a', 0, 0, 0, 0, 0, 4, 0, 0, 0};
    // An entry is the name with its ending zero, then offset and size as 32-bit values, lowest
    // byte first, 10 bytes in all. Here the offset is 2, and with size 4 the entry ends at byte 6,
    // past the 4 data bytes.
    const std::vector<uint8_t> entryPastData = {'a', 0, 2, 0, 0, 0, 4, 0, 0, 0};
    // The top byte 0x80 makes the offset 0x80000000, negative as a signed 32-bit value.
    const std::vector<uint8_t> entryNegative = {'a', 0, 0, 0, 0, 0x80, 4, 0, 0, 0};
    // Ten name bytes with no zero fill the whole index, so the name never ends within it.
    const std::vector<uint8_t> unterminated = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    // Appends the 4 data bytes that the header's data length of 4 describes.
    auto with = [](std::vector<uint8_t> v) {
        v.insert(v.end(), {1, 2, 3, 4});
        return v;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        bool ok;
    };
    // The sound case is 12 header bytes, a 10-byte index and 4 data bytes, 26 in all. The broken
    // cases claim an index of 100 or data of 40, ask for 2 entries (20 index bytes) from a 10-byte
    // index, give a count of -1, or offer 3 bytes, too few for the header.
    const Case cases[] = {
        {"sound", Content(10, 4, 1, with(entry)), true},
        {"entry past the data", Content(10, 4, 1, with(entryPastData)), false},
        {"negative offset", Content(10, 4, 1, with(entryNegative)), false},
        {"name without end", Content(10, 4, 1, with(unterminated)), false},
        {"index past the content", Content(100, 4, 1, with(entry)), false},
        {"data past the content", Content(10, 40, 1, with(entry)), false},
        {"more entries than the index holds", Content(10, 4, 2, with(entry)), false},
        {"negative count", Content(10, 4, -1, with(entry)), false},
        {"short content", {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        // Each content gets the interface-image magic and step, so only the content differs
        // between cases.
        const auto packed = PackContainer(kMagicInterfaceImages, c.content, kStepInterfaceImages);
        ResManager store;
        EXPECT_EQ(store.LoadFromMemory(packed.data(), packed.size()), c.ok) << c.name;
    }
    // Another file kind's step or magic is refused too.
    const auto otherStep = PackContainer(kMagicInterfaceImages, cases[0].content, kStepShapes + 2);
    ResManager store;
    EXPECT_FALSE(store.LoadFromMemory(otherStep.data(), otherStep.size()));
}

TEST_F(ResManagerTest, EmptyOrMissingFileShowsTheMessageAndEnds)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "vm_ui_resman";
    // An empty ires.dat; the stream is closed at the end of the braces, before loading.
    fs::create_directories(folder / "data");
    { std::ofstream(folder / "data" / "ires.dat", std::ios::binary); }
    std::vector<std::string> messages;
    // The hooks record the message and the exit code instead of showing a box and ending the test
    // process; both earlier hooks are restored at the end.
    auto previousMessage = SetMessageHook([&](const std::string& t) { messages.push_back(t); });
    int exitCode = -1;
    auto previousExit = ResManager::SetExitHook([&](int code) { exitCode = code; });
    ResManager store;
    EXPECT_FALSE(store.Load(folder.string()));
    // The exit code is 0 even though the load failed.
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 checks only that the message begins with this text.
    EXPECT_EQ(messages[0].rfind("Data file (ires.dat) is not valid or corrupted, please reinstall software from the "
                                "official website ",
                                0),
              0u);
    // Second case: the folder is gone, so the file is missing; the same exit follows.
    fs::remove_all(folder);
    exitCode = -1;
    ResManager missing;
    EXPECT_FALSE(missing.Load(folder.string()));
    EXPECT_EQ(exitCode, 0);
    ResManager::SetExitHook(previousExit);
    SetMessageHook(previousMessage);
}

TEST_F(ResManagerTest, ShippedFileHasEveryNameTheProgramAsksFor)
{
    // Built by vmdata into the build folder beside this test program; skipped
    // where the data is not built.
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    std::ifstream in(folder + "/data/ires.dat", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "data/ires.dat not built";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResManager store;
    ASSERT_TRUE(store.LoadFromMemory(bytes.data(), bytes.size()));
    const char* names[] = {"160.png", "application_form_edit.png", "application_go.png",
        "application_view_detail.png", "application_view_gallery.png", "application_view_icons.png",
        "application_view_tile.png", "arrow_circle_225.png", "arrow_circle_double_135.png",
        "arrow_rotate_anticlockwise.png", "block.png", "books.png", "chart_organisation.png", "color_wheel.png",
        "cross_circle.png", "cursor24.png", "disk_2.png", "document_horizontal_text.png", "door_out.png",
        "exclamation_2.png", "folder.png", "help.png", "house.png", "image_add.png", "image_edit.png",
        "lightbulb.png", "lightning.png", "lock.png", "magnifier_2.png", "magnifier_zoom_in.png", "page.png",
        "page_copy.png", "page_paste.png", "page_refresh.png", "page_save.png", "printer_2.png", "shape_group.png",
        "shape_handles.png", "shape_move_back.png", "shape_move_front.png", "shape_square_add.png",
        "shape_square_edit.png", "shape_square_key.png", "table_edit.png", "tick_2.png", "tick_circle.png",
        "vlogo14.png", "vmr.png"};
    for (const char* name : names) {
        SImage img;
        EXPECT_TRUE(store.GetImage(name, img)) << name;
        // Every interface image must be at least 16 pixels wide.
        EXPECT_GE(img.w, 16) << name;
    }
}

}  // namespace
