// The export dialogs driven as a user does: image options, JPEG options, the
// web export with its HTML code window and link, and the progress window of
// a large export with its Cancel.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DialogTestSupport.h"
#include "../scene/SceneFixture.h"
#include "export/RasterExport.h"
#include "scene/NdScene.h"
#include "ui/controls/LinkCtrl.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/dialogs/ExportProgress.h"
#include "ui/dialogs/ImgOptDlg.h"
#include "ui/dialogs/JpegParams.h"
#include "ui/dialogs/SaveWeb.h"
#include "ui/dialogs/SaveWebHtm.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream writes and closes at the end of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& path)
{
    // A PNG starts with an 8-byte signature followed by the IHDR chunk's length and type, so width
    // and height are the big-endian words at offsets 16 and 20; shorter files give (0, 0).
    const std::string b = ReadBytes(path);
    if (b.size() < 24)
        return {0, 0};
    const auto be = [&](size_t at) {
        return (uint8_t(b[at]) << 24) | (uint8_t(b[at + 1]) << 16) | (uint8_t(b[at + 2]) << 8) | uint8_t(b[at + 3]);
    };
    return {int(be(16)), int(be(20))};
}

class DialogTest : public UiTest {
protected:
    NdScene scene;
    ScratchSettings settings;
    fs::path dir;

    void SetUp() override
    {
        UiTest::SetUp();
        // The folder name holds the process id and the test name, so parallel runs and different
        // tests do not share files.
        dir = fs::temp_directory_path() /
              ("vm_dialogs_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The scene is reset before the folder goes; remove_all takes an error code so a leftover
        // file cannot throw out of tear-down.
        scene.Reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
        UiTest::TearDown();
    }
    // An 800 x 600 fixed canvas at 72 dpi with one 400 x 200 rectangle.
    void FixedCanvas()
    {
        // At 72 dpi the 800-pixel width is 800 / 72 = 11.11 inches, 28.22 cm and 282.2 mm, the
        // values the size tests expect.
        scene.transparent = 0;
        scene.unitChoice = 0;
        scene.fixedCanvas = 1;
        scene.canvasWidth = 800;
        scene.canvasHeight = 600;
        scene.resolution = 72;
        scene.objs.push_back(RectShape(-200, -100, 200, 100));
    }
    static bool Ok(ImgOptDlg& dlg)
    {
        // Clicks OK as a user would and reports whether that accepted the dialog; a refused OK
        // leaves the result unaccepted.
        Click(StandardButton(dlg, QDialogButtonBox::Ok));
        return dlg.result() == QDialog::Accepted;
    }
};

// --- image options -----------------------------------------------------------------

TEST_F(DialogTest, SizeFieldsShowTheCanvasInEveryUnit)
{
    FixedCanvas();
    ImgOptDlg dlg(scene, false);
    dlg.show();
    EXPECT_TRUE(dlg.WidthEdit()->isEnabled());
    struct Row {
        int unit;
        const char* width;
        const char* label;
    } rows[] = {{UNIT_PIXELS, "800", "Width, pixels:"},
                {UNIT_INCHES, "11.11", "Width, inches:"},
                {UNIT_CM, "28.22", "Width, cm:"},
                {UNIT_MM, "282.2", "Width, mm:"}};
    for (const Row& r : rows) {
        // Each unit shows the same 800 pixels converted at 72 dpi and renames the width label to
        // match.
        dlg.UnitList()->setCurrentIndex(r.unit);
        EXPECT_EQ(dlg.WidthEdit()->text().toStdString(), r.width) << r.label;
        EXPECT_EQ(dlg.WidthLabel()->text().toStdString(), r.label);
    }
    EXPECT_NEAR(dlg.ContentWidth(), 400, 2);  // the bounds take the edge's antialiasing
    EXPECT_NEAR(dlg.ContentHeight(), 200, 2);
    // The box toggles the size fields.
    Click(dlg.FixedBox());
    // Unticking the fixed-canvas box disables the width field and the height label.
    EXPECT_FALSE(dlg.FixedBox()->isChecked());
    EXPECT_FALSE(dlg.WidthEdit()->isEnabled());
    EXPECT_FALSE(dlg.HeightLabel()->isEnabled());
}

TEST_F(DialogTest, UntouchedInchesKeepTheCanvasWithoutAQuestion)
{
    FixedCanvas();
    scene.unitChoice = UNIT_INCHES;
    ScriptedQuestions questions;
    ImgOptDlg dlg(scene, false);
    dlg.show();
    ASSERT_EQ(dlg.WidthEdit()->text(), QStringLiteral("11.11"));  // 799.92 pixels, rounded up to 800
    // The shown 11.11 inches turn back into the stored 800 pixels, so OK sees no change and asks
    // nothing.
    EXPECT_TRUE(Ok(dlg));
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(scene.canvasWidth, 800);
    EXPECT_EQ(scene.canvasHeight, 600);
    EXPECT_EQ(scene.unitChoice, UNIT_INCHES);
}

TEST_F(DialogTest, TypedResolutionIsTakenOnlyInItsRange)
{
    FixedCanvas();
    scene.unitChoice = UNIT_INCHES;
    ImgOptDlg dlg(scene, false);
    dlg.show();
    QLineEdit* field = dlg.ResolutionBox()->lineEdit();
    // 5 and 10000 lie outside the accepted range and the others are not positive numbers; each
    // leaves the pending 72 dpi and the width field unchanged.
    for (const char* ignored : {"5", "10000", "abc", "", "-300"}) {
        Type(field, QString::fromLatin1(ignored));
        EXPECT_EQ(dlg.PendingResolution(), 72) << ignored;
        EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("11.11")) << ignored;
    }
    Type(field, QStringLiteral("300"));
    EXPECT_EQ(dlg.PendingResolution(), 300);
    // At 300 dpi the 800 pixels are 800 / 300 = 2.67 inches.
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("2.67"));
    // A list item counts by its leading digits.
    dlg.ResolutionBox()->activated(1);
    EXPECT_EQ(dlg.PendingResolution(), 150);
    dlg.UnitList()->setCurrentIndex(UNIT_CM);
    // At 150 dpi: 800 / 150 * 2.54 = 13.55 cm.
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("13.55"));
}

