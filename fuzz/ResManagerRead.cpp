// The interface image store's reader over arbitrary bytes (scrambled or not:
// the first input byte picks whether the rest is scrambled first, so the
// fuzzer reaches the index walk and not only the container check).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/PackedFile.h"
#include "imaging/SImage.h"
// The store lives in the interface layer but uses no Qt; built in here so the
// target needs only the core libraries.
#include "../src/ui/platform/ResManager.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes;
    if (data[0] & 1) {
        bytes = PackContainer(kMagicInterfaceImages, data + 1, size - 1, kStepInterfaceImages);
    } else {
        bytes.assign(data + 1, data + size);
    }
    ResManager store;
    if (!bytes.empty() && store.LoadFromMemory(bytes.data(), bytes.size()))
        for (const ResManager::Entry& e : store.Entries())
            if (e.size > 0) {
                SImage img;
                (void)store.GetImage(e.name, img);
            }
    return 0;
}
