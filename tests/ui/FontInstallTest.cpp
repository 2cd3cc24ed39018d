// The font installation dialog over a font folder of the test's own: the
// fontconfig configuration holds only that folder while the tests run.
#include <fontconfig/fontconfig.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <filesystem>

#include "DialogTestSupport.h"
#include "fonts/FtLib.h"
#include "imaging/SImage.h"
#include "ui/dialogs/FontPreviewWnd.h"
#include "ui/dialogs/InstallFonts.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

const char* const kTestFonts[] = {
    "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",  // Latin only
    "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
    "/usr/share/fonts/truetype/play/Play-Regular.ttf",  // Latin, Greek, Cyrillic
};
const char* const kLibraryFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontInstallTest : public UiTest {
protected:
    static inline fs::path folder;
    static inline FcConfig* previous = nullptr;
    static inline bool ready = false;
    ScratchSettings settings;

    static void SetUpTestSuite()
    {
        // ready ends true only if the library face and every test font exist; once one check is
        // false, the && keeps it false for the rest of the loop.
        ready = fs::exists(kLibraryFace);
        for (const char* f : kTestFonts)
            ready = ready && fs::exists(f);
        if (!ready)
            return;
        // The process id in the folder name keeps two runs of the suite at the same time from
        // sharing or removing each other's copies.
        folder = fs::temp_directory_path() / ("vm_fonts_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // overwrite_existing lets a leftover folder with the same name be reused without copy_file
        // throwing.
        for (const char* f : kTestFonts)
            fs::copy_file(f, folder / fs::path(f).filename(), fs::copy_options::overwrite_existing);
        FcInit();
        // With a null argument this references the configuration that is current now, so it stays
        // alive after the switch below and can be put back in TearDownTestSuite.
        previous = FcConfigReference(nullptr);
        // A newly created configuration holds no directories, and the test folder is its only
        // application font folder, so the dialog can list only the copied files.
        FcConfig* config = FcConfigCreate();
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);  // the current configuration keeps its own reference
    }
    static void TearDownTestSuite()
    {
        if (!ready)
            return;
        // The saved configuration becomes current again before the reference taken in
        // SetUpTestSuite is dropped, so it is never left without an owner between the two calls.
        FcConfigSetCurrent(previous);
        FcConfigDestroy(previous);
        // The error_code overload keeps a failed removal from throwing out of the suite teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void SetUp() override
    {
        UiTest::SetUp();
        // After a skip in SetUp, TearDown still runs, so FreeFt and the base teardown stay paired
        // with the base SetUp above.
        if (!ready)
            GTEST_SKIP() << "the test fonts are not installed";
        // This drops faces left by an earlier test, such as an installed Play, so each test starts
        // with the library face alone.
        FtLib::FreeFt();
        ASSERT_TRUE(FtLib::AddFont(kLibraryFace, false, -1));
    }
    void TearDown() override
    {
        FtLib::FreeFt();
        UiTest::TearDown();
    }
    static void Choose(InstallFonts& dlg, const char* family)
    {
        // An ASSERT in this void helper returns only from the helper, so the calling test goes on
        // after a failed lookup.
        const auto items = dlg.FontList()->findItems(QString::fromLatin1(family), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << family;
        dlg.FontList()->setCurrentItem(items[0]);
    }
    // Any pixel other than exactly 0xFFFFFFFF counts as ink, so a preview that drew nothing
    // returns 0.
    static int InkPixels(const SImage& img)
    {
        int n = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                n += img.Row(y)[x] != 0xFFFFFFFF;
        return n;
    }
};

// With the first character set, both families are listed once each. Comic Neue's tooltip names its
// Bold style, and its Regular face is loaded as the temporary font.
TEST_F(FontInstallTest, ListsTheFamiliesOfTheChosenCharacterSet)
{
    InstallFonts dlg;
    dlg.show();
    QStringList names;
    for (int i = 0; i < dlg.FontList()->count(); ++i)
        names << dlg.FontList()->item(i)->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Comic Neue"), QStringLiteral("Play")}));
    EXPECT_EQ(dlg.ListLabel()->text(), QStringLiteral("Select from system fonts (2):"));
    EXPECT_EQ(dlg.FontList()->currentRow(), 0);
    EXPECT_TRUE(dlg.FontList()->item(0)->toolTip().contains(QStringLiteral("Bold")));
    EXPECT_EQ(dlg.PreviewLabel()->text(), QStringLiteral("Font Preview (Comic Neue,ANSI)"));
    EXPECT_EQ(FtLib::FontName(FtLib::TMP_FONT), "Comic Neue Regular");

    Choose(dlg, "Play");
    dlg.CharsetList()->setCurrentIndex(3);  // Greek: Comic Neue has no Greek letters
    ASSERT_EQ(dlg.FontList()->count(), 1);
    EXPECT_EQ(dlg.FontList()->item(0)->text(), QStringLiteral("Play"));
    EXPECT_EQ(dlg.PreviewLabel()->text(), QStringLiteral("Font Preview (Play,Greek)"));
    dlg.CharsetList()->setCurrentIndex(0);
    EXPECT_EQ(dlg.FontList()->currentItem()->text(), QStringLiteral("Play"));  // the choice survives
}

TEST_F(FontInstallTest, PreviewDrawsTheSampleInTheChosenFace)
{
    InstallFonts dlg;
    dlg.show();
    dlg.Preview()->resize(400, 200);
    const int regular = InkPixels(dlg.Preview()->Draw());
    // A threshold of 1000 pixels rather than 1 makes sure real glyphs were drawn into the 400 by
    // 200 preview.
    EXPECT_GT(regular, 1000);
    dlg.StyleList()->setCurrentIndex(2);  // Bold
    EXPECT_EQ(FtLib::FontName(FtLib::TMP_FONT), "Comic Neue Bold");
    Type(dlg.TestString(), QStringLiteral("Velmora"));
    EXPECT_GT(InkPixels(dlg.Preview()->Draw()), 1000);
    // Without a temporary face the preview stays white.
    FtLib::FreeFt();
    // Only the library face is loaded again, so the preview has no temporary face to draw with.
    ASSERT_TRUE(FtLib::AddFont(kLibraryFace, false, -1));
    EXPECT_EQ(InkPixels(dlg.Preview()->Draw()), 0);
}

TEST_F(FontInstallTest, InstallRegistersLoadsAndRefusesASecondCopy)
{
    CapturedMessages messages;
    {
        InstallFonts dlg;
        dlg.show();
        Choose(dlg, "Play");
        dlg.CharsetList()->setCurrentIndex(2);  // Russian
        Choose(dlg, "Play");
        Click(dlg.InstallButton());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0], "The font Play has been installed successfully");
        EXPECT_TRUE(FtLib::HasFont("Play Regular"));
        int charset = 0;
        (void)FtLib::GetFont("Play Regular", &charset);
        // The character set picked in the list shows both in the loaded face and in the cs1 and
        // cs2 settings.
        EXPECT_EQ(charset, 1251);
        Settings& s = AppSettings();
        EXPECT_EQ(s.GetInt("wFonts", "num", 0), 1);
        EXPECT_EQ(s.GetString("wFont0", "font", ""), "Play");
        EXPECT_EQ(s.GetInt("wFont0", "style", -1), 0);
        EXPECT_EQ(s.GetInt("wFont0", "cs1", -1), 204);
        EXPECT_EQ(s.GetInt("wFont0", "cs2", 0), 1251);

        // A second click with the same face still selected is refused with a message, and it
        // leaves the font count in the settings at 1.
        Click(dlg.InstallButton());
        ASSERT_EQ(messages.messages.size(), 2u);
        EXPECT_EQ(messages.messages[1], "The font is already installed: Play Regular");
        EXPECT_EQ(AppSettings().GetInt("wFonts", "num", 0), 1);
    }
    // The next start loads it from the settings.
    FtLib::FreeFt();
    // The folder passed here does not exist, so Play can come back only from the settings entries
    // written during the install.
    FtLib::LoadUFonts((folder / "no-such-folder").string());
    EXPECT_TRUE(FtLib::HasFont("Play Regular"));
}

TEST_F(FontInstallTest, AFaceThatCannotBeLoadedIsNotSupported)
{
    CapturedMessages messages;
    InstallFonts dlg;
    dlg.show();
    // The matcher always fails, so the chosen face cannot be loaded. The old matcher is put back
    // before any ASSERT can return early from the test.
    auto previousMatcher = FtLib::SetSystemFontMatcher([](const SystemFontRequest&, SystemFontFile&) { return false; });
    // Index 3 of the style list is Bold Italic, as the expected message shows.
    dlg.StyleList()->setCurrentIndex(3);
    Click(dlg.InstallButton());
    FtLib::SetSystemFontMatcher(previousMatcher);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "The font and/or charset is not supported: Comic Neue Bold Italic");
    EXPECT_EQ(AppSettings().GetInt("wFonts", "num", 0), 0);
}

}  // namespace
