// The PNG reader on a memory block (the interface image store's path). A
// checked-step report is a finding: no block may cause one, so it aborts.
// Whatever decodes must be a whole premultiplied picture.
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
    static const uint8_t empty = 0;
    SImage img;
    if (!img.LoadPng(nullptr, size ? data : &empty, size))
        return 0;
    if (img.w <= 0 || img.h <= 0)
        std::abort();
    for (int i = 0; i < img.w * img.h; ++i) {
        const uint32_t p = img.buf[i], a = p >> 24;
        if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a)
            std::abort();
    }
    return 0;
}
