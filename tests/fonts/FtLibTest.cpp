/*
 * Tests the font table in FtLib and the sfnt name reader against the scalable fonts installed on
 * the machine, found through fontconfig and named the way FreeType names them. LibraryPayload
 * serializes a font count followed by a name, a length and the raw bytes for each font. Library
 * wraps that payload with the fonts magic and step, and ProgramFolder writes the result to
 * data/stdfs.dat inside a temporary folder unique to each test. The fixture replaces the message,
 * checked-failure report and process-exit hooks with recorders, so a damaged library is observed
 * instead of shown or ending the run. TearDown frees the table, restores the hooks, and fails the
 * test if any check report arrived. Tests that need N distinct fonts skip when the machine has
 * fewer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <fontconfig/fontconfig.h>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "base/Settings.h"
#include "fonts/FtLib.h"
#include "fonts/SfntNames.h"

namespace fs = std::filesystem;

// fontconfig 2.14 loses a block while parsing its configuration on first use;
// the leak is fontconfig's own and happens once per process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The exact text shown for every damaged or missing library; the tests compare the whole recorded
// message list to a list holding only this.
constexpr const char* kCorrupt =
    "Data file (stdfs.dat) is not valid or corrupted, please reinstall software from the official website";

// One installed font file. Bytes reads the whole file on its first call and keeps it in cache. The
// cache is mutable so entries of the const static list can still fill it.
struct FontFile {
    std::string path;
    // Compared byte for byte with FtLib::FontName, FtLib::Entry(i).name and the sfnt reader's
    // name.
    std::string name;  // FreeType's family + " " + style
    // The file size, which decides the smallest-first order.
    uintmax_t size = 0;
    mutable std::vector<uint8_t> cache;
    const std::vector<uint8_t>& Bytes() const
    {
        // An empty cache means the file has not been read yet. A failed read records a test
        // failure and returns the cache as it stands.
        if (cache.empty()) {
            EXPECT_TRUE(ReadWholeFile(path, cache)) << path;
        }
        return cache;
    }
};

// The scalable .ttf/.otf files fontconfig knows, smallest first, each opened
// once to learn the name FreeType gives it. The test machine's fonts stand in
// for fixtures so that no font binary lives in the tree.
const std::vector<FontFile>& SystemFontFiles()
{
    // A function-local static, built once per process on first use. Every later call returns the
    // same vector, so FontFile pointers handed out by FindFont and DistinctFonts stay valid for
    // the whole run.
    static const std::vector<FontFile> files = [] {
        std::vector<FontFile> result;
        // If fontconfig cannot start, the list stays empty and every test that needs fonts skips.
        if (!FcInit())
            return result;
        FcPattern* pattern = FcPatternCreate();
        // Lists only scalable fonts and asks for just their file path and face index.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        std::vector<std::string> paths;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            // Only face index 0 of each file is kept, so the later faces of a collection are
            // skipped. An index missing from the pattern stays 0.
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            if (index != 0 || FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            std::string path = reinterpret_cast<const char*>(file);
            // The match is exact and case-sensitive on the last four characters, so ".TTF" is not
            // taken here. A path of four characters or fewer gets an empty extension.
            const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
            if (ext == ".ttf" || ext == ".otf")
                paths.push_back(path);
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // The same file can appear in several fontconfig patterns, so the paths are sorted and
        // duplicates are dropped before each file is opened.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

        FT_Library library = nullptr;
        FT_Init_FreeType(&library);
        for (const std::string& path : paths) {
            FT_Face face = nullptr;
            // Files FreeType cannot open are left out.
            if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
                continue;
            FontFile f;
            f.path = path;
            // A missing family or style name becomes empty, so a face without a style is named
            // "Family " with a trailing space.
            f.name = std::string(face->family_name ? face->family_name : "") + " " +
                     (face->style_name ? face->style_name : "");
            FT_Done_Face(face);
            std::error_code error;
            // The error_code overload does not throw; a file whose size cannot be read is dropped.
            f.size = fs::file_size(path, error);
            if (!error)
                result.push_back(std::move(f));
        }
        FT_Done_FreeType(library);
        // The sort is stable, so files of equal size keep their sorted-path order and the list is
        // the same on every run for a given set of installed fonts.
        std::stable_sort(result.begin(), result.end(),
                         [](const FontFile& a, const FontFile& b) { return a.size < b.size; });
        return result;
    }();
    return files;
}

// Returns the smallest file whose FreeType name matches exactly, or nullptr.
const FontFile* FindFont(const std::string& name)
{
    for (const FontFile& f : SystemFontFiles())
        if (f.name == name)
            return &f;
    return nullptr;
}

// The smallest fonts with distinct names.
std::vector<const FontFile*> DistinctFonts(size_t count)
{
    // Walks the fonts smallest first and skips names already taken. For example, with sizes
    // A(10,"X"), B(20,"X") and C(30,"Y"), a count of 2 gives A and C. It can return fewer than
    // count, which NEED_FONTS turns into a skip.
    std::vector<const FontFile*> result;
    for (const FontFile& f : SystemFontFiles()) {
        if (result.size() == count)
            break;
        if (std::none_of(result.begin(), result.end(), [&](const FontFile* r) { return r->name == f.name; }))
            result.push_back(&f);
    }
    return result;
}

// Payload layout: an int32 count, then for each font its name string, an int32 byte length and the
// bytes themselves. The damaged-library tests build on this layout to forge bad counts and
// lengths.
std::vector<uint8_t> LibraryPayload(const std::vector<std::pair<std::string, const std::vector<uint8_t>*>>& fonts)
{
    Archive ar;
    ar.WriteInt32(static_cast<int32_t>(fonts.size()));
    for (const auto& [name, bytes] : fonts) {
        ar.WriteString(name);
        ar.WriteInt32(static_cast<int32_t>(bytes->size()));
        ar.WriteBytes(bytes->data(), bytes->size());
    }
    return ar.TakeData();
}

// Each entry is named after the file stem, so "/usr/share/fonts/Roboto-Regular.ttf" becomes
// "Roboto-Regular". The byte pointers point into the static list's caches, which stay alive while
// LibraryPayload copies them.
std::vector<uint8_t> Library(const std::vector<const FontFile*>& fonts)
{
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> entries;
    for (const FontFile* f : fonts)
        entries.emplace_back(fs::path(f->path).stem().string(), &f->Bytes());
    // The kMagicFonts and kStepFonts pair is what the library reader accepts; the damaged-library
    // test swaps either one for the styles value to get a rejection.
    return PackContainer(kMagicFonts, LibraryPayload(entries), kStepFonts);
}

class FtLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are recorded instead of shown. The previous hook is kept so TearDown can put it
        // back.
        previousMessage = SetMessageHook([this](const std::string& text) { messages.push_back(text); });
        // Check reports are recorded and answered with Retry. TearDown expects none, so a test
        // that triggers one on purpose must clear the list.
        previousReporter = SetReporterHook([this](const std::string& report) {
            reports.push_back(report);
            return ReportChoice::Retry;
        });
        // Exit requests are recorded instead of ending the process, so a test can go on after the
        // library failure asks to quit.
        previousExit = FtLib::SetExitHook([this](int code) { exitCodes.push_back(code); });
        // Every test starts from empty in-memory settings.
        SetAppSettings(std::make_unique<MemorySettings>());
        // The folder is named after the current test, so tests do not share files. Anything left
        // from an earlier run is removed first.
        folder = fs::temp_directory_path() /
                 ("vm_fonts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        // The table is freed before the hooks are restored, so anything reported while freeing
        // still reaches this test's recorders. Resetting the matcher drops lambdas that capture a
        // finished test's locals.
        FtLib::FreeFt();
        FtLib::SetSystemFontMatcher({});
        FtLib::SetExitHook(previousExit);
        SetReporterHook(previousReporter);
        SetMessageHook(previousMessage);
        SetAppSettings(nullptr);
        fs::remove_all(folder);
        // The streamed reports.front() is only evaluated when the expectation fails, that is, when
        // reports is not empty.
        EXPECT_TRUE(reports.empty()) << reports.front();
    }

    void WriteFile(const fs::path& path, const void* data, size_t size)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // A program folder whose data/stdfs.dat holds `fonts`.
    std::string ProgramFolder(const std::vector<const FontFile*>& fonts)
    {
        // Builds the layout InitFt expects, program/data/stdfs.dat, and returns the program folder
        // path.
        fs::create_directories(folder / "data");
        const std::vector<uint8_t> lib = Library(fonts);
        WriteFile(folder / "data" / "stdfs.dat", lib.data(), lib.size());
        return folder.string();
    }

    // Counts the table slots, from 0 to kTableSize - 1, that hold a face with this entry name.
    int CountNamed(const std::string& name) const
    {
        int count = 0;
        for (int i = 0; i < FtLib::kTableSize; ++i)
            count += FtLib::Face(i) && FtLib::Entry(i).name == name;
        return count;
    }

    // Message texts recorded in order by the message hook.
    std::vector<std::string> messages;
    // Check-failure reports recorded by the reporter hook; TearDown requires this to be empty.
    std::vector<std::string> reports;
    // Exit codes the table asked for, in order.
    std::vector<int> exitCodes;
    MessageHook previousMessage;
    ReporterHook previousReporter;
    std::function<void(int)> previousExit;
    // Per-test temporary folder, created in SetUp and removed in TearDown.
    fs::path folder;
};

// Declares `fonts` in the calling scope, so it can be used once per scope where a declaration is
// allowed. The caller's semicolon ends the GTEST_SKIP statement.
#define NEED_FONTS(n)                                                        \
    const std::vector<const FontFile*> fonts = DistinctFonts(n);            \
    if (fonts.size() < (n))                                                  \
        GTEST_SKIP() << "needs " << (n) << " scalable fonts known to fontconfig"

// The base name is the text between the last slash and the last dot after it. It is empty when
// there is no slash, no dot after the slash, or nothing before the dot; for example
// "/fonts/my.font.OTF" gives "my.font".
TEST(FontFileBaseName, TextBetweenLastSlashAndLastDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/fonts/Roboto-Regular.ttf", "Roboto-Regular"},
        {"/fonts/my.font.OTF", "my.font"},
        {"/fonts/.ttf", ""},              // empty base name
        {"Roboto.ttf", ""},               // no folder
        {"/fonts.d/Roboto", ""},          // the dot is in the folder name
        {"/fonts/Roboto", ""},            // no dot
    };
    for (const auto& [path, base] : cases)
        EXPECT_EQ(FontFileBaseName(path), base) << path;
}

// Library entries keep their order, take the file stem as the file, carry charset -1 and reserved
// 0. A lookup by an unknown name returns face 0 but HasFont says false; TMP_FONT alone returns
// nullptr while no temporary font is loaded.
TEST_F(FtLibTest, LookupsByNameFallBackToTheFirstFace)
{
    NEED_FONTS(2);
    const std::vector<uint8_t> lib = Library(fonts);
    ASSERT_TRUE(FtLib::ReadLibFromMemory(lib.data(), lib.size()));
    ASSERT_EQ(FtLib::FontCount(), 2);
    EXPECT_EQ(FtLib::FontName(0), fonts[0]->name);
    EXPECT_EQ(FtLib::FontName(1), fonts[1]->name);
    EXPECT_EQ(FtLib::Entry(1).file, fs::path(fonts[1]->path).stem().string());
    EXPECT_EQ(FtLib::Entry(1).reserved, 0);

    int charset = 0;
    EXPECT_EQ(FtLib::GetFont(fonts[1]->name, &charset), FtLib::Face(1));
    EXPECT_EQ(charset, -1);
    EXPECT_TRUE(FtLib::HasFont(fonts[1]->name));

    // The trailing-space and empty names check that matching is exact, not by prefix or trimming.
    const std::string missing[] = {"No Such Face", fonts[1]->name + " ", ""};
    for (const std::string& name : missing) {
        EXPECT_EQ(FtLib::GetFont(name), FtLib::Face(0)) << name;
        EXPECT_FALSE(FtLib::HasFont(name)) << name;
    }
    // The name compare is byte-exact.
    std::string upper = fonts[1]->name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Checked only when uppercasing changes the name; an unchanged name would rightly find face 1.
    if (upper != fonts[1]->name && upper != fonts[0]->name) {
        EXPECT_EQ(FtLib::GetFont(upper), FtLib::Face(0));
    }

    EXPECT_FALSE(FtLib::HasFont("TMP_FONT"));
    EXPECT_EQ(FtLib::GetFont("TMP_FONT"), nullptr);
}

// Neither default face name is in this library, so both default lookups must fall back to the last
// face loaded, at index FontCount() - 1.
TEST_F(FtLibTest, DefaultFacesFallBackToTheLastFaceLoaded)
{
    NEED_FONTS(3);
    std::vector<const FontFile*> library(fonts.begin(), fonts.end());
    library.erase(std::remove_if(library.begin(), library.end(),
                                 [](const FontFile* f) {
                                     return f->name == FtLib::kDefaultRegularName || f->name == FtLib::kDefaultBoldName;
                                 }),
                  library.end());
    ASSERT_TRUE(FtLib::InitFt(ProgramFolder(library)));
    const FT_Face last = FtLib::Face(FtLib::FontCount() - 1);
    EXPECT_EQ(FtLib::DefaultFace(false), last);
    EXPECT_EQ(FtLib::DefaultFace(true), last);
}

// The library lists bold at index 0, regular at 1 and another font at 2, so the defaults must be
// picked by name, not by position. The status callback gets the two loading texts in this order.
TEST_F(FtLibTest, DefaultFacesAreTheLibrarysRegularAndBoldPair)
{
    const FontFile* regular = FindFont(FtLib::kDefaultRegularName);
    const FontFile* bold = FindFont(FtLib::kDefaultBoldName);
    NEED_FONTS(1);
    if (!regular || !bold)
        GTEST_SKIP() << "the default faces are not installed (fonts-roboto-unhinted)";
    std::vector<std::string> statusTexts;
    ASSERT_TRUE(FtLib::InitFt(ProgramFolder({bold, regular, fonts[0]}),
                              [&](const std::string& text) { statusTexts.push_back(text); }));
    EXPECT_EQ(FtLib::DefaultFace(false), FtLib::Face(1));
    EXPECT_EQ(FtLib::DefaultFace(true), FtLib::Face(0));
    EXPECT_EQ(statusTexts, (std::vector<std::string>{"Loading Installed Fonts...", "Loading FontLib 2..."}));
    EXPECT_TRUE(messages.empty());
}

// Every case must fail the same way: ReadLibFromMemory returns false, the corrupt message is shown
// once, exit code 0 is asked for, and no face stays in the table. The map runs the cases in key
// order, and the recorders are cleared before each one.
TEST_F(FtLibTest, DamagedLibraryShowsTheMessageAndEndsTheProcess)
{
    NEED_FONTS(1);
    const std::vector<uint8_t>& font = fonts[0]->Bytes();
    std::vector<uint8_t> truncatedFont(font.begin(), font.begin() + static_cast<long>(font.size() / 2));
    // Count 1 and name "x", then a length of -5.
    Archive negative;
    negative.WriteInt32(1);
    negative.WriteString("x");
    negative.WriteInt32(-5);
    // A count of -1 with nothing after it.
    Archive negativeCount;
    negativeCount.WriteInt32(-1);
    // 64 bytes that are not a packed container at all.
    std::vector<uint8_t> garbage(64, 0x5A);
    const std::vector<uint8_t> good = Library(fonts);
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));

    const std::map<std::string, std::vector<uint8_t>> cases = {
        {"empty", {}},
        {"not scrambled", garbage},
        {"truncated container", cut},
        {"another file kind's magic", PackContainer(kMagicStyles, LibraryPayload({{"x", &font}}), kStepFonts)},
        {"another file kind's step", PackContainer(kMagicFonts, LibraryPayload({{"x", &font}}), kStepStyles)},
        {"font length past the end",
         [&] {
             std::vector<uint8_t> payload = LibraryPayload({{"x", &font}});
             // Dropping the last byte makes the declared length reach past the end of the data.
             payload.resize(payload.size() - 1);
             return PackContainer(kMagicFonts, payload, kStepFonts);
         }()},
        {"second font missing",
         [&] {
             std::vector<uint8_t> payload = LibraryPayload({{"x", &font}});
             // Byte 0 belongs to the count, which is written first; setting it to 2 is meant to
             // make the count promise a font that is not there.
             payload[0] = 2;
             return PackContainer(kMagicFonts, payload, kStepFonts);
         }()},
        {"negative font length", PackContainer(kMagicFonts, negative.Data(), kStepFonts)},
        {"negative font count", PackContainer(kMagicFonts, negativeCount.Data(), kStepFonts)},
        {"no font", PackContainer(kMagicFonts, LibraryPayload({}), kStepFonts)},
        {"no usable font", PackContainer(kMagicFonts, LibraryPayload({{"x", &garbage}}), kStepFonts)},
    };
    for (const auto& [what, bytes] : cases) {
        messages.clear();
        exitCodes.clear();
        EXPECT_FALSE(FtLib::ReadLibFromMemory(bytes.data(), bytes.size())) << what;
        EXPECT_EQ(messages, std::vector<std::string>{kCorrupt}) << what;
        EXPECT_EQ(exitCodes, std::vector<int>{0}) << what;
        EXPECT_FALSE(FtLib::HasFont(fonts[0]->name)) << what << ": the table took a face";
    }

    messages.clear();
    exitCodes.clear();
    // A library file that does not exist is reported exactly like a damaged one.
    EXPECT_FALSE(FtLib::ReadLib((folder / "missing.dat").string()));
    EXPECT_EQ(messages, std::vector<std::string>{kCorrupt});
    EXPECT_EQ(exitCodes, std::vector<int>{0});

    // Startup stops at the library failure.
    messages.clear();
    // The folder has no data/stdfs.dat. Messages were cleared just before, so exactly one message
    // proves InitFt shows the failure only once.
    EXPECT_FALSE(FtLib::InitFt(folder.string()));
    EXPECT_EQ(messages, std::vector<std::string>{kCorrupt});
}

// Entries FreeType refuses are skipped silently as long as at least one usable font remains.
// Compare the "no usable font" case above, where every entry is refused.
TEST_F(FtLibTest, FontsFreeTypeRefusesAreLeftOutOfTheLibrary)
{
    NEED_FONTS(1);
    const std::vector<uint8_t> junk(200, 0x11);
    const std::vector<uint8_t> lib = PackContainer(
        kMagicFonts, LibraryPayload({{"junk", &junk}, {"good", &fonts[0]->Bytes()}, {"junk2", &junk}}), kStepFonts);
    ASSERT_TRUE(FtLib::ReadLibFromMemory(lib.data(), lib.size()));
    EXPECT_EQ(FtLib::FontCount(), 1);
    EXPECT_EQ(FtLib::Entry(0).file, "good");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(exitCodes.empty());
}

// LoadUFonts takes regular files whose names end in "tf" in any case. It ignores folders, ".ttc"
// files and other extensions, skips an empty base name without a word, and reports a file FreeType
// refuses with its full path.
TEST_F(FtLibTest, FontsFolderTakesFontFilesByTheirLastTwoLetters)
{
    NEED_FONTS(2);
    const fs::path fontsFolder = folder / "fonts";
    fs::create_directories(fontsFolder / "sub.ttf");  // a folder is never a font
    fs::copy_file(fonts[0]->path, fontsFolder / "UPPER.TTF");
    fs::copy_file(fonts[1]->path, fontsFolder / "mixed.oTf");
    fs::copy_file(fonts[1]->path, fontsFolder / "copy.ttc");  // a collection does not end in "tf"
    fs::copy_file(fonts[1]->path, fontsFolder / ".ttf");      // empty base name: skipped silently
    const std::string text = "not a font\n";
    WriteFile(fontsFolder / "notes.txt", text.data(), text.size());
    WriteFile(fontsFolder / "broken.ttf", text.data(), text.size());

    // Copied user fonts are listed with charset -1 and no bytes in memory until a face is opened.
    FtLib::LoadUFonts(fontsFolder.string());
    ASSERT_EQ(FtLib::FontCount(), 2);
    // Sorted by file name: "UPPER.TTF" < "mixed.oTf".
    EXPECT_EQ(FtLib::Entry(0).name, fonts[0]->name);
    EXPECT_EQ(FtLib::Entry(0).file, "UPPER");
    EXPECT_EQ(FtLib::Entry(1).file, "mixed");
    EXPECT_EQ(FtLib::Entry(1).charset, -1);
    EXPECT_TRUE(FtLib::Entry(1).data.empty());
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Not enough memory or the file is not valid true type font (TTF): " +
                            (fontsFolder / "broken.ttf").string()});
}

// A temporary font goes into the TMP_FONT slot, which FontCount does not count. A second temporary
// font replaces the first. InstallTmpFont then appends it at the next index, keeping its file stem
// and charset, and empties the slot.
TEST_F(FtLibTest, TemporaryFontIsReplacedAndThenInstalled)
{
    NEED_FONTS(2);
    const std::vector<uint8_t> lib = Library({fonts[0]});
    ASSERT_TRUE(FtLib::ReadLibFromMemory(lib.data(), lib.size()));
    fs::copy_file(fonts[0]->path, folder / "first.ttf");
    fs::copy_file(fonts[1]->path, folder / "second.ttf");

    ASSERT_TRUE(FtLib::AddFont((folder / "first.ttf").string(), true, 1250));
    ASSERT_TRUE(FtLib::AddFont((folder / "second.ttf").string(), true, 1251));  // frees the first preview
    EXPECT_EQ(FtLib::FontCount(), 1);
    EXPECT_TRUE(FtLib::HasFont("TMP_FONT"));
    EXPECT_EQ(FtLib::FontName(FtLib::TMP_FONT), fonts[1]->name);
    int charset = 0;
    EXPECT_NE(FtLib::GetFont("TMP_FONT", &charset), nullptr);
    EXPECT_EQ(charset, 1251);

    FtLib::InstallTmpFont();
    EXPECT_EQ(FtLib::FontCount(), 2);
    EXPECT_FALSE(FtLib::HasFont("TMP_FONT"));
    EXPECT_EQ(FtLib::FontName(1), fonts[1]->name);
    EXPECT_EQ(FtLib::Entry(1).file, "second");
    EXPECT_EQ(FtLib::Entry(1).charset, 1251);
}

TEST_F(FtLibTest, InstallingWithoutATemporaryFontIsACheckedFailure)
{
    // No temporary font is loaded, so the check on the TMP_FONT face fails. The report text
    // includes the failed condition, and the report is cleared so TearDown does not fail the test.
    FtLib::InstallTmpFont();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Error in line: fonts[TMP_FONT].face!=NULL"), std::string::npos) << reports[0];
    reports.clear();
}

// All 501 entries share the name "f". Both a permanent and a temporary AddFont must be refused,
// each with its own message, and the table must stay unchanged.
TEST_F(FtLibTest, NoMoreThan500UserFonts)
{
    NEED_FONTS(1);
    // Library fonts enter without the limit; 501 of them put the count past
    // 500, where the user-font check must still refuse.
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> entries(501, {"f", &fonts[0]->Bytes()});
    const std::vector<uint8_t> lib = PackContainer(kMagicFonts, LibraryPayload(entries), kStepFonts);
    ASSERT_TRUE(FtLib::ReadLibFromMemory(lib.data(), lib.size()));
    ASSERT_EQ(FtLib::FontCount(), 501);

    fs::copy_file(fonts[0]->path, folder / "more.ttf");
    const std::string more = (folder / "more.ttf").string();
    EXPECT_FALSE(FtLib::AddFont(more, false, -1));
    EXPECT_FALSE(FtLib::AddFont(more, true, -1));
    EXPECT_EQ(FtLib::FontCount(), 501);
    EXPECT_FALSE(FtLib::HasFont("TMP_FONT"));
    EXPECT_EQ(messages, std::vector<std::string>(2, "No more than 500 fonts are allowed to load"));
}

TEST_F(FtLibTest, RegisteredFontsAskFontconfigForWeightAndSlant)
{
    NEED_FONTS(1);
    // Six registered entries: wFont0 to wFont3 carry styles 0 to 3, and wFont3 also sets its
    // charsets.
    Settings& settings = AppSettings();
    settings.SetInt("wFonts", "num", 6);
    const int styles[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        settings.SetString("wFont" + std::to_string(i), "font", "Face" + std::to_string(i));
        settings.SetInt("wFont" + std::to_string(i), "style", styles[i]);
    }
    settings.SetInt("wFont3", "cs1", 204);
    settings.SetInt("wFont3", "cs2", 1251);
    // wFont4 has no face name and is skipped; wFont5 names a face whose file is gone.
    settings.SetString("wFont5", "font", "Vanished");

    std::vector<SystemFontRequest> requests;
    // The matcher records every request and resolves every face to fonts[0], except "Vanished",
    // which gets a path that does not exist. It captures locals by reference, and TearDown resets
    // it before they go out of scope.
    FtLib::SetSystemFontMatcher([&](const SystemFontRequest& request, SystemFontFile& found) {
        requests.push_back(request);
        found.path = request.faceName == "Vanished" ? (folder / "gone.ttf").string() : fonts[0]->path;
        return true;
    });
    // This folder does not exist; the test only exercises the registered entries, and the missing
    // folder shows no message.
    FtLib::LoadUFonts((folder / "fonts").string());

    // wFont4, which has no face name, makes no request. wFont5 makes a request but adds no entry
    // and shows no message.
    ASSERT_EQ(requests.size(), 5u);
    // Bit 0 of the style asks for italic and bit 1 for bold (700 instead of 400). For example,
    // style 3 asks for weight 700 and italic.
    const std::pair<int, bool> expected[] = {{400, false}, {400, true}, {700, false}, {700, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].faceName, "Face" + std::to_string(i));
        EXPECT_EQ(requests[i].weight, expected[i].first) << "style " << styles[i];
        EXPECT_EQ(requests[i].italic, expected[i].second) << "style " << styles[i];
    }
    // Without cs1 the request's charset is 1; wFont3's cs1 of 204 is passed through as it is.
    EXPECT_EQ(requests[0].charSet, 1);
    EXPECT_EQ(requests[3].charSet, 204);

    // Every request resolved to the same file: the first copy alone is kept,
    // read whole into memory once it is used.
    ASSERT_EQ(FtLib::FontCount(), 1);
    EXPECT_EQ(FtLib::Entry(0).name, fonts[0]->name);
    // The entry's file is the face name from the settings, "Face0", not the stem of the matched
    // file.
    EXPECT_EQ(FtLib::Entry(0).file, "Face0");
    EXPECT_TRUE(FtLib::Entry(0).data.empty());
    ASSERT_NE(FtLib::Face(0), nullptr);
    // Opening the face read the whole file into the entry's data.
    EXPECT_EQ(FtLib::Entry(0).data, fonts[0]->Bytes());
    // wFont0 sets no cs2, so the entry's charset stays -1.
    EXPECT_EQ(FtLib::Entry(0).charset, -1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FtLibTest, RegisteredFontKeepsItsCodePage)
{
    NEED_FONTS(1);
    // The one entry's cs2 becomes the charset a lookup reports, as the next assertions check.
    AppSettings().SetInt("wFonts", "num", 1);
    AppSettings().SetString("wFont0", "font", "Anything");
    AppSettings().SetInt("wFont0", "cs2", 1250);
    FtLib::SetSystemFontMatcher([&](const SystemFontRequest&, SystemFontFile& found) {
        found.path = fonts[0]->path;
        return true;
    });
    FtLib::LoadUFonts((folder / "fonts").string());
    int charset = 0;
    ASSERT_EQ(FtLib::GetFont(fonts[0]->name, &charset), FtLib::Face(0));
    EXPECT_EQ(charset, 1250);
}

TEST_F(FtLibTest, FontconfigMatchesBoldItalicAndSubstitutesMissingFaces)
{
    SystemFontFile found;
    // Checks the style flags only when fontconfig really matched Liberation Sans, since it may
    // answer with a substitute family.
    if (!FtLib::MatchWithFontconfig({"Liberation Sans", 700, true, 1}, found))
        GTEST_SKIP() << "fontconfig has no scalable font";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, found.path.c_str(), found.index, &face), 0) << found.path;
    if (std::string(face->family_name) == "Liberation Sans") {
        EXPECT_EQ(face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC),
                  FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)
            << found.path;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // A face Linux does not have is answered by a substitute, so the default
    // entries of the first run still load.
    EXPECT_TRUE(FtLib::MatchWithFontconfig({"Times New Roman", 400, false, 1}, found));
    EXPECT_FALSE(FtLib::MatchWithFontconfig({"", 400, false, 1}, found));

    // The first-run entries name faces that may not be installed; substitution still has to load
    // at least one of them without a message.
    FtLib::WriteDefaultFontEntries(AppSettings());
    FtLib::LoadUFonts((folder / "fonts").string());
    EXPECT_GT(FtLib::FontCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FtLibTest, FirstRunWritesTheDefaultFontEntriesOnce)
{
    Settings& settings = AppSettings();
    // 18 entries: nine faces with two entries each. Even entries are style 0 and odd entries style
    // 2 (bold). For example, wFont5 is faces[2], "Courier New", style 2. Every entry has cs1 1 and
    // cs2 -1.
    FtLib::WriteDefaultFontEntries(settings);
    ASSERT_EQ(settings.GetInt("wFonts", "num", 0), 18);
    const char* faces[] = {"Arial",           "Comic Sans MS", "Courier New", "Georgia", "Palatino Linotype",
                           "Tahoma",          "Times New Roman", "Trebuchet MS", "Verdana"};
    for (int n = 0; n < 18; ++n) {
        const std::string section = "wFont" + std::to_string(n);
        EXPECT_EQ(settings.GetString(section, "font", ""), faces[n / 2]) << section;
        EXPECT_EQ(settings.GetInt(section, "style", -9), n % 2 ? 2 : 0) << section;
        EXPECT_EQ(settings.GetInt(section, "cs1", -9), 1) << section;
        EXPECT_EQ(settings.GetInt(section, "cs2", -9), -1) << section;
    }
    settings.SetString("wFont0", "font", "Mine");
    // A second call keeps the user's edit in wFont0 and writes no 19th entry.
    FtLib::WriteDefaultFontEntries(settings);
    EXPECT_EQ(settings.GetString("wFont0", "font", ""), "Mine");
    EXPECT_EQ(settings.GetString("wFont18", "font", ""), "");
}

// FreeFt drops the library faces, the temporary font and both defaults, so a later InitFt passes
// its empty-table check.
TEST_F(FtLibTest, FreeFtEmptiesTheTableForTheNextStart)
{
    NEED_FONTS(1);
    ASSERT_TRUE(FtLib::InitFt(ProgramFolder({fonts[0]})));
    fs::copy_file(fonts[0]->path, folder / "tmp.ttf");
    ASSERT_TRUE(FtLib::AddFont((folder / "tmp.ttf").string(), true, -1));
    FtLib::FreeFt();
    EXPECT_FALSE(FtLib::HasFont(fonts[0]->name));
    EXPECT_FALSE(FtLib::HasFont("TMP_FONT"));
    EXPECT_EQ(FtLib::DefaultFace(false), nullptr);
    ASSERT_TRUE(FtLib::InitFt(ProgramFolder({fonts[0]})));  // "n_fonts==0" holds again
    EXPECT_EQ(FtLib::FontCount(), 1);
}

// InitFt lists names without opening any face. Each face is opened on its first use and opened
// only once; Listed is false past the last entry.
TEST_F(FtLibTest, FacesAreIndexedAtStartAndOpenedWhenFirstUsed)
{
    NEED_FONTS(3);
    ASSERT_TRUE(FtLib::InitFt(ProgramFolder({fonts[0], fonts[1], fonts[2]})));
    ASSERT_EQ(FtLib::FontCount(), 3);
    EXPECT_EQ(FtLib::OpenFaceCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FtLib::FontName(i), fonts[static_cast<size_t>(i)]->name);
        EXPECT_TRUE(FtLib::Listed(i));
    }
    EXPECT_FALSE(FtLib::Listed(3));

    // The default face (the last one here) and a looked-up one open alone,
    // once each, and are the faces FreeType names as the index did.
    const FT_Face last = FtLib::DefaultFace(false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(FtLib::OpenFaceCount(), 1);
    const FT_Face first = FtLib::GetFont(fonts[0]->name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FtLib::OpenFaceCount(), 2);
    EXPECT_EQ(FtLib::GetFont(fonts[0]->name), first);
    EXPECT_EQ(std::string(first->family_name) + " " + first->style_name, fonts[0]->name);
    EXPECT_EQ(std::string(last->family_name) + " " + last->style_name, fonts[2]->name);
    EXPECT_EQ(FtLib::OpenFaceCount(), 2);

    // Opened from its span of the library, a face draws the glyphs the font
    // file itself gives.
    FT_Library direct = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&direct), 0);
    FT_Face file = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(direct, fonts[0]->Bytes().data(), static_cast<FT_Long>(fonts[0]->Bytes().size()),
                                 0, &file),
              0);
    for (const char32_t c : {U'g', U'A', U'&'}) {
        const FT_UInt glyph = FT_Get_Char_Index(first, c);
        ASSERT_EQ(glyph, FT_Get_Char_Index(file, c));
        ASSERT_EQ(FT_Load_Glyph(first, glyph, FT_LOAD_NO_SCALE), 0);
        ASSERT_EQ(FT_Load_Glyph(file, glyph, FT_LOAD_NO_SCALE), 0);
        const FT_Outline& a = first->glyph->outline;
        const FT_Outline& b = file->glyph->outline;
        ASSERT_EQ(a.n_points, b.n_points);
        ASSERT_EQ(a.n_contours, b.n_contours);
        for (int i = 0; i < a.n_points; ++i) {
            EXPECT_EQ(a.points[i].x, b.points[i].x);
            EXPECT_EQ(a.points[i].y, b.points[i].y);
            EXPECT_EQ(a.tags[i], b.tags[i]);
        }
    }
    FT_Done_Face(file);
    FT_Done_FreeType(direct);
}

// Font 0 comes from the library and font 1 from a user file that is deleted before its face is
// ever opened.
TEST_F(FtLibTest, AFaceThatCannotBeOpenedWhenUsedCountsAsMissing)
{
    NEED_FONTS(2);
    const std::vector<uint8_t> lib = Library({fonts[0]});
    ASSERT_TRUE(FtLib::ReadLibFromMemory(lib.data(), lib.size()));
    const fs::path fontsFolder = folder / "fonts";
    fs::create_directories(fontsFolder);
    fs::copy_file(fonts[1]->path, fontsFolder / "gone.ttf");
    FtLib::LoadUFonts(fontsFolder.string());
    ASSERT_EQ(FtLib::FontCount(), 2);
    ASSERT_TRUE(FtLib::Listed(1));

    // Removed after the start, before a text used it.
    fs::remove(fontsFolder / "gone.ttf");
    // Once the open fails, the entry counts as absent: HasFont is false, Face is null, lookups
    // fall back to face 0, and Listed turns false, all without a message.
    EXPECT_FALSE(FtLib::HasFont(fonts[1]->name));
    EXPECT_EQ(FtLib::Face(1), nullptr);
    EXPECT_EQ(FtLib::GetFont(fonts[1]->name), FtLib::Face(0));
    EXPECT_FALSE(FtLib::Listed(1));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FtLibTest, APrefetchedLibraryReadsAsTheFileItself)
{
    NEED_FONTS(2);
    const std::string program = ProgramFolder({fonts[0], fonts[1]});
    // A prefetched library must load the same table as a plain InitFt.
    FtLib::Prefetch(program);
    ASSERT_TRUE(FtLib::InitFt(program));
    ASSERT_EQ(FtLib::FontCount(), 2);
    EXPECT_EQ(FtLib::FontName(0), fonts[0]->name);
    EXPECT_EQ(FtLib::FontName(1), fonts[1]->name);
    EXPECT_NE(FtLib::GetFont(fonts[1]->name), nullptr);
    FtLib::FreeFt();

    // A prefetch that finds no file leaves the failure to the font step,
    // which shows it once.
    fs::remove_all(folder / "data");
    FtLib::Prefetch(folder.string());
    EXPECT_FALSE(FtLib::InitFt(folder.string()));
    EXPECT_EQ(messages, std::vector<std::string>{kCorrupt});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// The two-stage start (the editor's): whatever stage the helper thread has
// reached when the first half returns, the table ends as a whole start's.
TEST_F(FtLibTest, AStagedStartEndsWithTheTableOfAWholeStart)
{
    // The default faces come first when they are installed, then the distinct fonts, then four
    // copies of the largest installed font. The user font mine.ttf adds one more entry, which is
    // why the table holds library.size() + 1 names.
    NEED_FONTS(3);
    std::vector<const FontFile*> library;
    for (const char* name : {FtLib::kDefaultRegularName, FtLib::kDefaultBoldName})
        if (const FontFile* f = FindFont(name))
            library.push_back(f);
    library.insert(library.end(), fonts.begin(), fonts.end());
    // Megabytes more, so that the first half is likely to return while the
    // helper thread is still inflating.
    for (int i = 0; i < 4; ++i)
        library.push_back(&SystemFontFiles().back());
    // The library's faces come after the user's font files.
    fs::create_directories(folder / "fonts");
    fs::copy_file(fonts[2]->path, folder / "fonts" / "mine.ttf");
    const std::string program = ProgramFolder(library);
    const auto table = [] {
        std::vector<std::string> names;
        for (int i = 0; i < FtLib::FontCount(); ++i)
            names.push_back(FtLib::FontName(i));
        return names;
    };

    ASSERT_TRUE(FtLib::InitFt(program));
    // The names and default families of a plain InitFt are the reference that every staged start
    // below must match.
    const std::vector<std::string> whole = table();
    const std::string regular = FtLib::DefaultFace(false)->family_name;
    const std::string bold = FtLib::DefaultFace(true)->family_name;
    ASSERT_EQ(whole.size(), library.size() + 1);
    FtLib::FreeFt();

    // Finished by the second half.
    FtLib::Prefetch(program);
    // After BeginInitFt returns, both default faces and the named face must already be usable,
    // even if loading is still going on in the background.
    ASSERT_TRUE(FtLib::BeginInitFt(program, {fonts[1]->name}));
    EXPECT_NE(FtLib::DefaultFace(false), nullptr);
    EXPECT_NE(FtLib::DefaultFace(true), nullptr);
    EXPECT_TRUE(FtLib::HasFont(fonts[1]->name));
    ASSERT_TRUE(FtLib::FinishInitFt());
    EXPECT_EQ(table(), whole);
    EXPECT_EQ(FtLib::DefaultFace(false)->family_name, regular);
    EXPECT_EQ(FtLib::DefaultFace(true)->family_name, bold);
    FtLib::FreeFt();

    // Finished by a lookup of a face late in the library.
    FtLib::Prefetch(program);
    ASSERT_TRUE(FtLib::BeginInitFt(program, {}));
    const auto late = std::find(whole.begin(), whole.end(), fonts[1]->name);
    // fonts[1]'s index in the reference table is where the lookup must find its face. The table is
    // already complete when the lookup returns.
    EXPECT_EQ(FtLib::GetFont(fonts[1]->name), FtLib::Face(static_cast<int>(late - whole.begin())));
    EXPECT_EQ(table(), whole);
    EXPECT_TRUE(FtLib::FinishInitFt());  // nothing left
    EXPECT_EQ(table(), whole);
    FtLib::FreeFt();

    // Dropped unfinished.
    FtLib::Prefetch(program);
    ASSERT_TRUE(FtLib::BeginInitFt(program, {}));
    // Freeing in the middle of a staged start must leave no library face behind.
    FtLib::FreeFt();
    EXPECT_FALSE(FtLib::HasFont(whole.back()));

    // Without a prefetch, the first half is the whole start.
    ASSERT_TRUE(FtLib::BeginInitFt(program, {}));
    EXPECT_EQ(table(), whole);
    EXPECT_TRUE(messages.empty());
}

// Two damaged libraries are run through the staged start. Whether BeginInitFt or FinishInitFt
// fails, the corrupt message is shown once, exit code 0 is asked for, and neither library faces
// nor default faces remain.
TEST_F(FtLibTest, AStagedStartShowsADamagedLibraryOnceAndKeepsNoneOfIt)
{
    NEED_FONTS(2);
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> entries;
    for (const char* name : {FtLib::kDefaultRegularName, FtLib::kDefaultBoldName})
        if (const FontFile* f = FindFont(name))
            entries.emplace_back(name, &f->Bytes());
    entries.emplace_back("first", &fonts[0]->Bytes());
    entries.emplace_back("second", &fonts[1]->Bytes());
    std::vector<uint8_t> cutPayload = LibraryPayload(entries);
    cutPayload.resize(cutPayload.size() - 1);
    const std::vector<uint8_t> good = PackContainer(kMagicFonts, LibraryPayload(entries), kStepFonts);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        // Inflates whole; its last entry does not fit.
        {"font length past the end", PackContainer(kMagicFonts, cutPayload, kStepFonts)},
        // Fails to inflate after the first faces came out.
        {"truncated container", std::vector<uint8_t>(good.begin(), good.end() - 16)},
    };
    fs::create_directories(folder / "data");
    for (const auto& [what, bytes] : cases) {
        messages.clear();
        exitCodes.clear();
        WriteFile(folder / "data" / "stdfs.dat", bytes.data(), bytes.size());
        FtLib::Prefetch(folder.string());
        if (FtLib::BeginInitFt(folder.string(), {})) {
            EXPECT_FALSE(FtLib::FinishInitFt()) << what;
        }
        EXPECT_EQ(messages, std::vector<std::string>{kCorrupt}) << what;
        EXPECT_EQ(exitCodes, std::vector<int>{0}) << what;
        EXPECT_FALSE(FtLib::HasFont(fonts[0]->name)) << what << ": the table kept a face";
        EXPECT_EQ(FtLib::DefaultFace(false), nullptr) << what;
        // Each case frees the table so the next one starts empty.
        FtLib::FreeFt();
    }
}

// The name tables are read the way FreeType reads them: every scalable font
// of the machine gets the same display name either way, or the reader
// leaves it to FreeType.
TEST(SfntNames, AgreeWithFreeTypeOnEveryInstalledFont)
{
    // ReadSfntFaceInfo may decline a font; only fonts it answers for are checked. Each checked
    // name must equal FreeType's family plus style, and the face must be marked scalable.
    const std::vector<FontFile>& files = SystemFontFiles();
    if (files.empty())
        GTEST_SKIP() << "fontconfig knows no scalable font";
    size_t answered = 0;
    for (const FontFile& f : files) {
        SfntFaceInfo info;
        const std::vector<uint8_t>& bytes = f.Bytes();
        if (!ReadSfntFaceInfo(bytes.data(), bytes.size(), 0, info))
            continue;
        ++answered;
        EXPECT_EQ(info.name, f.name) << f.path;
        EXPECT_TRUE(info.scalable) << f.path;
        // Clearing the cache releases each file's bytes before the next font is read; a later
        // Bytes call reads the file again.
        f.cache = {};
    }
    EXPECT_GT(answered, 0u);
    // The library's default faces are among those the reader answers for.
    if (const FontFile* regular = FindFont(FtLib::kDefaultRegularName)) {
        SfntFaceInfo info;
        EXPECT_TRUE(ReadSfntFaceInfo(regular->Bytes().data(), regular->Bytes().size(), 0, info));
    }
}

TEST(SfntNames, LeavesWhatItCannotTellToFreeType)
{
    // The smallest installed font.
    const FontFile* font = SystemFontFiles().empty() ? nullptr : &SystemFontFiles().front();
    if (!font)
        GTEST_SKIP() << "fontconfig knows no scalable font";
    const std::vector<uint8_t>& good = font->Bytes();
    SfntFaceInfo info;
    // 40 bytes keeps the first bytes of the file but cuts off the table directory.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    std::vector<uint8_t> woff = good;
    // Overwriting the first four bytes with the WOFF signature makes the data look like another
    // format.
    woff[0] = 'w', woff[1] = 'O', woff[2] = 'F', woff[3] = 'F';
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"table directory cut short", cut},
        {"another format", woff},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(ReadSfntFaceInfo(bytes.data(), bytes.size(), 0, info)) << what;
    // A face index past a single font, or a named instance.
    EXPECT_FALSE(ReadSfntFaceInfo(good.data(), good.size(), 1, info));
    // FreeType keeps the named-instance number in the upper 16 bits of the face index, so 1 << 16
    // asks for instance 1 of face 0.
    EXPECT_FALSE(ReadSfntFaceInfo(good.data(), good.size(), 1L << 16, info));
}

}  // namespace
