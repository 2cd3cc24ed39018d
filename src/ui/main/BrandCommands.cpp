// The File menu's brand commands: the brand pack written into a folder the
// user chooses, and the logo at icon sizes on light and dark backgrounds
// (a logo that fails at favicon size is the commonest flaw). Also the
// third-party credits shown in the About box.
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "export/BrandPack.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"
#include "ui/main/MainWnd.h"
#include "ui/platform/Window.h"

namespace ui {

void MainWnd::ExportBrandPackCommand()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Export Brand Pack");
    if (folder.isEmpty())
        return;
    const int result = ExportBrandPack(scene_, folder.toStdString());
    // The pack rendered the scene at its own scales.
    scene_.valid = 0;
    view_.update();
    if (result != 0)
        return;  // the failure has been shown
    QMessageBox box(QMessageBox::Information, "Export Brand Pack",
                    "The brand pack was written to " + folder + ". README.txt lists what each file is for.",
                    QMessageBox::Ok, this);
    QPushButton* open = box.addButton("Open Folder", QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void MainWnd::ShowSizePreview()
{
    SImage strip;
    const bool ok = RenderPreviewStrip(scene_, strip);
    scene_.valid = 0;
    view_.update();
    if (!ok) {
        QMessageBox::information(this, "Small-Size Preview", "Nothing to preview: the picture is empty");
        return;
    }
    QDialog dlg(this);
    dlg.setWindowTitle("Small-Size Preview");
    auto* layout = new QVBoxLayout(&dlg);
    auto* picture = new QLabel(&dlg);
    picture->setPixmap(QPixmap::fromImage(ImageView(strip)));
    layout->addWidget(picture);
    layout->addWidget(new QLabel("The logo at 16, 24, 32, 48, 64 and 128 pixels on light and dark backgrounds.", &dlg));
    dlg.exec();
}

std::string MainWnd::CreditsText()
{
    // Beside the data in a build tree; in share/doc/velmora when installed.
    for (const std::string& path :
         {StBase::exe_path + "/CREDITS", StBase::exe_path + "/../doc/velmora/CREDITS"}) {
        std::ifstream in(path);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    return "See CREDITS in the program's documentation folder.";
}

}  // namespace ui