TEST_F(DialogTest, BadSizesAreRefusedAndTheDialogStaysOpen)
{
    // Each bad width gets a fresh dialog; FixedCanvas adds a rectangle every round, so the scene
    // is reset at the end of it.
    for (const char* text : {"abc", "0", "-5", ".", ",5", "0.5"}) {
        FixedCanvas();
        CapturedMessages messages;
        ImgOptDlg dlg(scene, false);
        dlg.show();
        Type(dlg.WidthEdit(), QString::fromLatin1(text));
        // OK is refused with exactly one message and the stored width stays 800.
        EXPECT_FALSE(Ok(dlg)) << text;
        EXPECT_TRUE(dlg.isVisible()) << text;
        ASSERT_EQ(messages.messages.size(), 1u) << text;
        EXPECT_EQ(messages.messages[0], kImageSizeInvalidText);
        EXPECT_EQ(scene.canvasWidth, 800);
        scene.Reset();
    }
}

TEST_F(DialogTest, ResolutionOutsideTheAcceptedRangeIsReported)
{
    // A damaged project can carry any resolution; the dialog refuses to keep it.
    for (int stored : {5, 20000}) {
        FixedCanvas();
        scene.resolution = stored;
        CapturedMessages messages;
        ImgOptDlg dlg(scene, false);
        dlg.show();
        // OK fails on the stored resolution itself, before anything is typed.
        EXPECT_FALSE(Ok(dlg));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0], kResolutionText);
        Type(dlg.ResolutionBox()->lineEdit(), QStringLiteral("96"));
        messages.messages.clear();
        EXPECT_TRUE(Ok(dlg));
        EXPECT_TRUE(messages.messages.empty());
        // Once 96 is typed the same dialog accepts and stores it.
        EXPECT_EQ(scene.resolution, 96);
        scene.Reset();
    }
}

