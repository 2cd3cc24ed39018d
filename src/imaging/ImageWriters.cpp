// PNG, JPEG and WebP writers of the raster export.
//
// libpng and libjpeg fail by longjmp: each method that calls into them sets
// its jump point first and keeps only trivially destructible locals, so an
// unwinding error just marks the writer failed.
#include "imaging/ImageWriters.h"

#include <jpeglib.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "base/Check.h"
#include "imaging/JpegErrors.h"
#include "base/Settings.h"
#include "base/Types.h"
#include "imaging/SImage.h"

int PngCompressionLevel()
{
    const int level = AppSettings().GetInt(kPngSection, kPngLevelKey, Z_DEFAULT_COMPRESSION);
    return level >= 0 && level <= 9 ? level : Z_DEFAULT_COMPRESSION;
}

uint32_t DotsPerMetre(int dpi)
{
    // The quotient is taken in single precision on purpose: files written
    // before must keep the same figure (300 dpi -> 11811.02 -> 11811).
    const float perMetre = static_cast<float>(dpi) * 100.0f / 2.54f;
    return static_cast<uint32_t>(RoundHalfAway(perMetre));
}

// --- PNG ----------------------------------------------------------------------

namespace {

// Messages are not shown: a failed write is reported as a failed export.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng's defaults for the image data: deflate's default level, memory
// level 8, a 32 KiB window (narrowed for tiny images, below), the filtered
// strategy when rows are filtered, and IDAT chunks of 8192 bytes.
constexpr int kMemLevel = 8;
constexpr size_t kIdatBytes = 8192;

// The fast levels' empty-row runs (see the header): a run shorter than a
// window is compressed as usual, since the block's end and the new window
// cost more than they save.
constexpr int kLastFastLevel = 3;
constexpr uint64_t kZeroRunBytes = 32768;
constexpr uint32_t kAdlerBase = 65521;

// The window libpng asks deflate for: the smallest that still sees all of
// the image data plus deflate's 262 bytes of look-ahead, once the data fit
// in 16 KiB.
int WindowBits(uint64_t dataSize)
{
    int bits = 15;
    if (dataSize <= 16384) {
        unsigned half = 1u << (bits - 1);
        while (dataSize + 262 <= half) {
            half >>= 1;
            --bits;
        }
    }
    return bits;
}

// libpng rewrites the zlib header of small images to announce the smallest
// window a reader needs (deflate itself never goes below 512 bytes); the
// check bits are recomputed to match.
void NarrowZlibHeader(uint8_t* data, uint64_t dataSize)
{
    if (dataSize > 16384)
        return;
    unsigned cmf = data[0];
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70)
        return;
    unsigned info = cmf >> 4;
    unsigned half = 1u << (info + 7);
    if (dataSize > half)
        return;
    do {
        half >>= 1;
        --info;
    } while (info > 0 && dataSize <= half);
    cmf = (cmf & 0x0f) | (info << 4);
    data[0] = static_cast<uint8_t>(cmf);
    unsigned flags = data[1] & 0xe0;
    flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
    data[1] = static_cast<uint8_t>(flags);
}

}  // namespace

PngRowWriter::~PngRowWriter() { Destroy(); }

void PngRowWriter::Destroy()
{
    if (zsOpen_)
        deflateEnd(&zs_);
    zsOpen_ = false;
    if (png_)
        png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    png_ = nullptr;
    info_ = nullptr;
}

