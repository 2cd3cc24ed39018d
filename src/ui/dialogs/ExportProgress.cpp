/*
 * Shows a modal progress window for a raster export that runs on the interface thread, and keeps
 * that window responsive by pumping events whenever the export reports progress or asks whether to
 * stop. ExportRasterWithProgress connects the export's progress and cancel callbacks to a window
 * it creates only at the first report covering two or more strips. SetPos and CancelRequested both
 * go through Pump, which records the longest gap between pumps and then calls the test watcher.
 * While the window exists, an application-wide Gate filter holds back paints and timer ticks of
 * other widgets; destroying the window removes the filter and repaints whatever was held back.
 */
#include "ui/dialogs/ExportProgress.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "export/RasterExport.h"
#include "scene/NdScene.h"

namespace ui {

// Lets everything through to the progress window; holds back paints and
// timer ticks of every other widget, and remembers to repaint them later.
class ExportProgress::Gate : public QObject {
public:
    explicit Gate(QWidget* window) : window_(window) {}
    ~Gate() override
    {
        // Nothing was swallowed, so nothing needs repainting.
        if (!heldBack_)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window_ && w->isVisible())
                w->update();
    }

protected:
    // Only paint, update and timer events are filtered; everything else passes untouched.
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::Paint && t != QEvent::UpdateRequest && t != QEvent::UpdateLater && t != QEvent::Timer)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        // Plain objects pass, except for UpdateRequest, which is sent to a QWindow rather than to
        // a widget.
        if (!widget && t != QEvent::UpdateRequest)
            return false;
        if (widget && (widget == window_ || window_->isAncestorOf(widget)))
            return false;
        if (!widget) {
            auto* window = qobject_cast<QWindow*>(receiver);
            if (!window || window == window_->windowHandle())
                return false;
        }
        // From now on the destructor schedules an update for every visible top-level window except
        // the progress window.
        heldBack_ = true;
        return true;
    }

private:
    QWidget* window_;
    bool heldBack_ = false;
};

namespace {

std::function<void(ExportProgress&)>& Watcher()
{
    static std::function<void(ExportProgress&)> watcher;
    return watcher;
}

}  // namespace

ExportProgress::ExportProgress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Saving Image"));
    setWindowModality(Qt::ApplicationModal);
    auto* label = new QLabel(QStringLiteral("Please wait while the image is being written..."), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setMinimumWidth(300);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancelRequested_ = true;
        cancel_->setEnabled(false);
    });
    gate_ = new Gate(this);
    // Installed on the application, the filter sees every object's events before their receivers
    // do.
    qApp->installEventFilter(gate_);
    lastPump_ = std::chrono::steady_clock::now();
}

ExportProgress::~ExportProgress()
{
    // Removed before deletion so the application never calls a deleted filter.
    qApp->removeEventFilter(gate_);
    delete gate_;
}

std::function<void(ExportProgress&)> ExportProgress::SetWatcher(std::function<void(ExportProgress&)> watcher)
{
    auto previous = std::move(Watcher());
    Watcher() = std::move(watcher);
    return previous;
}

void ExportProgress::Pump()
{
    const auto now = std::chrono::steady_clock::now();
    // Measured from the previous pump, or from construction for the first one; pumps at 0.10 s and
    // 0.45 s give a gap of 0.35 s.
    longestGap_ = std::max(longestGap_, std::chrono::duration<double>(now - lastPump_).count());
    lastPump_ = now;
    // Delivers a pending Cancel click, whose handler sets cancelRequested_ before the watcher
    // runs.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Watcher())
        Watcher()(*this);
}

void ExportProgress::SetPos(int percent)
{
    // Out-of-range values are clamped: 130 shows as 100, and -5 shows as 0.
    bar_->setValue(std::clamp(percent, 0, 100));
    bar_->repaint();
    Pump();
}

bool ExportProgress::CancelRequested()
{
    Pump();
    return cancelRequested_;
}

int ExportRasterWithProgress(NdScene& scene, const std::string& path, float scale, QWidget* parent,
                             const std::function<bool()>& confirmJpeg)
{
    std::unique_ptr<ExportProgress> window;
    RasterExportOptions options;
    options.confirmJpeg = confirmJpeg;
    options.progress = [&](int done, int total) {
        // A one-strip export (total below 2) never opens the window.
        if (total < 2)
            return;
        if (!window) {
            window = std::make_unique<ExportProgress>(parent);
            window->show();
        }
        // Integer division: strip 3 of 8 gives 100*3/8 = 37.
        window->SetPos(100 * done / total);
    };
    // Before the window opens there is nothing to click, so the answer is false and no events are
    // pumped.
    options.cancelRequested = [&] { return window && window->CancelRequested(); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = ExportRasterFile(scene, path, scale, options);
    QApplication::restoreOverrideCursor();
    // Destroying the window also removes the Gate, which repaints the windows it held back.
    window.reset();
    return result;
}

}  // namespace ui
