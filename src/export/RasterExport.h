// RasterExport: the scene to PNG, JPEG or WebP at a chosen scale.
//
// PNG and JPEG are rendered in horizontal strips of about ten million pixels
// and streamed row by row, so memory stays bounded by the strip whatever the
// export size; WebP (at most 10000 pixels a side) is rendered as one image.
// While one strip is encoded on a helper thread the next one is rendered on
// the calling thread; the helper touches only finished, converted rows and the
// writer, never the scene or the checked-step stack. A renderer may hand over
// the rows of a strip in bands as they are finished, so the encoder need not
// wait for a whole strip before it starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/Types.h"

class NdObj;
class NdScene;
class SImage;

inline constexpr const char* kTooLargeText =
    "Canvas resolution is too large for raster image. Please save as a vector file (SVG,EPS,PDF)";
inline constexpr const char* kBadExtensionText = "File extension is not valid: ";
inline constexpr const char* kCannotOpenText = "File couldn't be opened for writing: ";
inline constexpr const char* kCannotSaveText = "File could not be saved: ";
inline constexpr const char* kEmptyExportText = "Nothing to export: the picture is empty";

inline constexpr int kMaxRasterSide = 60000;  // PNG and JPEG
inline constexpr int kMaxWebpSide = 10000;    // WebP is encoded from one whole image
inline constexpr int64_t kStripPixels = 10000000;

// a * b / c rounded to the nearest integer (halves away from zero), with a
// 64-bit product; -1 when c is 0 or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// The output kind (ExportKind) of a path, by its ending compared without
// regard to case: "jpg"/"jpeg" JPEG, "png" and "webp" with or without
// transparency; -1 for any other ending.
int OutputKindFromPath(const std::string& path, bool transparent);

// Rows [first, end) of one strip, in the coordinates of the export bounds.
struct StripRange {
    int first = 0;
    int end = 0;
};

// S = MulDiv(width, height, 10000000) + 1 strips over top..bottom; boundary e
// is top + h_s * e rounded half away from zero, h_s = (bottom - top) / S in
// single precision. Empty strips are left out.
std::vector<StripRange> PlanStrips(int width, int top, int bottom);

// Renders the part of the export whose top-left lands at `zpos` into `strip`
// (created transparent by the caller); 0 on success.
using StripRenderer = std::function<int(SImage& strip, IPoint zpos)>;
// Tells the pipeline that rows [0, rows) of the strip being rendered are
// final: the encoder may convert and write them while the rest is drawn.
using RowsReady = std::function<void(int rows)>;
// A StripRenderer that may report its finished rows as it goes; the rows it
// reports must not be touched again. Unlike a StripRenderer's, its strip comes
// uncleared: it clears each row (to transparent) before drawing into it, so
// the first rows can leave before the whole buffer has been written once.
using BandRenderer = std::function<int(SImage& strip, IPoint zpos, const RowsReady& ready)>;
// Called on the calling thread after each finished strip: strips done, strips in all.
using ExportProgress = std::function<void(int done, int total)>;

// When rendering and encoding ran during one export, to see how they overlap.
// Times are seconds from the start of the export.
struct ExportTimeline {
    struct Span {
        double begin = 0;
        double end = 0;
    };
    std::vector<Span> render;  // per strip, on the calling thread
    std::vector<Span> encode;  // per strip: its first row taken .. its last row written
    double firstRows = -1;     // when the encoder first had rows to take
    double encodeWait = 0;     // encoder idle between its first and its last row
    double renderCpu = 0;      // thread CPU seconds of rendering and row conversion
    double convertCpu = 0;     // the part of it spent converting and filtering rows
    double encodeCpu = 0;      // thread CPU seconds of the encoder
    double total = 0;
    double update = 0;  // bringing the scene to the scale, before all of the above
};

// One export call.
struct RasterJob {
    int width = 0;
    int height = 0;
    std::string path;
    IRect bounds;             // scene coordinates at the scale
    uint32_t background = 0;  // 0x00RRGGBB
    int dpi = 72;
    FILE* file = nullptr;
    // Polled on the calling thread between strips, between bands and while
    // waiting for the encoder (a progress window pumps its events here); true
    // stops the export, which then ends with kExportCancelled and writes no file.
    std::function<bool()> cancelRequested;
    bool cancelled = false;  // set when cancelRequested stopped the export
};

