// A byte buffer that is not cleared when allocated. The inflater writes every
// byte it hands out, so zero-filling first would only cost time and touch
// every page of a payload up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct ByteBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;

    const uint8_t* data() const { return bytes.get(); }
    uint8_t* data() { return bytes.get(); }
    bool empty() const { return size == 0; }
};