TEST_F(DialogTest, LargeCanvasAsksOnlyAboveOneHundredMegapixels)
{
    struct Row {
        const char* w;
        const char* h;
        bool asks;
    } rows[] = {{"10000", "10000", false}, {"10001", "10000", true}};
    for (const Row& r : rows) {
        FixedCanvas();
        ScriptedQuestions questions;
        questions.answer = false;  // Cancel on the size question, No on the resize question
        ImgOptDlg dlg(scene, false);
        dlg.show();
        Type(dlg.WidthEdit(), QString::fromLatin1(r.w));
        Type(dlg.HeightEdit(), QString::fromLatin1(r.h));
        const bool accepted = Ok(dlg);
        if (r.asks) {
            // Declining the size question refuses OK and keeps the old width.
            EXPECT_FALSE(accepted);
            ASSERT_EQ(questions.asked.size(), 1u);
            EXPECT_EQ(questions.asked[0], kTooLargeQuestion);
            EXPECT_EQ(scene.canvasWidth, 800);
        } else {
            EXPECT_TRUE(accepted);
            ASSERT_EQ(questions.asked.size(), 1u);
            EXPECT_EQ(questions.asked[0], kCanvasChangedQuestion);
            EXPECT_EQ(scene.canvasWidth, 10000);
        }
        scene.Reset();
    }
}

TEST_F(DialogTest, NewCanvasRescalesTheObjectsOnYes)
{
    for (const bool yes : {true, false}) {
        FixedCanvas();
        ScriptedQuestions questions;
        questions.answer = yes;
        int refreshes = 0;
        ImgOptDlg dlg(scene, false, nullptr, [&] { ++refreshes; });
        dlg.show();
        Type(dlg.WidthEdit(), QStringLiteral("1600"));
        Type(dlg.HeightEdit(), QStringLiteral("1200"));
        EXPECT_TRUE(Ok(dlg));
        EXPECT_EQ(scene.canvasWidth, 1600);
        // The refresh callback runs twice whether or not the objects are rescaled.
        EXPECT_EQ(refreshes, 2);
        const IRect content = MeasureContent(scene);
        // f = min(1600 / content width, 1200 / content height) about the centre of the objects.
        const float f = std::min(1600.0f / dlg.ContentWidth(), 1200.0f / dlg.ContentHeight());
        EXPECT_NEAR(content.Width(), yes ? 400 * f : 400, 3) << yes;
        EXPECT_NEAR(content.left + content.right, 0, 2);
        // Only the rescale leaves an undo step.
        EXPECT_EQ(scene.CanUndo(), yes);
        scene.Reset();
    }
}

TEST_F(DialogTest, ResolutionChangeAsksToRescale)
{
    for (const bool yes : {true, false}) {
        scene.fixedCanvas = 0;
        scene.resolution = 72;
        scene.objs.push_back(RectShape(0, 0, 100, 50));
        ScriptedQuestions questions;
        questions.answer = yes;
        ImgOptDlg dlg(scene, false);
        dlg.show();
        EXPECT_FALSE(dlg.FixedBox()->isChecked());
        EXPECT_EQ(scene.canvasWidth, dlg.ContentWidth());  // follows the content without a fixed canvas
        Type(dlg.ResolutionBox()->lineEdit(), QStringLiteral("144"));
        EXPECT_TRUE(Ok(dlg));
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], kResolutionChangedQuestion);
        EXPECT_EQ(scene.resolution, 144);
        // Going from 72 to 144 dpi doubles the 100-pixel width on Yes; No keeps it at 100, though
        // the new resolution is stored either way.
        EXPECT_NEAR(MeasureContent(scene).Width(), yes ? 200 : 100, 4);
        scene.Reset();
    }
}

