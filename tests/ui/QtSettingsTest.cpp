// The settings store over QSettings: held writes stay in memory until released.
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "UiTestSupport.h"
#include "ui/platform/QtSettings.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as text; when the file does not exist yet, nothing is read and the result
// is empty, so a find on it gives npos.
std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(UiTest, QtSettingsHeldWritesReachTheFileWhenReleased)
{
    const fs::path dir = fs::temp_directory_path() / ("vm-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const QString previous = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Points user-scope native settings at a fresh temporary folder, so the store writes only
    // there; the earlier path is put back at the end.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.string()));
    const fs::path file = dir / "Velmora" / "Velmora.conf";
    {
        ui::QtSettings settings;
        // While writes are held, set values live in memory only: reads return them, but the file
        // on disk does not change.
        settings.HoldWrites(true);
        settings.SetString("sinf", "str", "held");
        settings.SetInt("wFonts", "num", 18);
        // QSettings' own deferred write would run here.
        QCoreApplication::processEvents();
        // Delivers posted events, so any write QSettings defers to the event loop has had its
        // chance; "held" still missing from the file shows the hold works.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(settings.GetString("sinf", "str", ""), "held");
        EXPECT_EQ(settings.GetInt("wFonts", "num", 0), 18);
        EXPECT_EQ(FileText(file).find("held"), std::string::npos);

        // Releasing writes the held values out at once: the next checks read the file with no
        // events delivered in between.
        settings.HoldWrites(false);
        EXPECT_NE(FileText(file).find("str=held"), std::string::npos);
        EXPECT_NE(FileText(file).find("num=18"), std::string::npos);

        // Unheld, changes go out as QSettings writes them.
        settings.SetString("sinf", "str", "free");
        // Unheld, the change reaches the file once posted events are delivered.
        QCoreApplication::sendPostedEvents();
        EXPECT_NE(FileText(file).find("str=free"), std::string::npos);
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previous);
    fs::remove_all(dir);
}

}  // namespace
