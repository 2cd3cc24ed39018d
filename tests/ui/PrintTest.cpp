// Printing: the print dialog's sizes and units, fit to page, the preview, and
// a print to a PDF file compared with a raster export at the same resolution.
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>

#include "DialogTestSupport.h"
#include "../scene/SceneFixture.h"
#include "imaging/HslColor.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "ui/dialogs/PagePrevCtrl.h"
#include "ui/dialogs/PrintDlg2.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

class PrintTest : public UiTest {
protected:
    NdScene scene;
    fs::path dir;

    void SetUp() override
    {
        UiTest::SetUp();
        dir = fs::temp_directory_path() / ("vm_print_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        PrintState::Release();
        scene.Reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
        UiTest::TearDown();
    }
    void Canvas(int w, int h)
    {
        scene.fixedCanvas = 1;
        scene.canvasWidth = w;
        scene.canvasHeight = h;
        scene.objs.push_back(RectShape(-w / 4.0, -h / 4.0, w / 4.0, h / 4.0));
    }
    std::unique_ptr<QPrinter> PdfPrinter(int dpi, const fs::path& file)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(file.string()));
        printer->setResolution(dpi);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        // Margins of a fractional pixel would shift the page picture by part
        // of a pixel and blur every edge in the comparison.
        printer->setFullPage(true);
        return printer;
    }
};

TEST_F(PrintTest, TypedWidthKeepsTheAspectRatio)
{
    Canvas(200, 100);
    auto printer = PdfPrinter(600, dir / "unused.pdf");
    PrintDlg2 dlg(scene, *printer);
    dlg.show();
    EXPECT_EQ(dlg.UnitLabel(0)->text(), QStringLiteral("inches"));
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("0.33"));
    Type(dlg.WidthEdit(), QStringLiteral("4"));
    dlg.OnTimer();
    EXPECT_FLOAT_EQ(dlg.ImageWidth(), 2400);
    EXPECT_FLOAT_EQ(dlg.ImageHeight(), 1200);
    EXPECT_EQ(dlg.HeightEdit()->text(), QStringLiteral("2.00"));
    Type(dlg.HeightEdit(), QStringLiteral("1"));
    dlg.OnTimer();
    EXPECT_FLOAT_EQ(dlg.ImageWidth(), 1200);
    EXPECT_EQ(dlg.WidthEdit()->text(), QStringLiteral("2.00"));
    Type(dlg.LeftEdit(), QStringLiteral("0.5"));
    Type(dlg.TopEdit(), QStringLiteral("abc"));  // not a number: zero
    dlg.OnTimer();
    EXPECT_FLOAT_EQ(dlg.ImageLeft(), 300);
    EXPECT_FLOAT_EQ(dlg.ImageTop(), 0);
}

TEST_F(PrintTest, UnitsRewriteTheFields)
{
    Canvas(200, 100);
    auto printer = PdfPrinter(600, dir / "unused.pdf");
    PrintDlg2 dlg(scene, *printer);
    struct Row {
        int unit;
        const char* width;
        const char* label;
    } rows[] = {{PRINT_PIXELS, "200", "pixels"}, {PRINT_CM, "0.85", "centimetres"}, {PRINT_INCHES, "0.33", "inches"}};
    for (const Row& r : rows) {
        dlg.Units()->setCurrentIndex(r.unit);
        EXPECT_EQ(dlg.WidthEdit()->text().toStdString(), r.width);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dlg.UnitLabel(i)->text().toStdString(), r.label);
    }
    dlg.Units()->setCurrentIndex(PRINT_PIXELS);
    for (QLineEdit* e : {dlg.WidthEdit(), dlg.HeightEdit(), dlg.LeftEdit(), dlg.TopEdit()})
        EXPECT_FALSE(e->text().contains(QLatin1Char('.'))) << e->text().toStdString();
}

