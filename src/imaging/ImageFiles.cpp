// SImage file forms: PNG and JPEG reading, the row conversions the writers
// consume, and the base64 PNG text embedded by the SVG writer.
//
// Sections: choosing a reader, PNG reading, JPEG reading, row conversion,
// in-memory PNG and base64.
//
// libpng and libjpeg report errors by longjmp. Every function that calls
// setjmp keeps only trivially destructible locals in its frame, and owns the
// library structures through a small guard declared in its caller, so an
// unwinding error frees everything and leaks nothing.
#include "imaging/SImage.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Check.h"
#include "imaging/JpegErrors.h"
#include "base/Messages.h"

namespace {

// Pictures larger than this are refused as if corrupt. An imported picture is
// held with its mip chain (a third more) and a padded level 0, so 100 million
// pixels already costs about a gigabyte; a forged header must not ask for more.
constexpr uint64_t kMaxPixels = 100'000'000;
constexpr png_uint_32 kMaxSide = 60000;
// No chunk of a picture we accept needs more; larger ones are refused.
constexpr png_alloc_size_t kMaxChunkBytes = 8'000'000;
// Ancillary chunks kept at most (libpng's own default is 1000).
constexpr png_uint_32 kMaxCachedChunks = 128;
// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block of every
// component (the DC code), so no file holds more than 512 pixels a byte; a
// header announcing far more than that over the file's size is forged, and
// would otherwise decode to a huge grey picture. Arithmetic coding of a plain
// picture can pack tighter, hence the wide margin.
constexpr uint64_t kMaxJpegPixelsPerByte = 4096;
// Deflate cannot expand data by more than 1032:1, so an input smaller than
// its pixel data divided by this is truncated or forged.
constexpr uint64_t kMaxDeflateRatio = 1032;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    // A path shorter than the extension is compared whole.
    const std::string part = s.size() < n ? s : s.substr(s.size() - n);
    if (part.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(part[i])) != tail[i])
            return false;
    return true;
}

// Pictures over the size limits are the user's situation, not damage: say so.
void ShowTooLarge(const std::string& path)
{
    ShowMessage("File couldn't be loaded: " + path + " (pictures may have at most " + std::to_string(kMaxPixels) +
                " pixels and " + std::to_string(kMaxSide) + " pixels a side)");
}

}  // namespace

// --- choosing a reader ------------------------------------------------------

int SImage::Load(const std::string& path)
{
    if (EndsWithNoCase(path, "jpg") || EndsWithNoCase(path, "jpeg"))
        return LoadJpeg(path);
    if (EndsWithNoCase(path, "png"))
        return LoadPng(path.c_str());
    ShowMessage("File extension is not valid: " + path);
    return 0;
}

// --- PNG reading --------------------------------------------------------------

namespace {

struct MemoryBlock {
    const uint8_t* p;
    size_t sz;
};

// A request past the end of the block means the block is truncated: that is
// bad data, not a program error, so it fails the read like any corrupt chunk.
void ReadFromBlock(png_structp png, png_bytep out, size_t sz)
{
    auto* pid = static_cast<MemoryBlock*>(png_get_io_ptr(png));
    if (sz == 0 || sz > pid->sz)
        png_error(png, "truncated PNG block");
    std::memcpy(out, pid->p, sz);
    pid->p += sz;
    pid->sz -= sz;
}

// The library's messages are not shown to the user; the load just fails.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Sets up the transformations and checks the header. Returns false for a
// picture that is refused (`tooLarge` set when over the size limits); 1 in `hasAlpha` when the result keeps an alpha
// channel, 0 when a filler byte 0xFF stands in for it.
bool ReadPngHeader(PngReadGuard& g, uint64_t inputBytes, int& hasAlpha, bool& tooLarge)
{
    png_structp png = g.png;
    png_infop info = g.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The sides are checked below, after the header, so that a picture over
    // the limit can be told from a damaged one.
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    // Chunks whose content is never used are skipped unread, so no length
    // they announce is ever allocated: text, metadata, colour profiles.
    static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0eXIf\0iCCP\0sPLT\0tIME\0pCAL\0sCAL\0hIST\0oFFs\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, static_cast<int>(sizeof kIgnored / 5));
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitsPerPixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (width > kMaxSide || height > kMaxSide || pixels > kMaxPixels) {
        tooLarge = true;
        return false;
    }
    if (inputBytes * kMaxDeflateRatio < pixels * bitsPerPixel / 8)
        return false;

