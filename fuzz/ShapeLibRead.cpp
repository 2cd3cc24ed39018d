// The shape library reader (ShapeLib::ReadFromMemory) on hostile input.
//
// The first input byte picks the layer to attack: odd, the rest is a library
// payload packed here first; even, the rest is the file itself. A
// checked-failure report is a finding: no file may cause one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "library/ShapeLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageHook([](const std::string&) {});
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    ShapeLib lib;
    bool ok;
    if (data[0] & 1) {
        const std::vector<uint8_t> packed = PackContainer(kMagicShapes, data + 1, size - 1, kStepShapes);
        ok = lib.ReadFromMemory(packed.data(), packed.size());
    } else {
        ok = lib.ReadFromMemory(data + 1, size - 1);
    }
    // Every accepted item can be looked up and copied.
    if (ok)
        for (int c = 0; c < lib.CountCats(); ++c)
            for (int n = 0; n < lib.CountShapes(c); ++n)
                (void)lib.CopyShape(c, n);
    return 0;
}
