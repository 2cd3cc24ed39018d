// RasterExport: output kind, strip plan, the strip pipeline and the export
// to a file.
#include "export/RasterExport.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/HslColor.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "scene/NdGroup.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An uncleared image for strips. A big one is aligned for and offered to
// transparent huge pages: first touching ~40 MB in 4 KiB pages costs some ten
// thousand page faults, which on a virtual machine took longer than rendering
// a strip. False (reported) when memory is short.
bool CreateStripBuffer(SImage& img, int width, int height)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (bytes < 2 * kHugePage)
        return img.Create(width, height, 0, 0) != 0;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = std::aligned_alloc(kHugePage, rounded);
    if (!pixels) {
        ReportNoMemory();
        return false;
    }
    (void)madvise(pixels, rounded, MADV_HUGEPAGE);  // advice only
    img.Free();
    img.buf = static_cast<uint32_t*>(pixels);  // SImage frees with std::free
    img.w = width;
    img.h = height;
    return true;
}

// A strip's pixels and, for PNG, the filter type of each of its rows (the
// rows themselves are filtered in place before the encoder takes them).
struct StripBuffer {
    SImage img;
    std::vector<PngRowFilterType> rowFilters;
};

// Encodes strips on one helper thread, row by row as the renderer declares
// them final. At most two strips exist at a time: the one being encoded and
// the one being rendered. The buffer of an encoded strip is handed to the
// next one, so the export does not map and fault in fresh pages per strip.
class StripPipeline {
public:
    using EncodeRow = std::function<bool(StripBuffer& strip, int y)>;

    // `maxHeight`: the tallest strip, so that every buffer fits every strip.
    StripPipeline(int width, int maxHeight, EncodeRow encode, ExportTimeline* timeline, Clock::time_point start)
        : width_(width),
          maxHeight_(maxHeight),
          encode_(std::move(encode)),
          timeline_(timeline),
          start_(start),
          thread_([this] { Run(); })
    {
    }
    ~StripPipeline() { Abort(); }
    StripPipeline(const StripPipeline&) = delete;
    StripPipeline& operator=(const StripPipeline&) = delete;

    // An image of `height` rows for the next strip, once at most one older
    // strip is left; its content is undefined (the renderer clears rows as it
    // reaches them, so the first rows come out before the whole strip has been
    // touched). Null when it cannot be made (reported) or an earlier strip
    // failed (not reported: the writer's failure is the export's result).
    // `poll` runs every few tens of milliseconds while waiting, without the
    // lock; true from it gives up (null).
    StripBuffer* Begin(int height, const std::function<bool()>& poll = {})
    {
        StripBuffer buffer;
        {
            std::unique_lock lock(mutex_);
            const auto room = [this] { return count_ < 2 || failed_; };
            while (!changed_.wait_for(lock, std::chrono::milliseconds(40), room)) {
                if (!poll)
                    continue;
                lock.unlock();
                const bool stop = poll();
                lock.lock();
                if (stop)
                    return nullptr;
            }
            if (failed_)
                return nullptr;
            buffer = std::move(spare_);
        }
        // Room for the tallest strip, so that every buffer serves every strip.
        if (!buffer.img.buf &&
            !VM_CHECK_NAMED("img.Create(width,height)", CreateStripBuffer(buffer.img, width_, maxHeight_)))
            return nullptr;
        buffer.img.h = height;
        buffer.rowFilters.resize(static_cast<size_t>(maxHeight_));
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[(head_ + count_) % 2];
        slot.strip = std::move(buffer);
        slot.ready = 0;
        ++count_;
        return &slot.strip;
    }