    const int colorType = png_get_color_type(png, info);
    hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_scale_16(png);
    png_set_expand(png);  // palette, low bit depths and tRNS to 8-bit channels
    png_set_packing(png);
    png_set_bgr(png);
    png_set_gray_to_rgb(png);
    // Opaque pictures get a filler byte so rows land in the image's own
    // buffer as 0xFF000000 | R<<16 | G<<8 | B without a second buffer.
    if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadPngRows(PngReadGuard& g, png_bytepp rows)
{
    png_structp png = g.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reading the end checks the trailing chunks as well, so a file cut short
    // after its pixel data is still refused.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

int SImage::LoadPng(const char* path, const void* block, size_t blockSize)
{
    FilePtr file;
    MemoryBlock memory{static_cast<const uint8_t*>(block), blockSize};
    uint64_t inputBytes = blockSize;
    if (path) {
        file.reset(std::fopen(path, "rb"));
        if (!file) {
            ShowMessage(std::string("File couldn't be opened: ") + path);
            return 0;
        }
        struct stat st;
        // Without a size the ratio test below must not refuse anything.
        inputBytes = fstat(fileno(file.get()), &st) == 0 ? static_cast<uint64_t>(st.st_size) : uint64_t{1} << 40;
    } else if (!VM_CHECK_NAMED("b != NULL", block != nullptr)) {
        return 0;
    }

    PngReadGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!g.png) {
        ReportNoMemory();
        return 0;
    }
    g.info = png_create_info_struct(g.png);
    if (!g.info) {
        ReportNoMemory();
        return 0;
    }
    if (file)
        png_init_io(g.png, file.get());
    else
        png_set_read_fn(g.png, &memory, ReadFromBlock);

    int hasAlpha = 0;
    bool tooLarge = false;
    if (!ReadPngHeader(g, inputBytes, hasAlpha, tooLarge)) {
        if (tooLarge && path)
            ShowTooLarge(path);
        return 0;
    }
    if (!VM_CHECK_NAMED("png_get_bit_depth(png, info) == 8", png_get_bit_depth(g.png, g.info) == 8))
        return 0;
    const int nc = png_get_channels(g.png, g.info);
    if (!VM_CHECK((nc == 3) || (nc == 4)))
        return 0;
    // With the filler every row is 4 bytes a pixel, exactly an image row.
    if (!VM_CHECK(png_get_rowbytes(g.png, g.info) == png_get_image_width(g.png, g.info) * 4))
        return 0;
    const int pw = static_cast<int>(png_get_image_width(g.png, g.info));
    const int ph = static_cast<int>(png_get_image_height(g.png, g.info));
    // No fill: every row is overwritten by the decoder.
    if (!VM_CHECK_NAMED("Create(pw, ph)", Create(pw, ph, 0, 0)))
        return 0;

    std::vector<png_bytep> rows(static_cast<size_t>(ph));
    for (int y = 0; y < ph; ++y)
        rows[y] = reinterpret_cast<png_bytep>(Row(y));
    if (!ReadPngRows(g, rows.data())) {
        Free();
        return 0;
    }
    if (hasAlpha)
        Premultiply();
    return 1;
}

// --- JPEG reading -------------------------------------------------------------

namespace {

// Warnings stay quiet, except that data ending early counts as an error: the
// library would otherwise pad a truncated file with grey and call it a picture.
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        JpegErrorExit(cinfo);
}


struct JpegReadGuard {
    jpeg_decompress_struct jpg;
    JpegErrorManager err;
    bool created = false;
    ~JpegReadGuard()
    {
        if (created)
            jpeg_destroy_decompress(&jpg);
    }
};

// Reads the header and starts decompression. Greyscale comes out as RGB by
// the library; CMYK and YCCK come out as CMYK, converted to RGB per row.
bool StartJpeg(JpegReadGuard& g, FILE* file, const uint8_t* block, uint64_t inputBytes, int& cmyk, bool& tooLarge)
{
    j_decompress_ptr jpg = &g.jpg;
    if (setjmp(g.err.jump))
        return false;
    jpeg_create_decompress(jpg);
    g.created = true;
    if (file)
        jpeg_stdio_src(jpg, file);
    else
        jpeg_mem_src(jpg, block, static_cast<unsigned long>(inputBytes));
    jpeg_read_header(jpg, TRUE);
    const uint64_t pixels = static_cast<uint64_t>(jpg->image_width) * jpg->image_height;
    if (jpg->image_width > kMaxSide || jpg->image_height > kMaxSide || pixels > kMaxPixels) {
        tooLarge = true;
        return false;
    }
    if (pixels > inputBytes * kMaxJpegPixelsPerByte)
        return false;
    cmyk = jpg->jpeg_color_space == JCS_CMYK || jpg->jpeg_color_space == JCS_YCCK;
    jpg->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(jpg);
    return true;
}

// Adobe applications store CMYK inverted (0 = full ink); others store it
// plainly. Either way R = (1 - C)(1 - K), and so on.
void CmykRowToPixels(const uint8_t* in, uint32_t* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const uint32_t r = (c * k + 127) / 255;
        const uint32_t gr = (m * k + 127) / 255;
        const uint32_t b = (y * k + 127) / 255;
        out[x] = 0xFF000000u | r << 16 | gr << 8 | b;
    }
}

