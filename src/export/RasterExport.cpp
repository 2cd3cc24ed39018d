// RasterExport: output kind, strip plan, the strip pipeline and the export
// to a file.
#include "export/RasterExport.h"

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/HslColor.h"
#include "imaging/ImageWriters.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"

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

// Encodes finished strips on one helper thread. At most two strips exist at
// a time: the one being encoded and the one being rendered, because Submit
// waits until the helper is idle before handing the next one over.
class StripEncoder {
public:
    using Encode = std::function<bool(SImage& strip)>;

    explicit StripEncoder(Encode encode) : encode_(std::move(encode)), thread_([this] { Run(); }) {}
    ~StripEncoder() { (void)Finish(); }
    StripEncoder(const StripEncoder&) = delete;
    StripEncoder& operator=(const StripEncoder&) = delete;

    // False when an earlier strip failed (the strip is then dropped).
    bool Submit(SImage&& strip)
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !pending_ && !busy_; });
        if (failed_)
            return false;
        next_ = std::move(strip);
        pending_ = true;
        work_.notify_one();
        return true;
    }

    // Waits for the last strip and ends the helper; false when any strip failed.
    bool Finish()
    {
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return !pending_ && !busy_; });
            stop_ = true;
            work_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
        return !failed_;
    }

    int Done()
    {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    void Run()
    {
        for (;;) {
            SImage strip;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return pending_ || stop_; });
                if (!pending_)
                    return;
                strip = std::move(next_);
                pending_ = false;
                busy_ = true;
            }
            const bool ok = !failed_ && encode_(strip);
            strip.Free();
            std::lock_guard lock(mutex_);
            busy_ = false;
            failed_ = failed_ || !ok;
            ++done_;
            idle_.notify_all();
        }
    }

    Encode encode_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    SImage next_;
    bool pending_ = false;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    int done_ = 0;
    std::thread thread_;  // last: starts after every other member exists
};

int ExportWebp(RasterJob& job, int kind, const StripRenderer& render, const ExportProgress& progress)
{
    SImage img;
    const IRect& r1 = job.bounds;
    if (!VM_CHECK_NAMED("img.Create(r1.Width(),r1.Height())", img.Create(r1.Width(), r1.Height())))
        return 1;
    if (VM_CHECK_CODE_NAMED("scene->ExportRender(img,-r1.TopLeft(),scale)", render(img, IPoint{-r1.left, -r1.top})))
        return 1;
    if (!WriteWebp(job.file, img, kind, job.background))
        return 1;
    if (progress)
        progress(1, 1);
    return 0;
}

}  // namespace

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
    if (kind == EXPORT_WEBP_ALPHA || kind == EXPORT_WEBP)
        return ExportWebp(job, kind, render, progress);

    const IRect& r = job.bounds;
    const std::vector<StripRange> strips = PlanStrips(job.width, r.top, r.bottom);
    PngRowWriter png;
    JpegRowWriter jpeg;
    const bool isJpeg = kind == EXPORT_JPEG;
    const bool begun = isJpeg ? jpeg.Begin(job.file, job.width, job.height, job.dpi)
                              : png.Begin(job.file, job.width, job.height, kind == EXPORT_PNG_ALPHA, job.dpi);
    if (!begun)
        return 1;

    const uint32_t background = job.background;
    StripEncoder encoder([&](SImage& strip) {
        for (int y = 0; y < strip.h; ++y) {
            const uint8_t* row = strip.ExportRow(y, background, kind);
            if (!(isJpeg ? jpeg.WriteRow(row) : png.WriteRow(row)))
                return false;
        }
        return true;
    });

    const int total = static_cast<int>(strips.size());
    int reported = 0;
    auto report = [&](int done) {
        if (progress && done > reported) {
            reported = done;
            progress(done, total);
        }
    };
    bool ok = true;
    for (const StripRange& s : strips) {
        SImage img;
        if (!VM_CHECK_NAMED("img.Create(width,height)", img.Create(job.width, s.end - s.first))) {
            ok = false;
            break;
        }
        if (VM_CHECK_CODE_NAMED("scene->ExportRender(img,zpos,scale)", render(img, IPoint{-r.left, -s.first}))) {
            ok = false;
            break;
        }
        if (!encoder.Submit(std::move(img))) {
            ok = false;
            break;
        }
        report(encoder.Done());
    }
    ok = encoder.Finish() && ok;
    report(encoder.Done());
    if (!ok)
        return 1;
    return (isJpeg ? jpeg.End() : png.End()) ? 0 : 1;
}

int WriteRasterFile(RasterJob& job, int kind, const StripRenderer& render, const ExportProgress& progress)
{
    AtomicFile out;
    job.file = out.Open(job.path);
    if (!job.file) {
        ShowMessage(kCannotOpenText + job.path);
        return 1;
    }
    const int failed = static_cast<int>(
        VM_CHECK_CODE_NAMED("ExportLarge(scene,mw,imt,scale)", ExportLarge(job, kind, render, progress)));
    job.file = nullptr;
    if (failed) {
        out.Abort();  // the previous file, if any, stays as it was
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

    RasterJob job;
    job.path = path;
    job.bounds = scene.GetExportRect(scale);
    job.width = job.bounds.Width();
    job.height = job.bounds.Height();
    job.background = HslToRgb(scene.bgColor);
    job.dpi = scene.resolution;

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

    const StripRenderer render = [&](SImage& img, IPoint zpos) { return scene.ExportRender(img, zpos, scale); };
    return WriteRasterFile(job, kind, render, options.progress);
}
