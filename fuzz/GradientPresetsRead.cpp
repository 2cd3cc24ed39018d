// Gradient presets: the input is the archive inside the container (packed
// here). Every accepted preset must paint and write back.
#include <cstddef>
#include <cstdint>

#include "base/PackedFile.h"
#include "library/GradientPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> packed = PackContainer(kMagicGradientPresets, data, size, kStepGradientPresets);
    GradientPresets p;
    if (!p.ReadFromMemory(packed.data(), packed.size()))
        return 0;
    uint32_t table[256];
    for (const auto& preset : p.presets)
        (void)preset->gd.ColorTable(table, 256, 1.0f);
    (void)p.Pack();
    return 0;
}
