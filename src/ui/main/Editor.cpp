#include "ui/main/Editor.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "base/Check.h"
#include "base/Settings.h"
#include "base/Types.h"
#include "fonts/FtLib.h"
#include "library/NdStyleLib.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"
#include "scene/UiText.h"
#include "ui/main/MainWnd.h"
#include "ui/platform/QtSettings.h"
#include "ui/platform/Reporter.h"
#include "ui/platform/ResManager.h"
#include "ui/main/WindowMessages.h"

namespace ui {

std::string SystemInfoText(const SystemInfo& info)
{
    char text[128];
    std::snprintf(text, sizeof text, "w%dh%ds%dd%dos%d", info.width, info.height, info.dpi, info.diagonal,
                  info.osCode);
    return text;
}

float InterfaceScale(int dpi) { return dpi > 100 ? static_cast<float>(dpi) / 100.0f : 1.0f; }

int DiagonalInches(double widthMm, double heightMm)
{
    const double w = widthMm / 25.4, h = heightMm / 25.4;
    return RoundHalfAway(std::sqrt(w * w + h * h));
}

std::string DataFolder(const std::string& exePath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder(exePath);
    if (fs::is_regular_file(folder, ec))
        folder = folder.parent_path();
    if (fs::is_directory(folder / "data", ec))
        return folder.string();
    const fs::path installed = folder / ".." / "share" / "velmora";
    if (fs::is_directory(installed / "data", ec))
        return fs::weakly_canonical(installed, ec).string();
    return folder.string();
}

namespace {

// Qt's messages while the connection to the display is made: the platform's
// complaints are held back; a fatal one means no window can be shown.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "velmora: cannot open the display%s%s (to export without one: velmora PROJECT -o OUT)\n",
                     display && *display ? " " : "", display ? display : "");
        std::fflush(stderr);
        std::_Exit(1);
    }
    const char* category = context.category ? context.category : "";
    if (std::strncmp(category, "qt.qpa", 6) == 0)
        return;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Runs `step` once, after the watched window's first frame: posted as the
// first paint begins, so it runs once that paint, the children's and the
// flush are done, and ahead of whatever the window posts from its own paint
// handler (the template library).
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> step) : step_(std::move(step)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && step_)
            QMetaObject::invokeMethod(this, std::exchange(step_, {}), Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> step_;
};

// For start-up measurements: with VELMORA_QUIT_AT_FIRST_FRAME set, the process
// ends as soon as the main window has been painted and shown once. Nothing
// is saved; the environment variable is deliberately not in the help text.
class FirstFrameQuit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !armed_) {
            armed_ = true;
            // Runs once this paint, the children's and the flush are done.
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool armed_ = false;
};

// The editor's pixel buffers (the canvas and its background cache, the tool
// windows, the window's backing store) are megabytes each. By default each
// is a fresh mapping, faulted in 4 KiB pages on first use (on a virtual
// machine some 15 us a page: 10 ms for one 800 x 800 buffer) and unmapped
// again when freed. Served from the heap instead, a freed buffer is reused
// without faulting again, and the heap's first stretch asks for huge pages,
// so a new window-sized buffer costs a couple of faults, not hundreds.
void UseHugePageHeap()
{
    constexpr size_t kHugePage = size_t(2) << 20;
    // Address space reserved ahead: pages cost memory only once touched.
    constexpr int kStretch = 64 << 20;
    // glibc's ceiling for this threshold; bigger images are still mapped.
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_TOP_PAD, kStretch);
    (void)mallopt(M_TRIM_THRESHOLD, kStretch);
    const auto begin = reinterpret_cast<uintptr_t>(sbrk(0));
    // The heap grows now, by the whole stretch. (Volatile: the compiler
    // drops a block nobody uses.)
    void* volatile probe = std::malloc(kHugePage);
    std::free(probe);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = end & ~(kHugePage - 1);
    // A hint: where the system refuses, the pages stay small. Later growth
    // comes in the same steps, on ordinary pages.
    if (last > first)
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

SystemInfo ReadSystemInfo()
{
    SystemInfo info;
    info.osCode = kLinuxOsCode;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size() * screen->devicePixelRatio();
        info.width = size.width();
        info.height = size.height();
        info.dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
        const QSizeF mm = screen->physicalSize();
        info.diagonal = DiagonalInches(mm.width(), mm.height());
    }
    return info;
}

}  // namespace

}  // namespace ui

