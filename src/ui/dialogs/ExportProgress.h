// ExportProgress: the window shown while a large raster export is written,
// with the strips' progress and a Cancel button. A cancelled export leaves
// any earlier file at its path as it was.
//
// The export runs on the interface thread; the window stays alive by pumping
// events between strips. While it does, other windows are neither painted nor
// ticked (their paints are replayed afterwards): drawing the canvas would
// update the scene at the view's scale in the middle of an export at another.
#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <string>

class NdScene;
class QProgressBar;
class QPushButton;

namespace ui {

class ExportProgress : public QDialog {
    Q_OBJECT
public:
    explicit ExportProgress(QWidget* parent = nullptr);
    ~ExportProgress() override;

    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

    // Sets the bar (0..100), repaints it at once and pumps the window's events.
    void SetPos(int percent);
    // Pumps the window's events; true once Cancel was clicked.
    bool CancelRequested();
    // The longest time between two pumps so far: how long a click on Cancel
    // can wait before it is seen.
    double LongestPumpGap() const { return longestGap_; }

    // Test seam: called after every pump with the window (a test clicks Cancel here).
    static std::function<void(ExportProgress&)> SetWatcher(std::function<void(ExportProgress&)> watcher);

private:
    void Pump();

    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelRequested_ = false;
    class Gate;
    Gate* gate_;
    std::chrono::steady_clock::time_point lastPump_;
    double longestGap_ = 0;
};

// A raster export from the editor: the JPEG options first for a JPEG file
// (`confirmJpeg`; false ends the export with nothing written), then the
// export with the progress window when it takes more than one strip.
// 0 when the file was written; kExportCancelled when the user cancelled;
// any other value when it failed (its message has been shown).
int ExportRasterWithProgress(NdScene& scene, const std::string& path, float scale, QWidget* parent,
                             const std::function<bool()>& confirmJpeg);

}  // namespace ui