TEST_F(DialogTest, PrintModeOpensAtPrintResolutionAndRescalesWithoutAsking)
{
    scene.objs.push_back(RectShape(0, 0, 70, 34));  // 72 pixels wide with the antialiased edges
    ScriptedQuestions questions;
    CapturedMessages messages;
    ImgOptDlg dlg(scene, true);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save for High-Resolution Printing"));
    EXPECT_EQ(dlg.ResolutionBox()->currentText(), QStringLiteral("300 dpi"));
    EXPECT_EQ(dlg.UnitList()->currentIndex(), UNIT_CM);
    // 72 / 300 = 0.24 inches, times 2.54 = 0.61 cm.
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("0.61"));  // 72 pixels at 300 dpi
    EXPECT_TRUE(Ok(dlg));
    EXPECT_TRUE(questions.asked.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    // Print mode informs instead of asking: one message and no question, then the shape is scaled
    // by 300 / 72.
    EXPECT_EQ(messages.messages[0], kResolutionChangedInfo);
    EXPECT_EQ(scene.resolution, 300);
    EXPECT_NEAR(MeasureContent(scene).Width(), 70 * 300 / 72.0 + 2, 3);  // the shape scaled by 300 / 72
}

TEST_F(DialogTest, BackgroundChoiceIsStoredOnOk)
{
    struct Row {
        int index;
        int transparent;
        HslColor color;
    } rows[] = {{ImgOptDlg::BG_TRANSPARENT, 1, {80, 200, 100}},
                {ImgOptDlg::BG_COLOR, 0, {80, 200, 100}},
                {ImgOptDlg::BG_WHITE, 0, {0, 0, 240}},
                {ImgOptDlg::BG_BLACK, 0, {0, 0, 0}}};
    for (const Row& r : rows) {
        FixedCanvas();
        ImgOptDlg dlg(scene, false);
        dlg.show();
        // The colour is set before the choice, so the transparent and colour rows keep it while
        // white and black store their own values.
        dlg.SetColor({80, 200, 100});
        dlg.BackgroundList()->setCurrentIndex(r.index);
        // The colour button and its label are enabled only for the colour choice.
        EXPECT_EQ(dlg.ColorButton()->IsEnabled(), r.index == ImgOptDlg::BG_COLOR);
        EXPECT_EQ(dlg.ColorLabel()->isEnabled(), r.index == ImgOptDlg::BG_COLOR);
        EXPECT_TRUE(Ok(dlg));
        EXPECT_EQ(scene.transparent, r.transparent) << r.index;
        EXPECT_EQ(scene.bgColor, r.color) << r.index;
        scene.Reset();
    }
}

TEST_F(DialogTest, CancelStoresNothing)
{
    FixedCanvas();
    ImgOptDlg dlg(scene, false);
    dlg.show();
    // Every setting is changed before Cancel, yet the scene keeps what FixedCanvas gave it and its
    // white background.
    Click(dlg.FixedBox());
    dlg.UnitList()->setCurrentIndex(UNIT_MM);
    dlg.BackgroundList()->setCurrentIndex(ImgOptDlg::BG_BLACK);
    Type(dlg.ResolutionBox()->lineEdit(), QStringLiteral("300"));
    Click(StandardButton(dlg, QDialogButtonBox::Cancel));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(scene.fixedCanvas, 1);
    EXPECT_EQ(scene.unitChoice, UNIT_PIXELS);
    EXPECT_EQ(scene.resolution, 72);
    EXPECT_EQ(scene.bgColor, (HslColor{0, 0, 240}));
}

TEST_F(DialogTest, UnitFromADamagedProjectIsRepaired)
{
    FixedCanvas();
    scene.unitChoice = 7;
    ImgOptDlg dlg(scene, false);
    // Unit 7 has no list item, so the dialog falls back to pixels and shows the width as 800.
    EXPECT_EQ(dlg.UnitList()->currentIndex(), UNIT_PIXELS);
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("800"));
}

