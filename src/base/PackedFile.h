// The packed container shared by the project file, the clipboard block and
// every data file beside the executable, and the key-stream scrambler over it.
//
// Container, before scrambling:
//   int32 magic (names the file kind) | int32 length n of the payload |
//   zlib stream (compress2, level 9) of the n payload bytes.
// Every byte of it, header included, is then shifted by a key stream whose
// state starts at kScrambleSeed and advances by the file kind's step before
// each byte. The program and the data-file builder (tools/vmdata) must use the
// same constants: changing one makes every existing file of that kind unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/ByteBlock.h"

inline constexpr uint32_t kScrambleSeed = 0x5EB1C3A7u;

// One step per file kind. Odd values, so the state walks through all 2^32 values.
inline constexpr uint32_t kStepProject = 0x2C9277B5u;
inline constexpr uint32_t kStepFonts = 0x7A3D1E4Fu;
inline constexpr uint32_t kStepStyles = 0x41C64E6Du;
inline constexpr uint32_t kStepClipboard = 0x9E3779B9u;
inline constexpr uint32_t kStepInterfaceImages = 0x6B43A9B5u;
inline constexpr uint32_t kStepShapes = 0x3C6EF373u;
inline constexpr uint32_t kStepTemplates = 0xD1B54A33u;
inline constexpr uint32_t kStepGradientPresets = 0x85EBCA6Bu;

// The magic of each file kind (also the first field of most payload archives).
inline constexpr uint32_t kMagicProject = 14815;
inline constexpr uint32_t kMagicFonts = 11671;
inline constexpr uint32_t kMagicStyles = 0xA934B209u;
inline constexpr uint32_t kMagicClipboard = 36202;
inline constexpr uint32_t kMagicInterfaceImages = 36202;
inline constexpr uint32_t kMagicShapes = 36202;
inline constexpr uint32_t kMagicTemplates = 0xF039A2B4u;
inline constexpr uint32_t kMagicGradientPresets = 0x34915099u;

// Payloads announced above this are refused without allocating, and nothing
// larger is packed, so every file written reads back. Real payloads are far
// smaller: the largest shipped data file (the font library) inflates to about
// 12 MB (21 times less), templates and generated projects to tens of
// kilobytes; what a project can grow by is its pictures (4 bytes a pixel:
// 64 megapixels in all).
inline constexpr uint32_t kMaxPackedPayload = 256u << 20;

// The key stream, for callers that scramble piecewise.
class KeyStream {
public:
    explicit KeyStream(uint32_t step, uint32_t seed = kScrambleSeed) : state_(seed), step_(step) {}
    uint8_t Next()
    {
        state_ += step_;
        return static_cast<uint8_t>(((state_ & (state_ >> 8)) | (state_ >> 16)) + (state_ >> 24));
    }

private:
    uint32_t state_;
    uint32_t step_;
};

// Adds (writing) or subtracts (reading) the key stream of `step`, from the seed.
void ScrambleBytes(uint8_t* data, size_t size, uint32_t step, bool adding);

// The scrambled container of `payload`; empty when it cannot be built (a
// payload above the 32-bit length field, or no memory).
[[nodiscard]] std::vector<uint8_t> PackContainer(uint32_t magic, const uint8_t* payload, size_t size, uint32_t step);
[[nodiscard]] std::vector<uint8_t> PackContainer(uint32_t magic, const std::vector<uint8_t>& payload, uint32_t step);

// Unscrambles and inflates a container. False for a short block, another
// magic, an announced length that is negative, above kMaxPackedPayload or
// more than zlib could produce from the input, a damaged or truncated stream,
// a stream that inflates to more than announced, or bytes after the stream.
// A stream that inflates to less is accepted: the actual length is the
// payload's. The input stays as it is. The ByteBlock form inflates straight
// into uncleared storage; the vector form copies it (tests and tools).
[[nodiscard]] bool UnpackContainer(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step,
                                   ByteBlock& payload);
[[nodiscard]] bool UnpackContainer(const std::vector<uint8_t>& bytes, uint32_t magic, uint32_t step,
                                   ByteBlock& payload);
[[nodiscard]] bool UnpackContainer(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step,
                                   std::vector<uint8_t>& payload);
[[nodiscard]] bool UnpackContainer(const std::vector<uint8_t>& bytes, uint32_t magic, uint32_t step,
                                   std::vector<uint8_t>& payload);

// What UnpackContainerInStages reports while it inflates: the payload's
// storage and how many of its bytes are final so far.
using InflatedSoFar = std::function<void(const uint8_t* data, size_t size)>;

// UnpackContainer (ByteBlock form) for a reader that starts on the payload
// before it is whole: `inflated` is called on this thread each time more bytes
// are ready. The storage never moves while `payload` holds it, and on failure
// `payload` keeps it (with what was inflated): a reader may still point into
// it, so the caller releases it once the reader is done.
[[nodiscard]] bool UnpackContainerInStages(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step,
                                           ByteBlock& payload, const InflatedSoFar& inflated);
