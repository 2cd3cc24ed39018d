// libFuzzer target for the packed container reader.
//
// The input is the container before scrambling (magic, length, stream), so
// mutations reach the header checks and the inflater directly; the target
// scrambles it with the chosen kind's step the way a file on disk is. The
// first byte picks the file kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/PackedFile.h"

namespace {

struct Kind {
    uint32_t magic;
    uint32_t step;
};

constexpr Kind kKinds[] = {
    {kMagicProject, kStepProject},     {kMagicFonts, kStepFonts},
    {kMagicStyles, kStepStyles},       {kMagicClipboard, kStepClipboard},
    {kMagicInterfaceImages, kStepInterfaceImages}, {kMagicShapes, kStepShapes},
    {kMagicTemplates, kStepTemplates}, {kMagicGradientPresets, kStepGradientPresets},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    std::vector<uint8_t> bytes(data + 1, data + size);
    ScrambleBytes(bytes.data(), bytes.size(), kind.step, true);

    std::vector<uint8_t> payload;
    if (!UnpackContainer(bytes, kind.magic, kind.step, payload))
        return 0;
    // Whatever was accepted must pack and unpack to itself.
    const std::vector<uint8_t> packed = PackContainer(kind.magic, payload, kind.step);
    std::vector<uint8_t> again;
    if (packed.empty() || !UnpackContainer(packed, kind.magic, kind.step, again) || again != payload)
        std::abort();
    return 0;
}