    // Rows [0, rows) of the newest strip are final.
    void Ready(int rows)
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0)
            return;
        Slot& slot = slots_[(head_ + count_ - 1) % 2];
        if (rows > slot.ready) {
            slot.ready = std::min(rows, slot.strip.img.h);
            changed_.notify_all();
        }
    }

    // Waits for every strip to be written and ends the helper; false when any failed.
    bool Finish()
    {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return count_ == 0 || failed_; });
            stop_ = true;
            changed_.notify_all();
        }
        Join();
        return !failed_;
    }

    // Ends the helper without writing what is left.
    void Abort()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            failed_ = true;
            abort_ = true;
            changed_.notify_all();
        }
        Join();
    }

    int Done()
    {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    struct Slot {
        StripBuffer strip;
        int ready = 0;
    };

    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    void Run()
    {
        const double cpu0 = ThreadCpuSeconds();
        double waited = 0;
        bool started = false;
        int next = 0;  // the next row of the head strip
        std::unique_lock lock(mutex_);
        for (;;) {
            const Clock::time_point idle = Clock::now();
            changed_.wait(lock, [&] { return failed_ || (count_ > 0 && slots_[head_].ready > next) || stop_; });
            if (failed_ || !(count_ > 0 && slots_[head_].ready > next))
                break;  // failed, or stopped with nothing left
            const Clock::time_point now = Clock::now();
            if (started)
                waited += Seconds(idle, now);
            Slot& slot = slots_[head_];
            const int end = slot.ready;
            lock.unlock();

            if (timeline_ && next == 0) {
                if (!started)
                    timeline_->firstRows = Seconds(start_, now);
                timeline_->encode.push_back({Seconds(start_, now), 0});
            }
            started = true;
            bool ok = true;
            // An abort (a cancelled export) need not wait for the rest of the strip.
            for (int y = next; ok && y < end && !abort_.load(std::memory_order_relaxed); ++y)
                ok = encode_(slot.strip, y);
            next = end;

            lock.lock();
            if (!ok) {
                failed_ = true;
                changed_.notify_all();
                break;
            }
            if (next == slot.strip.img.h) {
                if (timeline_)
                    timeline_->encode.back().end = Seconds(start_, Clock::now());
                // The finished buffer serves the next strip.
                spare_ = std::move(slot.strip);
                slot.ready = 0;
                head_ = (head_ + 1) % 2;
                --count_;
                ++done_;
                next = 0;
                changed_.notify_all();
            }
        }
        if (timeline_) {
            timeline_->encodeWait = waited;
            timeline_->encodeCpu = ThreadCpuSeconds() - cpu0;
        }
    }

    const int width_;
    const int maxHeight_;
    EncodeRow encode_;
    ExportTimeline* timeline_;
    Clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[2];
    int head_ = 0;   // the strip being encoded
    int count_ = 0;  // strips handed over and not yet written
    StripBuffer spare_;
    bool stop_ = false;
    bool failed_ = false;
    std::atomic<bool> abort_{false};
    int done_ = 0;
    std::thread thread_;  // last: starts after every other member exists
};

int ExportWebp(RasterJob& job, int kind, const BandRenderer& render, const ExportProgress& progress)
{
    SImage img;
    const IRect& r1 = job.bounds;
    // Left uncleared: a band renderer clears the rows it draws.
    if (!VM_CHECK_NAMED("img.Create(r1.Width(),r1.Height())", img.Create(r1.Width(), r1.Height(), 0, 0)))
        return 1;
    const RowsReady ignore = [](int) {};
    if (VM_CHECK_CODE_NAMED("scene->ExportRender(img,-r1.TopLeft(),scale)",
                            render(img, IPoint{-r1.left, -r1.top}, ignore)))
        return 1;
    if (!WriteWebp(job.file, img, kind, job.background))
        return 1;
    if (progress)
        progress(1, 1);
    return 0;
}

BandRenderer Banded(const StripRenderer& render)
{
    return [&render](SImage& strip, IPoint zpos, const RowsReady&) {
        strip.Fill(0);
        return render(strip, zpos);
    };
}

}  // namespace

SceneStrips::SceneStrips(NdScene& scene, float scale) : scene_(scene)
{
    scene_.Invalidate();
    const Matrix4 m1 = Matrix4::Scale(scale, scale);
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m1,m1,m1)", scene_.NdGroup::Update(m1, m1, m1));
}

SceneStrips::~SceneStrips()
{
    scene_.FreeRenderImages();
}