TEST_F(PrintTest, FitToPageFillsTheWidthAndCentresVertically)
{
    Canvas(400, 100);  // landscape logo, portrait page
    auto printer = PdfPrinter(300, dir / "unused.pdf");
    PrintDlg2 dlg(scene, *printer);
    dlg.show();
    Click(dlg.FitButton());
    const float pageW = static_cast<float>(printer->width());
    const float pageH = static_cast<float>(printer->height());
    EXPECT_FLOAT_EQ(dlg.ImageWidth(), pageW);
    EXPECT_FLOAT_EQ(dlg.ImageHeight(), pageW / 4);
    EXPECT_FLOAT_EQ(dlg.ImageLeft(), 0);
    EXPECT_FLOAT_EQ(dlg.ImageTop(), pageH / 2 - pageW / 8);
    // The preview: a white page, the hatched image across its width.
    dlg.Preview()->resize(220, 220);
    const QImage preview = dlg.Preview()->Draw();
    EXPECT_EQ(preview.pixelColor(110, 40), QColor(Qt::white));
    const QColor hatch = preview.pixelColor(110, 110);
    EXPECT_TRUE(hatch == QColor(230, 230, 230) || hatch == QColor(200, 200, 200));
}

// The page printed to a PDF file, rasterised by pdftoppm at the printer's
// resolution, shows the same pixels as a raster export at the print scale:
// placed where the dialog says, strips joined without gaps or overlaps.
TEST_F(PrintTest, PdfPageMatchesTheRasterExport)
{
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed";
    Canvas(600, 400);
    scene.objs.push_back(CircleShape(100, 50, 120, {160, 240, 100}));
    scene.transparent = 0;
    scene.bgColor = HslColor{40, 200, 200};
    const int dpi = 300;
    const fs::path pdf = dir / "page.pdf";
    PrintState::KeepPrinter(PdfPrinter(dpi, pdf));
    float left = 0, top = 0, width = 0, height = 0;
    auto previous = PrintState::SetDialogRunner([&](PrintDlg2& dlg) {
        dlg.show();
        Click(dlg.FitButton());
        left = dlg.ImageLeft();
        top = dlg.ImageTop();
        width = dlg.ImageWidth();
        height = dlg.ImageHeight();
        Click(dlg.PrintButton());
    });
    EXPECT_TRUE(PrintState::Print(nullptr, scene));
    PrintState::SetDialogRunner(previous);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf.string() + "' '" +
                                (dir / "page").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int pw = 0, ph = 0;
    const std::vector<uint8_t> page = ReadPng((dir / "page.png").string(), pw, ph, true);
    ASSERT_FALSE(page.empty());

    // The reference: the export at the print scale, flattened on the paper colour.
    const float scale = (height / 400 + width / 600) / 2;
    const IRect R = scene.GetExportRect(scale);
    ASSERT_GT(static_cast<int64_t>(R.Width()) * R.Height(), 2000000);  // several strips
    SImage ref;
    ASSERT_TRUE(ref.Create(R.Width(), R.Height()));
    ASSERT_EQ(scene.ExportRender(ref, IPoint{-R.left, -R.top}, scale), 0);
    ref.Flatten(HslToRgb(scene.bgColor));

    // Full page: the painter's origin is the paper's corner, on whole pixels.
    const int ox = static_cast<int>(left) + 1;
    const int oy = static_cast<int>(top) + 1;
    int64_t total = 0;
    int64_t far = 0;  // pixels off by more than an eighth of the range
    int worst = 0;
    int64_t count = 0;
    for (int y = 0; y < R.Height(); y += 3)
        for (int x = 0; x < R.Width(); x += 3) {
            const int px = ox + x, py = oy + y;
            if (px < 0 || py < 0 || px >= pw || py >= ph)
                continue;
            const uint32_t c = ref.Row(y)[x];
            const uint8_t* p = &page[(static_cast<size_t>(py) * pw + px) * 3];
            const int d = std::max({std::abs(int((c >> 16) & 0xFF) - p[0]), std::abs(int((c >> 8) & 0xFF) - p[1]),
                                    std::abs(int(c & 0xFF) - p[2])});
            total += d;
            worst = std::max(worst, d);
            far += d > 32;
            ++count;
        }
    ASSERT_GT(count, 100000);
    const double mean = static_cast<double>(total) / static_cast<double>(count);
    RecordProperty("mean_difference", std::to_string(mean));
    RecordProperty("largest_difference", std::to_string(worst));
    // The PDF places the picture in points and poppler samples it back, so
    // antialiased edges may move by part of a pixel; the surfaces must agree.
    const double farShare = static_cast<double>(far) / static_cast<double>(count);
    RecordProperty("share_off_by_more_than_32", std::to_string(farShare));
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(farShare, 0.01);
}

}  // namespace