bool PngRowWriter::Begin(FILE* file, int width, int height, bool transparent, int dpi)
{
    Destroy();
    failed_ = true;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png_) {
        ReportNoMemory();
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (!info_) {
        ReportNoMemory();
        Destroy();
        return false;
    }
    if (setjmp(png_jmpbuf(png_))) {
        Destroy();
        return false;
    }
    png_init_io(png_, file);
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 dpm = DotsPerMetre(dpi);
    png_set_pHYs(png_, info_, dpm, dpm, PNG_RESOLUTION_METER);
    png_write_info(png_, info_);

    width_ = width;
    height_ = height;
    bytesPerPixel_ = transparent ? 4 : 3;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(bytesPerPixel_);
    imageDataSize_ = static_cast<uint64_t>(height) * (rowBytes + 1);
    filter_.reset();
    wroteIdat_ = false;
    zs_ = z_stream{};
    const int strategy = PngFiltersRows(PngFilterSet(width, height)) ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    const int level = PngCompressionLevel();
    // zlib widens a 256-byte window to 512 bytes (and refuses it for raw
    // streams); the header follows what it uses.
    const int windowBits = std::max(WindowBits(imageDataSize_), 9);
    zeroRuns_ = level >= 1 && level <= kLastFastLevel;
    adler_ = 1;
    zeroRun_ = 0;
    primed_ = 0;
    const int status = deflateInit2(&zs_, level, Z_DEFLATED, zeroRuns_ ? -windowBits : WindowBits(imageDataSize_),
                                    kMemLevel, strategy);
    if (status != Z_OK) {
        if (status == Z_MEM_ERROR)
            ReportNoMemory();
        Destroy();
        return false;
    }
    zsOpen_ = true;
    zbuf_.resize(kIdatBytes);
    zs_.next_out = zbuf_.data();
    zs_.avail_out = static_cast<uInt>(zbuf_.size());
    if (zeroRuns_) {
        // The header zlib writes for these levels (its level field says
        // "fastest" for level 1, "fast" above).
        const unsigned cmf = static_cast<unsigned>(windowBits - 8) << 4 | 8;
        unsigned flg = (level == 1 ? 0u : 1u) << 6;
        flg += 31 - (cmf << 8 | flg) % 31;
        zbuf_[0] = static_cast<uint8_t>(cmf);
        zbuf_[1] = static_cast<uint8_t>(flg);
        zs_.next_out += 2;
        zs_.avail_out -= 2;
    }
    failed_ = false;
    return true;
}

// Runs deflate over `bytes`, writing every full output buffer as an IDAT
// chunk; with Z_FINISH it ends the stream and leaves the last, partial
// buffer to Finish. Calls into libpng: the caller has set the jump point.
bool PngRowWriter::Deflate(const uint8_t* bytes, size_t size, int flush)
{
    zs_.next_in = const_cast<Bytef*>(bytes);  // zlib only reads it
    zs_.avail_in = static_cast<uInt>(size);
    for (;;) {
        const int status = deflate(&zs_, flush);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        if (zs_.avail_out == 0) {
            if (!WriteIdat(zbuf_.size()))
                return false;
            continue;
        }
        if (flush == Z_FINISH) {
            if (status != Z_STREAM_END)
                continue;
            return true;  // the last, partial buffer is Finish's
        }
        if (zs_.avail_in == 0)
            return true;
    }
}

// Ends the stream and writes what is left; a raw one gets the zlib
// checksum here.
bool PngRowWriter::Finish()
{
    if (!Deflate(nullptr, 0, Z_FINISH))
        return false;
    if (zeroRuns_) {
        if (zs_.avail_out < 4 && !WriteIdat(zbuf_.size() - zs_.avail_out))
            return false;
        for (int shift = 24; shift >= 0; shift -= 8)
            *zs_.next_out++ = static_cast<uint8_t>(adler_ >> shift);
        zs_.avail_out -= 4;
    }
    const size_t left = zbuf_.size() - zs_.avail_out;
    return left == 0 || WriteIdat(left);
}

bool PngRowWriter::WriteIdat(size_t size)
{
    if (!wroteIdat_)
        NarrowZlibHeader(zbuf_.data(), imageDataSize_);
    wroteIdat_ = true;
    static constexpr png_byte kIdat[5] = "IDAT";
    png_write_chunk(png_, kIdat, zbuf_.data(), size);
    zs_.next_out = zbuf_.data();
    zs_.avail_out = static_cast<uInt>(zbuf_.size());
    return true;
}

bool PngRowWriter::WriteRow(const uint8_t* row)
{
    if (failed_ || !png_)
        return false;
    if (!filter_) {
        filter_ = std::make_unique<PngRowFilter>(RowFilter());
        filtered_.resize(static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel_));
    }
    std::memcpy(filtered_.data(), row, filtered_.size());
    const PngRowFilterType type = filter_->Filter(filtered_.data());
    return WriteFilteredRow(type, filtered_.data());
}

