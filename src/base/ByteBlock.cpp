#include "base/ByteBlock.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this the ordinary pages cost little and rounding up would waste more.
constexpr size_t kHugeFrom = size_t(4) << 20;

}  // namespace

void ByteBlock::Allocate(size_t capacity)
{
    bytes.reset();
    size = 0;
    const size_t n = capacity ? capacity : 1;
    void* p = nullptr;
    if (n >= kHugeFrom) {
        const size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
        if (p)
            (void)madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the pages stay small
    } else {
        p = std::malloc(n);
    }
    if (!p)
        throw std::bad_alloc();
    bytes.reset(static_cast<uint8_t*>(p));
}
