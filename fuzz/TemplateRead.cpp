// Template category files: the input is the archive inside the container
// (packed here, so the fuzzer explores the reader rather than zlib). Whatever
// loads must lay out, open and save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Check.h"
#include "base/PackedFile.h"
#include "library/RectFit.h"
#include "library/TemplateFile.h"
#include "scene/NdScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> packed = PackContainer(kMagicTemplates, data, size, kStepTemplates);
    TemplateFile f;
    if (!f.ReadFromMemory(packed.data(), packed.size()))
        return 0;
    RectFit fit;
    if (fit.Start(10, f.Count(), false)) {
        for (const auto& t : f.tmps)
            fit.AddTile(t->ratio);
        fit.PlaceTiles();
        fit.ExpandTiles();
    }
    NdScene scene;
    for (int i = 0; i < f.Count(); ++i)
        (void)f.OpenTemplate(i, scene, 1.0f);
    (void)f.Pack();
    return 0;
}
