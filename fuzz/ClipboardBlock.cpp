// libFuzzer target: the private clipboard block decoder (unscramble, inflate,
// scene holder archive). Every input must end in success or "Invalid
// clipboard data", never a crash, a report or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Check.h"
#include "base/Messages.h"
#include "export/ClipboardBlock.h"
#include "scene/NdSceneHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooked = [] {
        (void)SetMessageHook([](const std::string&) {});
        // A checked-step report is a finding: nothing a clipboard supplies may raise one.
        (void)SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)hooked;
    NdSceneHolder holder;
    (void)DecodeClipboardBlock(data, size, holder);
    return 0;
}