TEST(LeadingNumber, TakesTheLeadingRunUpToAComma)
{
    struct Row {
        const char* text;
        double value;
    } rows[] = {{"12.5cm", 12.5}, {"1,5", 1}, {"abc", 0}, {"", 0}, {" 7", 0}, {"3.2.1", 3.2}, {"-4", 0}};
    // Only digits and dots from the first character count: a comma or a second dot ends the run,
    // and a leading blank or minus gives 0.
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(r.text)), r.value) << r.text;
}

// --- JPEG options ----------------------------------------------------------------------

TEST_F(DialogTest, JpegOptionsReadAndWriteTheSettings)
{
    {
        JpegParams dlg;
        dlg.show();
        // With fresh settings the dialog opens at quality 95 with baseline ticked.
        EXPECT_EQ(dlg.Quality()->value(), 95);
        EXPECT_TRUE(dlg.Baseline()->isChecked());
        EXPECT_EQ(dlg.QualityLabel()->text(), QStringLiteral("Jpeg Quality: 95%"));
        dlg.Quality()->setFocus();
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.Quality(), &home);
        // Home moves the slider to its minimum and the label follows at once.
        EXPECT_EQ(dlg.QualityLabel()->text(), QStringLiteral("Jpeg Quality: 10%"));
        Click(dlg.Baseline());
        Click(StandardButton(dlg, QDialogButtonBox::Cancel));
        EXPECT_EQ(AppSettings().GetInt("Jpeg", "def_qual", -1), -1);  // Cancel writes nothing
    }
    AppSettings().SetInt("Jpeg", "def_qual", 70);
    AppSettings().SetInt("Jpeg", "def_basel", 0);
    JpegParams dlg;
    dlg.show();
    EXPECT_EQ(dlg.Quality()->value(), 70);
    EXPECT_FALSE(dlg.Baseline()->isChecked());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    // PageUp raises the quality from 70, and the click ticks baseline, which was stored as 0.
    QCoreApplication::sendEvent(dlg.Quality(), &up);
    Click(dlg.Baseline());
    Click(StandardButton(dlg, QDialogButtonBox::Ok));
    // OK writes the slider's value and baseline as 1.
    EXPECT_EQ(AppSettings().GetInt("Jpeg", "def_qual", -1), dlg.Quality()->value());
    EXPECT_GT(dlg.Quality()->value(), 70);
    EXPECT_EQ(AppSettings().GetInt("Jpeg", "def_basel", -1), 1);
}

// --- web export ---------------------------------------------------------------------------

TEST_F(DialogTest, WebExportOpensWithTheStoredChoices)
{
    struct Row {
        int ext, dpi;
        int format, dpiIndex;
    } rows[] = {{0, 2, 0, 1}, {3, 1, 3, 0}, {1, 0, 1, 0}, {2, 3, 2, 2}, {9, 7, 0, -1}};
    for (const Row& r : rows) {
        AppSettings().SetInt("saveweb", "ext", r.ext);
        AppSettings().SetInt("saveweb", "dpi", r.dpi);
        SaveWeb dlg(scene);
        EXPECT_EQ(dlg.FormatList()->currentIndex(), r.format) << r.ext;
        EXPECT_EQ(dlg.DpiList()->currentIndex(), r.dpiIndex) << r.dpi;
        // The scale list is off for SVG and the transparency box is off for JPEG.
        EXPECT_EQ(dlg.DpiList()->isEnabled(), r.format != WEB_SVG);
        EXPECT_EQ(dlg.TransparentBox()->isEnabled(), r.format != WEB_JPEG);
    }
    SaveWeb dlg(scene);
    // Changing the format updates both controls at once, not only on opening.
    dlg.FormatList()->setCurrentIndex(WEB_JPEG);
    EXPECT_FALSE(dlg.TransparentBox()->isEnabled());
    dlg.FormatList()->setCurrentIndex(WEB_SVG);
    EXPECT_FALSE(dlg.DpiList()->isEnabled());
    EXPECT_TRUE(dlg.TransparentBox()->isEnabled());
}

