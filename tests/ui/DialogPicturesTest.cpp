// Pictures of the export, print and font dialogs for looking at them
// (VM_SHOT_DIR=folder, ideally under Xvfb with the xcb platform); skipped
// otherwise.
#include <QPrinter>
#include <QProgressBar>
#include <cstdlib>
#include <filesystem>

#include "DialogTestSupport.h"
#include "../scene/SceneFixture.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "ui/dialogs/ExportProgress.h"
#include "ui/dialogs/FontProgress.h"
#include "ui/dialogs/ImgOptDlg.h"
#include "ui/dialogs/InstallFonts.h"
#include "ui/dialogs/JpegParams.h"
#include "ui/dialogs/PrintDlg2.h"
#include "ui/dialogs/PrintingDlg.h"
#include "ui/dialogs/SaveWeb.h"
#include "ui/dialogs/SaveWebHtm.h"

using namespace ui;

namespace {

// Shows and sizes the widget, lets pending events run so layout and painting settle, then writes a
// PNG named after it into VM_SHOT_DIR and hides it; callers must have checked the variable is set,
// since a null getenv result cannot build a std::string.
void Save(QWidget& w, const char* name)
{
    w.show();
    w.adjustSize();
    QCoreApplication::processEvents();
    const std::string path = std::string(std::getenv("VM_SHOT_DIR")) + "/" + name + ".png";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(path)));
    w.hide();
}

TEST(DialogPictures, EveryDialog)
{
    // Without the folder the whole test is skipped, so ordinary runs write no pictures.
    if (!std::getenv("VM_SHOT_DIR"))
        GTEST_SKIP() << "set VM_SHOT_DIR to write the pictures";
    ScratchSettings settings;
    NdScene scene;
    scene.fixedCanvas = 1;
    // One 400 x 200 rectangle on a fixed canvas gives the size and print dialogs some content to
    // show.
    scene.objs.push_back(RectShape(-200, -100, 200, 100));
    {
        ImgOptDlg dlg(scene, false);
        Save(dlg, "ImgOptDlg");
        ImgOptDlg print(scene, true);
        Save(print, "ImgOptDlg_print");
    }
    {
        JpegParams dlg;
        Save(dlg, "JpegParams");
        SaveWeb web(scene);
        Save(web, "SaveWeb");
        // Quotes, an ampersand and angle brackets in the names show how the HTML window escapes
        // them.
        SaveWebHtm htm("webp", "logo \"one\" & <two>.webp", "logo \"one\" & <two>_fb.png", 200, 100);
        Save(htm, "SaveWebHtm");
        SaveWebHtm png("png", "logo.png", "", 200, 100);
        Save(png, "SaveWebHtm_png");
        ExportProgress progress;
        progress.Bar()->setValue(40);
        Save(progress, "ExportProgress");
    }
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        PrintDlg2 dlg(scene, printer);
        dlg.resize(560, 300);
        Save(dlg, "PrintDlg2");
        PrintingDlg wait;
        Save(wait, "PrintingDlg");
    }
    {
        // The font list is emptied and given one system font so the font dialogs show a known
        // name; AddFont's result is ignored, so the pictures are taken even without that file.
        FtLib::FreeFt();
        (void)FtLib::AddFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, -1);
        FontProgress progress;
        progress.SetName("DejaVu Sans");
        Save(progress, "FontProgress");
        InstallFonts dlg;
        dlg.resize(700, 420);
        Save(dlg, "InstallFonts");
        // Emptied again so later tests do not see the added font.
        FtLib::FreeFt();
    }
    scene.Reset();
}

}  // namespace
