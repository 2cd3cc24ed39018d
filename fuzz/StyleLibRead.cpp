// The style library: the input is the archive inside the container (packed
// here). Every accepted entry must preview, draw and write back without a
// checked-step report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Check.h"
#include "base/PackedFile.h"
#include "imaging/SImage.h"
#include "library/NdStyleLib.h"
#include "scene/NdShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> packed = PackContainer(kMagicStyles, data, size, kStepStyles);
    NdStyleLib lib;
    if (!lib.ReadFromMemory(packed.data(), packed.size()))
        return 0;
    SImage img;
    (void)img.Create(48, 48);
    for (size_t c = 0; c < lib.objs.size() && c < 8; ++c)
        if (auto preview = lib.MakePreview(static_cast<int>(c), 2, 1, 5, 3, &lib))
            NdStyleLib::DrawItem(img, IPoint{24, 24}, *preview, 32);
    (void)lib.Pack();
    return 0;
}