bool PngRowWriter::WriteFilteredRow(PngRowFilterType type, const uint8_t* bytes)
{
    if (failed_ || !png_)
        return false;
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        Destroy();
        return false;
    }
    const uint8_t typeByte = static_cast<uint8_t>(type);
    const size_t rowBytes = static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel_);
    if (zeroRuns_ && type == PngRowFilterType::None && PngRowIsEmpty(bytes, rowBytes)) {
        zeroRun_ += rowBytes + 1;
        return true;
    }
    const bool ended = EndZeroRun();  // the run comes first, in the checksum too
    if (zeroRuns_)
        adler_ = adler32(adler32(adler_, &typeByte, 1), bytes, static_cast<uInt>(rowBytes));
    if (!ended || !Deflate(&typeByte, 1, Z_NO_FLUSH) || !Deflate(bytes, rowBytes, Z_NO_FLUSH)) {
        failed_ = true;
        Destroy();
        return false;
    }
    return true;
}

// Writes the pending run of empty rows: a short run goes through the
// compressor like any data, a long one as a block of its own, after which
// the compressor is told that the last bytes it saw were zeros.
bool PngRowWriter::EndZeroRun()
{
    const uint64_t run = zeroRun_;
    if (run == 0)
        return true;
    zeroRun_ = 0;
    // Appending n zeros leaves Adler-32's first sum as it is and adds n
    // times it to the second.
    const uint32_t a = adler_ & 0xffff;
    const uint32_t b = static_cast<uint32_t>((adler_ >> 16) + (run % kAdlerBase) * a % kAdlerBase) % kAdlerBase;
    adler_ = b << 16 | a;
    static const std::vector<uint8_t> zeros(kZeroRunBytes, 0);
    if (run < kZeroRunBytes)
        return Deflate(zeros.data(), static_cast<size_t>(run), Z_NO_FLUSH);
    const uint64_t windowBytes = uint64_t{1} << std::max(WindowBits(imageDataSize_), 9);
    primed_ = 0;
    return Deflate(nullptr, 0, Z_BLOCK) && WriteZeroBlock(run) && Deflate(nullptr, 0, Z_BLOCK) &&
           deflateSetDictionary(&zs_, zeros.data(), static_cast<uInt>(std::min<uint64_t>(run, windowBytes))) == Z_OK;
}

// Puts `bits` bits of `value`, first bit lowest, into the stream after the
// last complete block; empties zlib's pending output before it fills up.
bool PngRowWriter::PrimeBits(int bits, unsigned value)
{
    if (deflatePrime(&zs_, bits, static_cast<int>(value)) != Z_OK)
        return false;
    if (++primed_ < 1024)
        return true;
    primed_ = 0;
    return Deflate(nullptr, 0, Z_BLOCK);
}

// A block with fixed codes holding `zeros` zero bytes: a literal zero, then
// copies at distance 1, the longest 258 bytes.
bool PngRowWriter::WriteZeroBlock(uint64_t zeros)
{
    // Huffman codes go out first bit highest, so they are stored reversed.
    const auto reversed = [](unsigned code, int bits) {
        unsigned out = 0;
        for (int i = 0; i < bits; ++i)
            out |= ((code >> i) & 1u) << (bits - 1 - i);
        return out;
    };
    // A copy of `length` (3 to 258) bytes at distance 1 (distance code 0,
    // five zero bits): its length code, the code's extra bits, the distance.
    const auto copy = [&](unsigned length) {
        static constexpr unsigned kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        int i = 28;
        while (kBase[i] > length)
            --i;
        const unsigned symbol = 257 + static_cast<unsigned>(i);
        const bool shortCode = symbol < 280;  // 7 bits from 256, 8 bits from 0xc0 at 280
        const unsigned code = shortCode ? reversed(symbol - 256, 7) : reversed(0xc0 + symbol - 280, 8);
        const int codeBits = shortCode ? 7 : 8;
        return PrimeBits(codeBits + kExtra[i], code | (length - kBase[i]) << codeBits) && PrimeBits(5, 0);
    };
    const unsigned literalZero = reversed(0x30, 8);
    if (!PrimeBits(3, 0b010) || !PrimeBits(8, literalZero))  // not last, fixed codes; then a zero
        return false;
    uint64_t left = zeros - 1;
    const unsigned longest = reversed(0xc5, 8);  // length 258
    for (; left >= 258; left -= 258)
        if (!PrimeBits(13, longest))
            return false;
    if (left >= 3) {
        if (!copy(static_cast<unsigned>(left)))
            return false;
    } else {
        for (; left > 0; --left)
            if (!PrimeBits(8, literalZero))
                return false;
    }
    return PrimeBits(7, 0);  // end of block
}