TEST_F(DialogTest, WebpExportWritesTheFileItsFallbackAndTheSnippet)
{
    FixedCanvas();
    scene.canvasWidth = 150;
    scene.canvasHeight = 100;
    ScriptedSaveFile save;
    save.path = (dir / "my logo.webp").string();
    SaveWeb dlg(scene);
    dlg.show();
    dlg.FormatList()->setCurrentIndex(WEB_WEBP);
    // The 2x item doubles the 150 x 100 canvas for the files, so the fallback PNG is 300 x 200
    // while the snippet keeps 150 x 100.
    dlg.DpiList()->setCurrentIndex(1);  // 2x
    Click(dlg.TransparentBox());
    std::string snippet, advice;
    dlg.snippetShown = [&](SaveWebHtm& htm) {
        snippet = htm.Snippet();
        advice = htm.Advice()->text().toStdString();
    };
    Click(dlg.SaveButton());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(save.askedExtension, "webp");
    EXPECT_TRUE(fs::exists(dir / "my logo.webp"));
    ASSERT_TRUE(fs::exists(dir / "my logo_fb.png"));
    EXPECT_EQ(PngSize(dir / "my logo_fb.png"), std::make_pair(300, 200));
    // The blank in the file name becomes %20 in both URLs.
    EXPECT_EQ(snippet,
              "<picture><source srcset=\"my%20logo.webp\" type=\"image/webp\"><img src=\"my%20logo_fb.png\" "
              "alt=\"Website Vazo\" width=\"150\" height=\"100\"></picture>");
    EXPECT_NE(advice.find("fallback PNG for older browsers: my logo_fb.png"), std::string::npos);
    EXPECT_EQ(scene.transparent, 1);
    // The choices are stored, WebP as ext 0 and the 2x item as dpi 2, and the click on the box has
    // set the scene's transparency.
    EXPECT_EQ(AppSettings().GetInt("saveweb", "ext", -1), 0);
    EXPECT_EQ(AppSettings().GetInt("saveweb", "dpi", -1), 2);
}

TEST_F(DialogTest, PngAndSvgExportsAndACancelledFileDialog)
{
    FixedCanvas();
    ScriptedSaveFile save;
    AppSettings().SetInt("saveweb", "dpi", 7);  // no item: factor 1
    {
        save.path = (dir / "a.png").string();
        SaveWeb dlg(scene);
        dlg.FormatList()->setCurrentIndex(WEB_PNG);
        std::string snippet;
        dlg.snippetShown = [&](SaveWebHtm& htm) { snippet = htm.Snippet(); };
        Click(dlg.SaveButton());
        EXPECT_EQ(PngSize(dir / "a.png"), std::make_pair(800, 600));
        EXPECT_EQ(snippet, "<img src=\"a.png\" alt=\"Website Vazo\" width=\"800\" height=\"600\">");
        EXPECT_FALSE(fs::exists(dir / "a_fb.png"));
        // Saving stores the factor actually used, 1, in place of the 7 that had no item.
        EXPECT_EQ(AppSettings().GetInt("saveweb", "dpi", -1), 1);
    }
    {
        save.path = (dir / "b.svg").string();
        SaveWeb dlg(scene);
        dlg.FormatList()->setCurrentIndex(WEB_SVG);
        bool shown = false;
        dlg.snippetShown = [&](SaveWebHtm&) { shown = true; };
        Click(dlg.SaveButton());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_NE(ReadBytes(dir / "b.svg").find("<svg"), std::string::npos);
        // An SVG export writes the file but opens no snippet window.
        EXPECT_FALSE(shown);
    }
    {
        // An empty path is how the scripted file dialog cancels: the dialog still ends accepted
        // and nothing new is written, leaving a.png and b.svg.
        save.path.clear();
        SaveWeb dlg(scene);
        Click(dlg.SaveButton());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    }
}