bool ReadJpegRows(JpegReadGuard& g, SImage& img, int cmyk)
{
    j_decompress_ptr jpg = &g.jpg;
    if (setjmp(g.err.jump))
        return false;
    const int components = jpg->output_components;
    JSAMPARRAY row = (*jpg->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(jpg), JPOOL_IMAGE,
                                               jpg->output_width * components, 1);
    const bool inverted = jpg->saw_Adobe_marker;
    while (jpg->output_scanline < jpg->output_height) {
        const int y = static_cast<int>(jpg->output_scanline);
        jpeg_read_scanlines(jpg, row, 1);
        uint32_t* out = img.Row(y);
        const uint8_t* in = row[0];
        if (cmyk) {
            CmykRowToPixels(in, out, img.w, inverted);
            continue;
        }
        for (int x = 0; x < img.w; ++x, in += 3)
            out[x] = 0xFF000000u | static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2];
    }
    jpeg_finish_decompress(jpg);
    return true;
}

}  // namespace

int SImage::LoadJpeg(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ShowMessage("File couldn't be opened: " + path);
        return 0;
    }
    struct stat st;
    // Without a size the plausibility test must not refuse anything.
    const uint64_t inputBytes =
        fstat(fileno(file.get()), &st) == 0 ? static_cast<uint64_t>(st.st_size) : uint64_t{1} << 40;
    return LoadJpegFrom(file.get(), nullptr, inputBytes, path.c_str());
}

int SImage::LoadJpegMemory(const void* block, size_t size)
{
    if (!block || size == 0)
        return 0;
    return LoadJpegFrom(nullptr, block, size, nullptr);
}

int SImage::LoadJpegFrom(FILE* file, const void* block, uint64_t inputBytes, const char* path)
{
    JpegReadGuard g;
    g.jpg.err = jpeg_std_error(&g.err.pub);
    g.err.pub.error_exit = JpegErrorExit;
    g.err.pub.emit_message = JpegEmitMessage;
    g.err.pub.output_message = JpegSilence;

    int cmyk = 0;
    bool tooLarge = false;
    if (!StartJpeg(g, file, static_cast<const uint8_t*>(block), inputBytes, cmyk, tooLarge)) {
        if (tooLarge && path)
            ShowTooLarge(path);
        return 0;
    }
    const jpeg_decompress_struct& jpg = g.jpg;
    if (!VM_CHECK(jpg.output_components == 3 || (cmyk && jpg.output_components == 4)))
        return 0;
    if (!VM_CHECK_NAMED("Create(jpg.output_width, jpg.output_height)",
                        Create(static_cast<int>(jpg.output_width), static_cast<int>(jpg.output_height), 0, 0)))
        return 0;
    if (!ReadJpegRows(g, *this, cmyk)) {
        Free();
        return 0;
    }
    return 1;
}

// --- row conversion -------------------------------------------------------------

namespace {

inline uint8_t Straight(uint32_t c, uint32_t a) { return static_cast<uint8_t>(std::min<uint32_t>(255, c * 256 / a)); }

// Straight(c, a) for every channel and alpha, row a: a large export
// converts tens of millions of pixels, and a division each costs more than
// the lookup.
const uint8_t* StraightTable(uint32_t a)
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (uint32_t alpha = 1; alpha < 256; ++alpha)
            for (uint32_t c = 0; c < 256; ++c)
                t[alpha * 256 + c] = Straight(c, alpha);
        return t;
    }();
    return table.data() + a * 256;
}

}  // namespace