bool PngRowWriter::End()
{
    if (failed_ || !png_)
        return false;
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        Destroy();
        return false;
    }
    if (!EndZeroRun() || !Finish()) {
        failed_ = true;
        Destroy();
        return false;
    }
    static constexpr png_byte kIend[5] = "IEND";
    png_write_chunk(png_, kIend, nullptr, 0);
    Destroy();
    return true;
}

// --- JPEG ---------------------------------------------------------------------

namespace {

void JpegSilenceLevel(j_common_ptr, int) {}

}  // namespace

struct JpegRowWriter::State {
    jpeg_compress_struct jpg;
    JpegErrorManager err;
    bool created = false;

    void Destroy()
    {
        if (created)
            jpeg_destroy_compress(&jpg);
        created = false;
    }
    ~State() { Destroy(); }
};

JpegRowWriter::JpegRowWriter() : state_(std::make_unique<State>()) {}

JpegRowWriter::~JpegRowWriter() = default;

bool JpegRowWriter::Begin(FILE* file, int width, int height, int dpi)
{
    State& s = *state_;
    s.Destroy();
    failed_ = true;
    const int quality = AppSettings().GetInt("Jpeg", "def_qual", 75);
    const int baseline = AppSettings().GetInt("Jpeg", "def_basel", 1);
    const int progressive = AppSettings().GetInt("Jpeg", "progressive", 0);

    s.jpg.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = JpegErrorExit;
    s.err.pub.output_message = JpegSilence;
    s.err.pub.emit_message = JpegSilenceLevel;
    if (setjmp(s.err.jump)) {
        s.Destroy();
        return false;
    }
    jpeg_create_compress(&s.jpg);
    s.created = true;
    // The stdio destination buffers 4096 bytes at a time.
    jpeg_stdio_dest(&s.jpg, file);
    s.jpg.image_width = static_cast<JDIMENSION>(width);
    s.jpg.image_height = static_cast<JDIMENSION>(height);
    s.jpg.input_components = 3;
    s.jpg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.jpg);
    jpeg_set_quality(&s.jpg, quality, baseline ? TRUE : FALSE);
    if (progressive)
        jpeg_simple_progression(&s.jpg);
    s.jpg.density_unit = 1;  // dots per inch
    // JFIF holds densities in 16 bits.
    const auto density = static_cast<UINT16>(std::clamp(dpi, 0, 65535));
    s.jpg.X_density = density;
    s.jpg.Y_density = density;
    jpeg_start_compress(&s.jpg, TRUE);
    failed_ = false;
    return true;
}

bool JpegRowWriter::WriteRow(const uint8_t* row)
{
    State& s = *state_;
    if (failed_ || !s.created)
        return false;
    if (setjmp(s.err.jump)) {
        failed_ = true;
        s.Destroy();
        return false;
    }
    // libjpeg only reads the row; its interface just lacks the const.
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    jpeg_write_scanlines(&s.jpg, rows, 1);
    return true;
}

bool JpegRowWriter::End()
{
    State& s = *state_;
    if (failed_ || !s.created)
        return false;
    if (setjmp(s.err.jump)) {
        failed_ = true;
        s.Destroy();
        return false;
    }
    jpeg_finish_compress(&s.jpg);
    s.Destroy();
    return true;
}

// --- WebP ---------------------------------------------------------------------

bool WriteWebp(FILE* file, SImage& image, int kind, uint32_t background)
{
    if (!VM_CHECK(image.buf != NULL))
        return false;
    for (int y = 0; y < image.h; ++y)
        image.ExportRow(y, background, kind);
    const auto* pixels = reinterpret_cast<const uint8_t*>(image.buf);
    const int stride = image.w * 4;
    uint8_t* out = nullptr;
    const size_t sz = kind == EXPORT_WEBP_ALPHA
                          ? WebPEncodeLosslessRGBA(pixels, image.w, image.h, stride, &out)
                          : WebPEncodeLosslessRGB(pixels, image.w, image.h, stride, &out);
    if (sz == 0) {
        WebPFree(out);
        return false;
    }
    // A short write is a full disk or a file-size limit: the user's
    // situation, which the export reports as a failed save (not a check).
    const bool written = std::fwrite(out, 1, sz, file) == sz;
    WebPFree(out);
    return written;
}