TEST_F(DialogTest, FailedWebExportKeepsTheDialogOpen)
{
    FixedCanvas();
    ScriptedSaveFile save;
    CapturedMessages messages;
    // The folder does not exist, so opening the file fails.
    save.path = (dir / "missing" / "x.png").string();
    SaveWeb dlg(scene);
    dlg.show();
    dlg.FormatList()->setCurrentIndex(WEB_PNG);
    bool shown = false;
    dlg.snippetShown = [&](SaveWebHtm&) { shown = true; };
    Click(dlg.SaveButton());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(shown);
    ASSERT_EQ(messages.messages.size(), 1u);
    // The failure shows one message naming the path, no snippet window, and the dialog stays open.
    EXPECT_EQ(messages.messages[0], kCannotOpenText + save.path);
}

TEST_F(DialogTest, LinkOpensTheWebFormatPage)
{
    std::vector<std::string> opened;
    SaveWeb dlg(scene, nullptr, [&](const char* page) { opened.push_back(page); });
    dlg.show();
    EXPECT_EQ(dlg.Link()->Label().right(2), QStringLiteral(": "));
    EXPECT_FALSE(dlg.Link()->LinkText().isEmpty());
    Click(dlg.Link());
    // Clicking the link hands "webp" to the callback given to the dialog.
    EXPECT_EQ(opened, std::vector<std::string>{"webp"});
    EXPECT_EQ(dlg.Link()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(LinkCtrlCaption, SplitsAfterTheFirstColonAndBlank)
{
    struct Row {
        const char* caption;
        const char* label;
        const char* link;
    } rows[] = {{"Help: read more", "Help: ", "read more"}, {"A: b: c", "A: ", "b: c"}, {"no link", "", "no link"}};
    for (const Row& r : rows) {
        LinkCtrl link(QString::fromLatin1(r.caption));
        EXPECT_EQ(link.Label().toStdString(), r.label);
        EXPECT_EQ(link.LinkText().toStdString(), r.link);
    }
}

TEST_F(DialogTest, SnippetEscapesAwkwardFileNamesAndCopiesAsText)
{
    struct Row {
        const char* ext;
        const char* file;
        const char* fallback;
        const char* snippet;
    } rows[] = {
        {"webp", "a\"b, c.webp", "a\"b, c_fb.png",
         "<picture><source srcset=\"a%22b%2C%20c.webp\" type=\"image/webp\"><img src=\"a%22b%2C%20c_fb.png\" "
         "alt=\"Website Vazo\" width=\"10\" height=\"20\"></picture>"},
        {"png", "x&y<z>.png", "", "<img src=\"x&amp;y%3Cz%3E.png\" alt=\"Website Vazo\" width=\"10\" height=\"20\">"},
        {"png", "100%.png", "", "<img src=\"100%25.png\" alt=\"Website Vazo\" width=\"10\" height=\"20\">"},
        {"jpeg", "it's.jpeg", "", "<img src=\"it&#39;s.jpeg\" alt=\"Website Vazo\" width=\"10\" height=\"20\">"},
    };
    // In URLs a quote becomes %22, a comma %2C, a blank %20, < and > %3C and %3E, and % itself
    // %25, while & and ' become the HTML entities &amp; and &#39;.
    for (const Row& r : rows) {
        SaveWebHtm htm(r.ext, r.file, r.fallback, 10, 20);
        htm.show();
        EXPECT_EQ(htm.Snippet(), r.snippet);
        EXPECT_EQ(htm.SnippetField()->toPlainText().toStdString(), r.snippet);
        htm.SnippetField()->setPlainText(QStringLiteral("edited"));
        // Copy takes the generated snippet, not the edited text of the field, and the copy button
        // stays the default one.
        Click(htm.CopyButton());
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), r.snippet);
        EXPECT_TRUE(htm.CopyButton()->isDefault());
    }
    SaveWebHtm htm("png", "a.png", "", 10, 20);
    // The advice quotes the width and height passed in, 10 and 20.
    EXPECT_EQ(htm.Advice()->text().toStdString(),
              "Please set correct image width (10px) and height (20px) on your Web page\n\nVazo can be blurry or too "
              "large otherwise!");
}