int SceneStrips::Render(SImage& strip, IPoint zpos, const RowsReady& ready)
{
    // Each object's layer and effect masks are made for one band at a time:
    // bands of at most kBandPixels keep them, and a reflection's mirrored
    // rows, to a fraction of a strip however wide the export.
    const int64_t rowsPerBand = std::max<int64_t>(kBandRowStep, kBandPixels / std::max(strip.w, 1));
    int bands = static_cast<int>((strip.h + rowsPerBand - 1) / rowsPerBand);
    if (first_)
        bands = std::max(bands, std::clamp(strip.h / (2 * kBandRowStep), 1, kFirstStripBands));
    // An export that can be cancelled also looks at `stopped_` between bands
    // of about a million pixels.
    if (stopped_) {
        const int64_t pixels = static_cast<int64_t>(strip.w) * strip.h;
        bands = std::max(bands, static_cast<int>(std::min<int64_t>((pixels + kPollBandPixels - 1) / kPollBandPixels,
                                                                   std::max(strip.h / kBandRowStep, 1))));
    }
    first_ = false;
    int top = 0;
    for (int b = 1; b <= bands; ++b) {
        if (stopped_ && stopped_())
            return 0;  // the caller sees the cancel; the rows left are never written
        int bottom = strip.h;
        if (b < bands)
            bottom = static_cast<int>(static_cast<int64_t>(strip.h) * b / bands) / kBandRowStep * kBandRowStep;
        if (bottom <= top)
            continue;
        if (const int result = RenderRows(strip, top, bottom, zpos))
            return result;
        ready(bottom);
        top = bottom;
    }
    return 0;
}

int SceneStrips::RenderRows(SImage& strip, int top, int bottom, IPoint zpos)
{
    SImage band;
    band.buf = strip.Row(top);
    band.w = strip.w;
    band.h = bottom - top;
    band.Fill(0);
    const int result = RenderRoot(band, IPoint{zpos.x, zpos.y - top});
    band.buf = nullptr;  // the strip owns the pixels
    band.w = band.h = 0;
    return result;
}

