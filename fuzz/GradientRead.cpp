// Feeds bytes to the gradient archive reader; whatever it accepts must build a
// colour table and paint through a mask in every mode without a checked-step
// report (a report here is a reader fault, so it aborts).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "imaging/AlphaMask.h"
#include "imaging/Gradient.h"
#include "imaging/SImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooked = [] {
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)hooked;

    Archive ar(data, size);
    Gradient gd;
    try {
        gd.Read(ar);
    } catch (const ArchiveError&) {
        return 0;
    }

    std::vector<uint32_t> table(257);
    if (!gd.ColorTable(table.data(), static_cast<int>(table.size()), 0.8f))
        std::abort();

    // The bytes after the record choose the end points, so odd geometry is explored too.
    float coords[4] = {2, 3, 13, 9};
    const size_t extra = ar.Remaining() < sizeof coords ? ar.Remaining() : sizeof coords;
    ar.ReadSome(coords, extra);

    SImage img;
    AlphaMask mask;
    if (!img.Create(16, 12, 0x80402010, 1) || !mask.Init(14, 10))
        return 0;
    for (int i = 0; i < mask.w * mask.h; ++i)
        mask.buf[i] = static_cast<uint8_t>(i * 37);
    for (int mode = PAINT_COPY; mode <= PAINT_ATOP; ++mode) {
        gd.PaintThroughMask(img, mask, {1, 1}, {coords[0], coords[1], 0}, {coords[2], coords[3], 0}, 0.9f, mode,
                            mode % 2 == 1);
    }
    std::vector<MergedStop> stops;
    gd.MergedStops(stops);
    std::string text;
    gd.AppendText(text);
    gd.area = {0, 0, 16, 12};
    const int last = size > 0 ? data[size - 1] : 0;
    gd.start = {last & 31, 0};
    gd.end = {15, last >> 4};
    gd.PreviewFill(img);
    return 0;
}
