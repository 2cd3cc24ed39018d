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

#include "base/Check.h"
#include "imaging/JpegErrors.h"
#include "base/Settings.h"
#include "base/Types.h"
#include "imaging/SImage.h"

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

}  // namespace

PngRowWriter::~PngRowWriter() { Destroy(); }

void PngRowWriter::Destroy()
{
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
    failed_ = false;
    return true;
}

bool PngRowWriter::WriteRow(const uint8_t* row)
{
    if (failed_ || !png_)
        return false;
    if (setjmp(png_jmpbuf(png_))) {
        failed_ = true;
        Destroy();
        return false;
    }
    png_write_row(png_, row);
    return true;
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
    png_write_end(png_, nullptr);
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
    const bool written = VM_CHECK(fwrite(out,1,sz,file)==sz);
    WebPFree(out);
    return written;
}