// On the cleared band, which is the scene image itself, every child can
// draw straight into it, whatever its mode, with no layer of its own.
// Unlike the scene's own render, a child's cached layer is dropped as
// soon as it is in the band: the next band or strip shows another part,
// so only one object's layer is alive at a time.
int SceneStrips::RenderRoot(SImage& img, IPoint zpos)
{
    if (scene_.blend != BLEND_OVER || scene_.reflect.enable || scene_.glitter.enable) {
        const int result = static_cast<int>(
            VM_CHECK_CODE_NAMED("NdGroup::Render(img,zpos)", scene_.NdGroup::Render(img, zpos)));
        scene_.FreeRenderImages();
        return result;
    }
    PushErrorContext(__LINE__, __FILE__, "NdGroup::Render(img,zpos)");
    for (auto& child : scene_.objs) {
        (void)VM_CHECK_CODE_NAMED("(*it)->Render(gimg,-grect.TopLeft())", child->Render(img, zpos));
        NdGroup::FreeRenderImages(*child);
    }
    PopErrorContext();
    return 0;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t n = static_cast<uint64_t>(product < 0 ? -product : product);
    const uint64_t d = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    const uint64_t q = (n + d / 2) / d;
    if (q > static_cast<uint64_t>(INT32_MAX))
        return -1;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

int OutputKindFromPath(const std::string& path, bool transparent)
{
    if (EndsWithNoCase(path, "jpg") || EndsWithNoCase(path, "jpeg"))
        return EXPORT_JPEG;
    if (EndsWithNoCase(path, "png"))
        return transparent ? EXPORT_PNG_ALPHA : EXPORT_PNG;
    if (EndsWithNoCase(path, "webp"))
        return transparent ? EXPORT_WEBP_ALPHA : EXPORT_WEBP;
    return -1;
}

std::vector<StripRange> PlanStrips(int width, int top, int bottom)
{
    std::vector<StripRange> strips;
    if (width <= 0 || bottom <= top)
        return strips;
    const int count = MulDiv(width, bottom - top, static_cast<int>(kStripPixels)) + 1;
    // Single precision on purpose: the boundaries are defined by the float
    // quotient (4000 rows in three strips split at 1333.33 and 2666.67).
    const float stripHeight = static_cast<float>(bottom - top) / static_cast<float>(count);
    int first = top;
    for (int e = 0; e < count; ++e) {
        int end = top + RoundHalfAway(stripHeight * static_cast<float>(e + 1));
        if (e == count - 1 || end > bottom)
            end = bottom;
        if (end > first)
            strips.push_back({first, end});
        first = end;
    }
    return strips;
}

int ExportLarge(RasterJob& job, int kind, const StripRenderer& render, const ExportProgress& progress)
{
    return ExportLargeBanded(job, kind, Banded(render), progress);
}

int ExportLargeBanded(RasterJob& job, int kind, const BandRenderer& render, const ExportProgress& progress,
                      ExportTimeline* timeline)
{
    if (kind == EXPORT_WEBP_ALPHA || kind == EXPORT_WEBP)
        return ExportWebp(job, kind, render, progress);

    const Clock::time_point start = Clock::now();
    const IRect& r = job.bounds;
    const std::vector<StripRange> strips = PlanStrips(job.width, r.top, r.bottom);
    PngRowWriter png;
    JpegRowWriter jpeg;
    const bool isJpeg = kind == EXPORT_JPEG;
    const bool begun = isJpeg ? jpeg.Begin(job.file, job.width, job.height, job.dpi)
                              : png.Begin(job.file, job.width, job.height, kind == EXPORT_PNG_ALPHA, job.dpi);
    if (!begun)
        return 1;

    int maxHeight = 0;
    for (const StripRange& s : strips)
        maxHeight = std::max(maxHeight, s.end - s.first);
    // The helper only feeds the compressor: the rows reach it converted
    // (straight alpha, or flattened on the background) and, for PNG, filtered,
    // since the encoder is the slower side of the pipeline and the calling
    // thread has time to spare.
    StripPipeline pipeline(
        job.width, maxHeight,
        [&](StripBuffer& strip, int y) {
            const uint8_t* row = reinterpret_cast<const uint8_t*>(strip.img.Row(y));
            return isJpeg ? jpeg.WriteRow(row) : png.WriteFilteredRow(strip.rowFilters[y], row);
        },
        timeline, start);
    std::optional<PngRowFilter> filter;
    if (!isJpeg)
        filter.emplace(png.RowFilter());

    const int total = static_cast<int>(strips.size());
    // The strip count up front, so that a progress window can open before the first strip.
    if (progress)
        progress(0, total);
    int reported = 0;
    auto report = [&](int done) {
        if (progress && done > reported) {
            reported = done;
            progress(done, total);
        }
    };
    double renderCpu = 0;
    bool ok = true;
    // Polled often enough that a cancel takes effect within a fraction of a second.
    const auto stopRequested = [&job] {
        if (!job.cancelled && job.cancelRequested && job.cancelRequested())
            job.cancelled = true;
        return job.cancelled;
    };
    const std::function<bool()> poll = job.cancelRequested ? std::function<bool()>(stopRequested) : nullptr;
    for (const StripRange& s : strips) {
        StripBuffer* strip = stopRequested() ? nullptr : pipeline.Begin(s.end - s.first, poll);
        if (!strip) {
            ok = false;
            break;
        }
        // Rows reported final are converted in place (ExportRow), filtered
        // for PNG and handed over; once the last one is, the strip belongs to
        // the encoder.
        const int height = s.end - s.first;
        int converted = 0;
        const RowsReady ready = [&](int rows) {
            if (std::min(rows, height) <= converted)
                return;
            const double convert0 = timeline ? ThreadCpuSeconds() : 0;
            for (rows = std::min(rows, height); converted < rows; ++converted) {
                uint8_t* row = strip->img.ExportRow(converted, job.background, kind);
                if (filter)
                    strip->rowFilters[static_cast<size_t>(converted)] = filter->Filter(row);
            }
            if (timeline)
                timeline->convertCpu += ThreadCpuSeconds() - convert0;
            pipeline.Ready(converted);
            (void)stopRequested();  // takes effect before the next strip
        };
        const Clock::time_point t0 = Clock::now();
        const double cpu0 = ThreadCpuSeconds();
        const long failed =
            VM_CHECK_CODE_NAMED("scene->ExportRender(img,zpos,scale)", render(strip->img, IPoint{-r.left, -s.first}, ready));
        if (job.cancelled) {
            ok = false;
            break;
        }
        if (!failed)
            ready(height);
        renderCpu += ThreadCpuSeconds() - cpu0;
        if (timeline)
            timeline->render.push_back({Seconds(start, t0), Seconds(start, Clock::now())});
        if (failed) {
            ok = false;
            break;
        }
        report(pipeline.Done());
    }
    if (ok)
        ok = pipeline.Finish();
    else
        pipeline.Abort();
    if (timeline)
        timeline->renderCpu = renderCpu;
    report(pipeline.Done());
    if (job.cancelled)
        return kExportCancelled;
    if (!ok)
        return 1;
    const bool ended = isJpeg ? jpeg.End() : png.End();
    if (timeline)
        timeline->total = Seconds(start, Clock::now());
    return ended ? 0 : 1;
}

int WriteRasterFile(RasterJob& job, int kind, const StripRenderer& render, const ExportProgress& progress)
{
    return WriteRasterFileBanded(job, kind, Banded(render), progress);
}

int WriteRasterFileBanded(RasterJob& job, int kind, const BandRenderer& render, const ExportProgress& progress,
                          ExportTimeline* timeline)
{
    AtomicFile out;
    job.file = out.Open(job.path);
    if (!job.file) {
        ShowMessage(kCannotOpenText + job.path);
        return 1;
    }
    const int failed = ExportLargeBanded(job, kind, render, progress, timeline);
    // A write that failed (full disk, file-size limit) is the user's
    // situation: the save message, no program-error report. A cancel is the
    // user's choice, not a failure to report.
    const bool writeFailed = failed && std::ferror(job.file);
    job.file = nullptr;
    if (job.cancelled) {
        out.Abort();
        return kExportCancelled;
    }
    if (failed) {
        out.Abort();  // the previous file, if any, stays as it was
        if (writeFailed)
            ShowMessage(kCannotSaveText + job.path);
        else
            (void)VM_CHECK_CODE_NAMED("ExportLarge(scene,mw,imt,scale)", failed);
        return 1;
    }
    if (!out.Commit()) {
        ShowMessage(kCannotSaveText + job.path);
        return 1;
    }
    return 0;
}

int ExportRasterFile(NdScene& scene, const std::string& path, float scale, const RasterExportOptions& options)
{
    const int kind = OutputKindFromPath(path, scene.transparent != 0);
    if (kind < 0) {
        ShowMessage(kBadExtensionText + path);
        return 1;
    }
    if (kind == EXPORT_JPEG && options.confirmJpeg && !options.confirmJpeg())
        return 1;

    // One update at the scale serves the bounds and every strip.
    const auto updateStart = std::chrono::steady_clock::now();
    SceneStrips strips(scene, scale);
    if (options.timeline)
        options.timeline->update = Seconds(updateStart, std::chrono::steady_clock::now());
    RasterJob job;
    job.path = path;
    job.bounds = scene.DocumentRect(scale);
    job.width = job.bounds.Width();
    job.height = job.bounds.Height();
    job.background = HslToRgb(scene.bgColor);
    job.dpi = scene.resolution;
    job.cancelRequested = options.cancelRequested;

    const int limit = kind == EXPORT_WEBP_ALPHA || kind == EXPORT_WEBP ? kMaxWebpSide : kMaxRasterSide;
    if (job.width > limit || job.height > limit) {
        ShowMessage(kTooLargeText);
        return 1;
    }
    // No image format holds a picture without pixels; an empty scene is a
    // user-level condition, not a writer failure to report.
    if (job.width <= 0 || job.height <= 0) {
        ShowMessage(kEmptyExportText);
        return 1;
    }

    if (job.cancelRequested)
        strips.StopBetweenBands([&job] { return job.cancelled; });
    const BandRenderer render = [&](SImage& img, IPoint zpos, const RowsReady& ready) {
        return strips.Render(img, zpos, ready);
    };
    return WriteRasterFileBanded(job, kind, render, options.progress, options.timeline);
}
