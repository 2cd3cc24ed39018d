// SImage basics: ownership, fill, copy, the cairo form and the archive form.
#include "imaging/SImage.h"

#include <cairo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "base/Archive.h"
#include "base/Check.h"

namespace {

// Buffers are 64-byte aligned so that the vectorised kernels start on a cache
// line; they are still released with std::free like any malloc'd block.
uint32_t* AllocatePixels(size_t words)
{
    size_t bytes = words * 4;
    if (bytes == 0)
        bytes = 4;  // a 0 x 0 image keeps a valid (non-null) buffer
    bytes = (bytes + 63) & ~static_cast<size_t>(63);
    return static_cast<uint32_t*>(std::aligned_alloc(64, bytes));
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

}  // namespace

SImage::~SImage() { Free(); }

SImage::SImage(SImage&& other) noexcept : buf(other.buf), w(other.w), h(other.h)
{
    other.buf = nullptr;
    other.w = other.h = 0;
}

SImage& SImage::operator=(SImage&& other) noexcept
{
    if (this != &other) {
        Free();
        Swap(other);
    }
    return *this;
}

void SImage::Swap(SImage& other)
{
    std::swap(buf, other.buf);
    std::swap(w, other.w);
    std::swap(h, other.h);
}

void SImage::Free()
{
    std::free(buf);
    buf = nullptr;
    w = h = 0;
}

int SImage::Create(int width, int height, uint32_t color, int fill)
{
    Free();
    // Negative or overflowing sizes can never be allocated; they fail the
    // same way an exhausted heap does.
    if (width < 0 || height < 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > std::numeric_limits<size_t>::max() / 8) {
        ReportNoMemory();
        return 0;
    }
    const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint32_t* pixels = AllocatePixels(words);
    if (!pixels) {
        ReportNoMemory();
        return 0;
    }
    buf = pixels;
    w = width;
    h = height;
    if (fill)
        Fill(color);
    return 1;
}

size_t SImage::ByteSize() const
{
    if (!VM_CHECK(buf != NULL))
        return 0;
    return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

void SImage::Fill(uint32_t color)
{
    if (!buf)
        return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (color == 0) {
        std::memset(buf, 0, n * 4);
        return;
    }
    uint32_t* p = buf;
    for (size_t i = 0; i < n; ++i)
        p[i] = color;
}

void SImage::FillRect(const IRect& r, uint32_t color)
{
    if (!buf)
        return;
    const IRect c = r.Intersect(Bounds());
    if (c.IsEmpty())
        return;
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = Row(y);
        for (int x = c.left; x < c.right; ++x)
            row[x] = color;
    }
}

int SImage::Copy(SImage* d) const
{
    if (d == this)
        return 1;
    // A target of the same size keeps its buffer: every pixel is overwritten,
    // and a canvas-sized copy per frame would otherwise map and fault in
    // fresh pages each time.
    if (!(d->buf && d->w == w && d->h == h) && !VM_CHECK(d->Create(w, h, 0, 0)))
        return 0;
    if (buf)
        std::memcpy(d->buf, buf, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return 1;
}

int SImage::Copy(SImage& dst, IPoint pos) const
{
    if (!VM_CHECK(dst.buf != NULL))
        return 0;
    if (!buf)
        return 1;
    const IRect target = IRect{pos.x, pos.y, pos.x + w, pos.y + h}.Intersect(dst.Bounds());
    if (target.IsEmpty())
        return 1;
    const size_t rowBytes = static_cast<size_t>(target.Width()) * 4;
    for (int y = target.top; y < target.bottom; ++y)
        std::memmove(dst.Row(y) + target.left, Row(y - pos.y) + (target.left - pos.x), rowBytes);
    return 1;
}

void SImage::ExportCr(cairo_t* cr, IPoint pos, int paint) const
{
    if (!buf || w <= 0 || h <= 0)
        return;
    // cairo must see exactly our row layout; a padded stride would shear the picture.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    if (!VM_CHECK(stride == w * 4))
        return;
    // cairo only reads the pixels of a source surface.
    SurfacePtr surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf), CAIRO_FORMAT_ARGB32,
                                                           w, h, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return;
    PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, -pos.x, -pos.y);
    cairo_pattern_set_matrix(pattern.get(), &matrix);
    cairo_set_source(cr, pattern.get());
    if (paint)
        cairo_paint(cr);
    else
        cairo_fill(cr);
    // Drop the context's reference before the surface goes, so that no later
    // drawing on cr can touch our buffer.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_surface_flush(surface.get());
    cairo_surface_finish(surface.get());
}

void SImage::Write(Archive& ar) const
{
    ar.WriteInt32(1);
    if (!VM_CHECK(buf != NULL)) {
        // Keep the record readable: an empty image.
        ar.WriteInt32(0);
        ar.WriteInt32(0);
        return;
    }
    ar.WriteInt32(w);
    ar.WriteInt32(h);
    ar.WriteBytes(buf, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

int SImage::Read(Archive& ar)
{
    const int32_t version = ar.ReadInt32();
    if (version < 0 || version > 1) {
        Free();
        return 0;
    }
    const int32_t _w = ar.ReadInt32();
    const int32_t _h = ar.ReadInt32();
    // The sizes come from a file: refuse what the archive cannot hold before
    // allocating anything, so a forged header cannot demand gigabytes.
    if (_w < 0 || _h < 0 ||
        static_cast<uint64_t>(_w) * static_cast<uint64_t>(_h) > static_cast<uint64_t>(ar.Remaining() / 4)) {
        Free();
        return 0;
    }
    if (!VM_CHECK(Create(_w, _h, 0, 0)))
        return 0;
    const size_t bytes = static_cast<size_t>(_w) * static_cast<size_t>(_h) * 4;
    return ar.ReadSome(buf, bytes) == bytes ? 1 : 0;
}