TEST(FallbackNames, FollowTheChosenFile)
{
    EXPECT_EQ(FallbackPath("/d/logo.webp"), "/d/logo_fb.png");
    // Only the last extension is replaced, whatever its case.
    EXPECT_EQ(FallbackPath("/d/my.logo.WEBP"), "/d/my.logo_fb.png");
    EXPECT_EQ(FallbackName("/d/my.logo.webp"), "my.logo_fb.png");
}

// --- progress window and cancel ------------------------------------------------------

TEST_F(DialogTest, CancelledLargeExportKeepsThePreviousFile)
{
    // 20000 x 20000 pixels: 41 strips.
    scene.fixedCanvas = 1;
    scene.canvasWidth = 20000;
    scene.canvasHeight = 20000;
    scene.objs.push_back(CircleShape(0, 0, 9000));
    const fs::path target = dir / "big.png";
    const std::string previous = "the previous file, byte for byte\n";
    WriteBytes(target, previous);

    using Clock = std::chrono::steady_clock;
    Clock::time_point clicked;
    int seenPercent = -1;
    bool sawWindow = false;
    // The watcher runs for the progress window; the first time the bar shows more than 0 it notes
    // the percent and the time and clicks Cancel, once only, since seenPercent is set from then
    // on.
    auto previousWatcher = ui::ExportProgress::SetWatcher([&](ui::ExportProgress& window) {
        sawWindow = sawWindow || window.isVisible();
        if (window.Bar()->value() > 0 && seenPercent < 0) {
            seenPercent = window.Bar()->value();
            clicked = Clock::now();
            Click(window.CancelButton());
        }
    });
    CapturedMessages messages;
    // The 20000 x 20000 export is large enough to open the window, unlike the 800 x 600 one below.
    const int result = ExportRasterWithProgress(scene, target.string(), 1, nullptr, {});
    const double stopped = std::chrono::duration<double>(Clock::now() - clicked).count();
    // The earlier watcher is put back so this one does not outlive the test.
    ui::ExportProgress::SetWatcher(previousWatcher);

    EXPECT_TRUE(sawWindow);
    EXPECT_GT(seenPercent, 0);
    EXPECT_LT(seenPercent, 100);
    // Cancel returns kExportCancelled with no message, and the previous bytes of big.png survive
    // unchanged.
    EXPECT_EQ(result, kExportCancelled);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(ReadBytes(target), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
    // The time from the Cancel click to the return is recorded as a test property in milliseconds.
    RecordProperty("cancel_to_return_ms", std::to_string(static_cast<int>(stopped * 1000)));
}

TEST_F(DialogTest, SmallExportShowsNoProgressWindow)
{
    FixedCanvas();
    bool watched = false;
    auto previousWatcher = ui::ExportProgress::SetWatcher([&](ui::ExportProgress&) { watched = true; });
    EXPECT_EQ(ExportRasterWithProgress(scene, (dir / "small.png").string(), 1, nullptr, {}), 0);
    ui::ExportProgress::SetWatcher(previousWatcher);
    // An 800 x 600 export finishes with 0 and never opens the window.
    EXPECT_FALSE(watched);
    EXPECT_EQ(PngSize(dir / "small.png"), std::make_pair(800, 600));
}

TEST_F(DialogTest, CancelledJpegOptionsWriteNothing)
{
    FixedCanvas();
    const fs::path target = dir / "x.jpg";
    // With a last argument that returns false the export returns non-zero and creates no file.
    EXPECT_NE(ExportRasterWithProgress(scene, target.string(), 1, nullptr, [] { return false; }), 0);
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