uint8_t* SImage::ExportRow(int y, uint32_t background, int kind)
{
    uint32_t* row = Row(y);
    uint8_t* out = reinterpret_cast<uint8_t*>(row);
    if (kind == EXPORT_PNG_ALPHA || kind == EXPORT_WEBP_ALPHA) {
        // Bytes R, G, B, A, written as one little-endian word in place. Empty
        // and opaque pixels, most of a logo, need no division: an opaque
        // pixel's channels are already straight.
        static_assert(std::endian::native == std::endian::little);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            if (p == 0)
                continue;
            const uint32_t a = p >> 24;
            if (a == 255) {
                row[x] = (p & 0xFF00FF00) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
            } else if (a == 0) {
                row[x] = 0;
            } else {
                const uint8_t* straight = StraightTable(a);
                row[x] = a << 24 | uint32_t{straight[p & 0xFF]} << 16 | uint32_t{straight[(p >> 8) & 0xFF]} << 8 |
                         straight[(p >> 16) & 0xFF];
            }
        }
        return out;
    }
    const uint32_t bgR = (background >> 16) & 0xFF;
    const uint32_t bgG = (background >> 8) & 0xFF;
    const uint32_t bgB = background & 0xFF;
    // Packing 4 bytes to 3 left to right never overwrites a pixel not yet read.
    for (int x = 0; x < w; ++x, out += 3) {
        const uint32_t p = row[x];
        const uint32_t rest = 256 - (p >> 24);
        out[0] = static_cast<uint8_t>(((p >> 16) & 0xFF) + ((bgR * rest) >> 8));
        out[1] = static_cast<uint8_t>(((p >> 8) & 0xFF) + ((bgG * rest) >> 8));
        out[2] = static_cast<uint8_t>((p & 0xFF) + ((bgB * rest) >> 8));
    }
    return reinterpret_cast<uint8_t*>(row);
}

void SImage::Unpremultiply()
{
    if (!buf)
        return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = buf[i];
        const uint32_t a = p >> 24;
        if (a == 0) {
            buf[i] = 0;
            continue;
        }
        buf[i] = a << 24 | static_cast<uint32_t>(Straight((p >> 16) & 0xFF, a)) << 16 |
                 static_cast<uint32_t>(Straight((p >> 8) & 0xFF, a)) << 8 | Straight(p & 0xFF, a);
    }
}

// --- in-memory PNG and base64 -------------------------------------------------

namespace {

struct PngImageGuard {
    png_image image;
    PngImageGuard()
    {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImageGuard() { png_image_free(&image); }
};

}  // namespace

int SImage::Enc64Png(std::string& out)
{
    Unpremultiply();
    PngImageGuard g;
    png_image& image = g.image;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;
    image.flags = 0;
    const void* buf = this->buf;
    png_alloc_size_t size = 0;
    if (!VM_CHECK_NAMED("png_image_write_to_memory(&image,NULL,&size,0,buf,0,NULL)",
                        png_image_write_to_memory(&image, nullptr, &size, 0, buf, 0, nullptr)))
        return 0;
    std::vector<uint8_t> png(size);
    if (!VM_CHECK_NAMED("png_image_write_to_memory(&image,png,&size,0,buf,0,NULL)",
                        png_image_write_to_memory(&image, png.data(), &size, 0, buf, 0, nullptr)))
        return 0;
    out = Base64Encode(png.data(), size);
    return 1;
}

std::string Base64Encode(const void* data, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (size > (SIZE_MAX - 5) / 4)
        return {};
    std::string text;
    text.reserve(4 * size / 3 + 5);
    const auto* in = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16 | static_cast<uint32_t>(in[i + 1]) << 8 | in[i + 2];
        text += kAlphabet[v >> 18];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    if (i < size) {
        const bool two = size - i == 2;
        const uint32_t v = static_cast<uint32_t>(in[i]) << 16 | (two ? static_cast<uint32_t>(in[i + 1]) << 8 : 0);
        text += kAlphabet[v >> 18];
        text += kAlphabet[(v >> 12) & 63];
        text += two ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}
