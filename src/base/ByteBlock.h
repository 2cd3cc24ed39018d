// A byte buffer that is not cleared when allocated. The inflater writes every
// byte it hands out, so zero-filling first would only cost time and touch
// every page of a payload up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct ByteBlock {
    struct Free {
        void operator()(uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> bytes;
    size_t size = 0;

    const uint8_t* data() const { return bytes.get(); }
    uint8_t* data() { return bytes.get(); }
    bool empty() const { return size == 0; }

    // Uncleared storage for `capacity` bytes (size stays 0); throws
    // std::bad_alloc. Big blocks ask for huge pages: a payload of megabytes is
    // then faulted in a few steps instead of one per 4 KiB page.
    void Allocate(size_t capacity);
};
