#include "base/PackedFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Deflate codes at best a 258-byte match in 2 bits, so no stream inflates to
// more than 1032 times its own size; a longer announcement is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr size_t kHeaderSize = 8;
constexpr size_t kInputChunk = 64 * 1024;
constexpr size_t kOutputChunk = 4u << 20;

void PutUInt32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetUInt32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class Inflater {
public:
    Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~Inflater()
    {
        if (ok_)
            inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// Inflates the scrambled stream `in` (unscrambling it with `keys` as it goes)
// into `out`, at most `limit` bytes. True only when the stream ends within
// them and nothing follows it. The output block is allocated at `limit` but
// not cleared: pages are touched only as inflated bytes arrive, so a false
// announcement costs no more memory than the stream really yields.
bool InflateScrambled(const uint8_t* in, size_t inSize, KeyStream& keys, size_t limit, ByteBlock& out,
                      const InflatedSoFar* inflated = nullptr)
{
    Inflater z;
    if (!z.ok())
        return false;
    out.Allocate(limit);
    out.size = 0;
    uint8_t chunk[kInputChunk];
    size_t consumed = 0;
    size_t produced = 0;
    for (;;) {
        if (z->avail_in == 0) {
            if (consumed == inSize)
                return false;  // truncated stream
            const size_t n = std::min(kInputChunk, inSize - consumed);
            for (size_t i = 0; i < n; ++i)
                chunk[i] = static_cast<uint8_t>(in[consumed + i] - keys.Next());
            consumed += n;
            z->next_in = chunk;
            z->avail_in = static_cast<uInt>(n);
        }
        // Output in bounded chunks; once the announced length is reached a
        // one-byte probe tells the end marker from excess data.
        uint8_t probe;
        const bool full = produced == limit;
        z->next_out = full ? &probe : out.data() + produced;
        z->avail_out = full ? 1 : static_cast<uInt>(std::min(limit - produced, kOutputChunk));
        const uInt room = z->avail_out;
        const int status = inflate(z.get(), Z_NO_FLUSH);
        if (full && z->avail_out == 0)
            return false;  // more than announced
        if (!full && z->avail_out != room) {
            produced += room - z->avail_out;
            // The bytes stay in `out`, which is never reallocated; size follows
            // them so that a failure below keeps an accurate block.
            out.size = produced;
            if (inflated)
                (*inflated)(out.data(), produced);
        }
        if (status == Z_STREAM_END) {
            // Nothing may follow the stream: trailing bytes would let a
            // small stream pass the ratio test for a huge announcement.
            if (z->avail_in != 0 || consumed != inSize)
                return false;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR)
            return false;
    }
    out.size = produced;
    return true;
}

}  // namespace

void ScrambleBytes(uint8_t* data, size_t size, uint32_t step, bool adding)
{
    KeyStream keys(step);
    if (adding) {
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(data[i] + keys.Next());
    } else {
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(data[i] - keys.Next());
    }
}

std::vector<uint8_t> PackContainer(uint32_t magic, const uint8_t* payload, size_t size, uint32_t step)
{
    // Nothing is written that could not be read back.
    if (size > kMaxPackedPayload)
        return {};
    std::vector<uint8_t> out;
    try {
        uLongf compressedSize = compressBound(static_cast<uLong>(size));
        out.resize(kHeaderSize + compressedSize);
        PutUInt32(out.data(), magic);
        PutUInt32(out.data() + 4, static_cast<uint32_t>(size));
        // compress2 wants a valid pointer even for an empty payload.
        static const uint8_t kNothing = 0;
        if (compress2(out.data() + kHeaderSize, &compressedSize, size ? payload : &kNothing, static_cast<uLong>(size),
                      9) != Z_OK)
            return {};
        out.resize(kHeaderSize + compressedSize);
    } catch (const std::bad_alloc&) {
        return {};
    }
    ScrambleBytes(out.data(), out.size(), step, true);
    return out;
}

std::vector<uint8_t> PackContainer(uint32_t magic, const std::vector<uint8_t>& payload, uint32_t step)
{
    return PackContainer(magic, payload.data(), payload.size(), step);
}

namespace {

bool Unpack(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step, ByteBlock& payload,
            const InflatedSoFar* inflated)
{
    payload = {};
    if (size < kHeaderSize)
        return false;
    KeyStream keys(step);
    uint8_t header[kHeaderSize];
    for (size_t i = 0; i < kHeaderSize; ++i)
        header[i] = static_cast<uint8_t>(bytes[i] - keys.Next());
    if (GetUInt32(header) != magic)
        return false;
    const int32_t announced = static_cast<int32_t>(GetUInt32(header + 4));
    const size_t compressedSize = size - kHeaderSize;
    if (announced < 0 || static_cast<uint32_t>(announced) > kMaxPackedPayload ||
        static_cast<uint64_t>(announced) > compressedSize * kMaxInflateRatio)
        return false;

    try {
        if (InflateScrambled(bytes + kHeaderSize, compressedSize, keys, static_cast<size_t>(announced), payload,
                             inflated))
            return true;
    } catch (const std::bad_alloc&) {
        return false;  // nothing was allocated, so nothing was reported
    }
    if (!inflated)
        payload = {};
    return false;
}

}  // namespace

bool UnpackContainer(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step, ByteBlock& payload)
{
    return Unpack(bytes, size, magic, step, payload, nullptr);
}

bool UnpackContainerInStages(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step, ByteBlock& payload,
                             const InflatedSoFar& inflated)
{
    return Unpack(bytes, size, magic, step, payload, &inflated);
}

bool UnpackContainer(const std::vector<uint8_t>& bytes, uint32_t magic, uint32_t step, ByteBlock& payload)
{
    return UnpackContainer(bytes.data(), bytes.size(), magic, step, payload);
}

bool UnpackContainer(const uint8_t* bytes, size_t size, uint32_t magic, uint32_t step, std::vector<uint8_t>& payload)
{
    payload.clear();
    ByteBlock block;
    if (!UnpackContainer(bytes, size, magic, step, block))
        return false;
    try {
        payload.assign(block.data(), block.data() + block.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool UnpackContainer(const std::vector<uint8_t>& bytes, uint32_t magic, uint32_t step, std::vector<uint8_t>& payload)
{
    return UnpackContainer(bytes.data(), bytes.size(), magic, step, payload);
}
