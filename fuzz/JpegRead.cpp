// The JPEG reader (SImage::LoadJpegMemory, the same decoder path as picture
// import) on hostile input. A checked-step report is a finding: no file may
// cause one. Whatever decodes must be a whole opaque picture no larger than
// the input can plausibly carry.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/SImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageHook([](const std::string&) {});
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)ready;
    SImage img;
    if (!img.LoadJpegMemory(data, size))
        return 0;
    if (img.w <= 0 || img.h <= 0 || static_cast<uint64_t>(img.w) * static_cast<uint64_t>(img.h) > size * 4096ull)
        std::abort();
    for (int i = 0; i < img.w * img.h; ++i)
        if (img.buf[i] >> 24 != 0xFF)
            std::abort();
    return 0;
}
