// The font library file reader (FtLib::ReadLibFromMemory) on hostile input.
//
// The first input byte picks the layer to attack: odd, the rest is a library
// payload that is packed here first, so mutations reach the archive reader
// and FreeType behind the scrambler and zlib; even, the rest is the file
// itself. A checked-failure report is a finding: no file may cause one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "fonts/FtLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageHook([](const std::string&) {});
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        FtLib::SetExitHook([](int) {});
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        const std::vector<uint8_t> packed = PackContainer(kMagicFonts, data + 1, size - 1, kStepFonts);
        (void)FtLib::ReadLibFromMemory(packed.data(), packed.size());
    } else {
        (void)FtLib::ReadLibFromMemory(data + 1, size - 1);
    }
    FtLib::FreeFt();
    return 0;
}