int RunEditor(int argc, char** argv, const std::string& exePath)
{
    using namespace ui;
    UseHugePageHeap();
    // The font library, by far the biggest data file, inflates on a helper
    // thread while the interface comes up; the font step takes it from there.
    FtLib::Prefetch(DataFolder(exePath));
    // Sizes follow the interface scale rule (DPI / 100 above 100) rather than
    // Qt's own device-pixel scaling, which would scale them a second time.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // A display that cannot be opened ends the start with one line and a
    // non-zero code rather than Qt's abort.
    qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    // 1. The program's name and settings key.
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Velmora");
    InstallApplicationHooks();

    // 3. Settings and the random seed.
    // Written once the first frame is up (below): every start changes them.
    auto settings = std::make_unique<QtSettings>();
    QtSettings& settingsStore = *settings;
    settingsStore.HoldWrites(true);
    SetAppSettings(std::move(settings));
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // 4. System information and the interface scale.
    const SystemInfo info = ReadSystemInfo();
    UiText::interfaceScale = InterfaceScale(info.dpi);
    const std::string sinf = SystemInfoText(info);
    AppSettings().SetString("sinf", "str", sinf);
    SetSystemInfoText(sinf);

    // 5-6. The program's folder.
    VM_CHECK_NAMED("ne!=-1", !exePath.empty());
    StBase::exe_path = DataFolder(exePath);

    // 7. Default font entries on the first run.
    FtLib::WriteDefaultFontEntries(AppSettings());

    // 8. Interface images (a damaged file ends the program here).
    VM_CHECK_NAMED("resman.Load()", AppResources().Load(StBase::exe_path));

    // 9-10. The main window with the program's icon.
    auto scene = std::make_unique<NdScene>();
    auto mwnd = std::make_unique<MainWnd>(*scene);
    SImage iconImage;
    if (VM_CHECK_NAMED("LoadIcon(152)", AppResources().GetImage("vmr.png", iconImage)))
        mwnd->setWindowIcon(QIcon(QPixmap::fromImage(ImageView(iconImage).copy())));

    // 11. Fonts, and with them the shape library. The first frame draws its
    // labels with the default and label faces only: the step returns once
    // those are in and the rest of the font library file joins the table
    // after that frame (or at once, when something asks for a face not in
    // yet), while the window is already on the screen.
    VM_CHECK_NAMED("FtLib::InitFt(&mwnd,str)", FtLib::BeginInitFt(StBase::exe_path, {UiText::LabelFaceName()}));
    // Without a project the template library follows, once the fonts are in:
    // a damaged font library is then shown before any other window opens.
    bool fontsIn = false;
    bool templatesWanted = false;
    const auto showTemplates = [&mwnd] { mwnd->PostMessage(WM_FILE_COMMAND, FILE_TEMPLATES, 1); };
    AfterFirstPaint finishFonts([&] {
        settingsStore.HoldWrites(false);
        VM_CHECK_NAMED("FtLib::InitFt(&mwnd,str)", FtLib::FinishInitFt());
        fontsIn = true;
        if (templatesWanted)
            showTemplates();
    });
    mwnd->installEventFilter(&finishFonts);

    // 12. The style library (shipped once its data file is built).
    if (std::filesystem::exists(NdStyleLib::DefaultPath()))
        VM_CHECK_NAMED("StBase::stlib.LoadLib()", NdStyleLib::stlib.Load(NdStyleLib::DefaultPath()));

    FirstFrameQuit firstFrameQuit;
    if (std::getenv("VELMORA_QUIT_AT_FIRST_FRAME"))
        mwnd->installEventFilter(&firstFrameQuit);

    // 13. Shown maximised, on top.
    // Without a window manager "maximised" means nothing: fill the screen first.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        mwnd->setGeometry(screen->availableGeometry());
    mwnd->showMaximized();
    mwnd->raise();
    mwnd->activateWindow();

    // 14. The tool windows.
    mwnd->CreateToolWindows();

    // 15. The project named on the command line, else the template library.
    std::string project;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') {
            project = argv[i];
            break;
        }
    // A run that did not end cleanly left its last autosave: offered first.
    const bool recovered = mwnd->OfferRecovery();
    if (recovered) {
        // The recovered project stands in for the one named or the library.
    } else if (!project.empty()) {
        if (scene->OpenProject(project)) {
            mwnd->View().projectPath = project;
            mwnd->View().projectTitle = project;
        }
        mwnd->PostMessage(WM_AFTER_STYLE);
        mwnd->PostMessage(WM_REFRESH, 1);
    } else {
        // Once the window is on the screen: the gallery renders a page of
        // templates, which the window's first frame need not wait for.
        if (fontsIn)
            showTemplates();
        else
            templatesWanted = true;
    }

    const int code = QApplication::exec();

    // Exit: the windows and the scene, the style library, then the fonts.
    mwnd.reset();
    scene.reset();
    NdStyleLib::stlib.objs.clear();
    FtLib::FreeFt();
    return code;
}