// The result of an export stopped by its cancelRequested (no message shown).
inline constexpr int kExportCancelled = 2;

// Renders `job.bounds` through `render` and writes it to `job.file` as `kind`.
// 0 on success; non-zero when an image cannot be made, the render fails or
// the writer fails.
[[nodiscard]] int ExportLarge(RasterJob& job, int kind, const StripRenderer& render,
                              const ExportProgress& progress = {});
// The same with a renderer that hands over rows as they are finished;
// `timeline`, when given, receives the timings.
[[nodiscard]] int ExportLargeBanded(RasterJob& job, int kind, const BandRenderer& render,
                                    const ExportProgress& progress = {}, ExportTimeline* timeline = nullptr);

// Steps 5 and 6 of an export: opens `job.path` through a temporary (message
// "File couldn't be opened for writing: " on failure), runs ExportLarge as a
// checked step and renames the temporary over the target only when every
// strip was written; otherwise the target stays as it was. 0 on success.
[[nodiscard]] int WriteRasterFile(RasterJob& job, int kind, const StripRenderer& render,
                                  const ExportProgress& progress = {});
[[nodiscard]] int WriteRasterFileBanded(RasterJob& job, int kind, const BandRenderer& render,
                                        const ExportProgress& progress = {}, ExportTimeline* timeline = nullptr);

struct RasterExportOptions {
    // Called after each strip (the editor's progress window, the command line's meter).
    ExportProgress progress;
    // Asked before a JPEG export (the JPEG options dialog); false cancels
    // without a message. Without it the settings are used as they are.
    std::function<bool()> confirmJpeg;
    // Filled with the timings of the export when set (measurements).
    ExportTimeline* timeline = nullptr;
    // See RasterJob::cancelRequested.
    std::function<bool()> cancelRequested;
};

// Renders a scene at one scale for a whole export. The objects are brought
// to the scale once; each strip then only builds the layers of the objects it
// shows, for the part it shows. (ExportRender, which updates the whole tree,
// effect geometry and text layout included, on every call, would repeat that
// per strip.) Whatever the strips and bands, the rows come out as one whole
// render of the export rectangle would give them.
//
// Strips are drawn in bands, each handed to the encoder at once: the first
// strip in several, so that the encoder starts early instead of waiting for a
// whole strip; every strip in bands of at most a quarter strip, which bounds
// what the objects' layers and masks take. Later strips are drawn while the
// encoder still works on the one before.
class SceneStrips {
public:
    static constexpr int kFirstStripBands = 8;
    static constexpr int64_t kPollBandPixels = 1000000;
    // Band edges fall on multiples of this many rows, which keeps every band's
    // first pixel on the 64-byte alignment of the strip's buffer.
    static constexpr int kBandRowStep = 16;
    // The most pixels a band holds: a quarter strip.
    static constexpr int64_t kBandPixels = kStripPixels / 4;

    SceneStrips(NdScene& scene, float scale);
    // The layers hold export-scale pixels that no view can use again.
    ~SceneStrips();
    SceneStrips(const SceneStrips&) = delete;
    SceneStrips& operator=(const SceneStrips&) = delete;

    // An export that can be cancelled draws every strip in bands of about a
    // million pixels and looks at `stopped` between them, so that a cancel
    // need not wait for a whole strip to be drawn.
    void StopBetweenBands(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

    // One strip (rows uncleared), reporting rows as its bands are finished.
    int Render(SImage& strip, IPoint zpos, const RowsReady& ready);
    // Rows [top, bottom) of `strip` as a target of their own, cleared first:
    // the strip's rows are contiguous, so the band is a window on them.
    int RenderRows(SImage& strip, int top, int bottom, IPoint zpos);

private:
    int RenderRoot(SImage& img, IPoint zpos);

    NdScene& scene_;
    bool first_ = true;
    std::function<bool()> stopped_;
};

// The scene to `path` at `scale`. Failures show their message (extension,
// size limit, file); an export that fails part-way leaves any existing file at
// `path` untouched. 0 when the file was written, non-zero otherwise.
[[nodiscard]] int ExportRasterFile(NdScene& scene, const std::string& path, float scale,
                                   const RasterExportOptions& options = {});
