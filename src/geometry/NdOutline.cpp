// NdOutline: record, copy and merge, transforms, strokes, bounds and rendering.
// Vector export, path text, JSON and the archive form are in NdOutlineIo.cpp.
#include "geometry/NdOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include FT_STROKER_H

#include "base/Check.h"
#include "geometry/OutlineSupport.h"
#include "imaging/AlphaMask.h"

using outline_detail::Library;
using outline_detail::Truncate;

bool NdOutline::degenerate = false;

// ---------------------------------------------------------------- record ---

NdOutline::NdOutline() : FT_Outline{} {}

NdOutline::~NdOutline() { Free(); }

NdOutline::NdOutline(NdOutline&& other) noexcept : FT_Outline(static_cast<FT_Outline&>(other))
{
    static_cast<FT_Outline&>(other) = FT_Outline{};
}

NdOutline& NdOutline::operator=(NdOutline&& other) noexcept
{
    if (this != &other) {
        Free();
        static_cast<FT_Outline&>(*this) = static_cast<FT_Outline&>(other);
        static_cast<FT_Outline&>(other) = FT_Outline{};
    }
    return *this;
}

void NdOutline::Free()
{
    if (points) {
        FT_Library lib = Library();
        (void)VM_CHECK_CODE_NAMED("FT_Outline_Done(FtLib::library,(FT_Outline*)this)", FT_Outline_Done(lib, this));
    }
    static_cast<FT_Outline&>(*this) = FT_Outline{};
}

int NdOutline::CopyTo(NdOutline& dst) const
{
    if (&dst == this)
        return 0;
    dst.Free();
    if (IsEmpty())
        return 0;
    FT_Library lib = Library();
    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,n_points,n_contours,(FT_Outline*)dst)",
                                           FT_Outline_New(lib, n_points, n_contours, &dst)))
        return static_cast<int>(e);
    return static_cast<int>(VM_CHECK_CODE_NAMED("FT_Outline_Copy((FT_Outline*)this,(FT_Outline*)dst)",
                                                FT_Outline_Copy(this, &dst)));
}

bool NdOutline::Equals(const NdOutline& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() == other.IsEmpty();
    if (n_points != other.n_points || n_contours != other.n_contours)
        return false;
    const size_t np = static_cast<size_t>(std::max<short>(n_points, 0));
    const size_t nc = static_cast<size_t>(std::max<short>(n_contours, 0));
    return std::memcmp(points, other.points, np * sizeof(FT_Vector)) == 0 &&
           std::memcmp(tags, other.tags, np) == 0 &&
           (nc == 0 || std::memcmp(contours, other.contours, nc * sizeof(short)) == 0);
}

// ---------------------------------------------------------------- merge ---

int NdOutline::Merge(const NdOutline& other)
{
    const int p1 = n_points;
    const int c1 = n_contours;
    const int p2 = other.n_points;
    const int c2 = other.n_contours;
    // Counts are 16-bit; the caller skips the effect, so this is not reported.
    if (p1 + p2 > kMaxCount || c1 + c2 > kMaxCount)
        return -1;
    if (!VM_CHECK_NAMED("(p1>=0)&&(c1>=0)&&(p2>0)&&(c2>0)", (p1 >= 0) && (c1 >= 0) && (p2 > 0) && (c2 > 0)))
        return -1;

    FT_Library lib = Library();
    FT_Outline o3{};
    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,p1+p2,c1+c2,&o3)",
                                           FT_Outline_New(lib, p1 + p2, c1 + c2, &o3)))
        return static_cast<int>(e);
    if (points && p1 > 0 && c1 > 0) {
        std::memcpy(o3.points, points, static_cast<size_t>(p1) * sizeof(FT_Vector));
        std::memcpy(o3.tags, tags, static_cast<size_t>(p1));
        std::memcpy(o3.contours, contours, static_cast<size_t>(c1) * sizeof(short));
    }
    std::memcpy(o3.points + p1, other.points, static_cast<size_t>(p2) * sizeof(FT_Vector));
    std::memcpy(o3.tags + p1, other.tags, static_cast<size_t>(p2));
    for (int i = 0; i < c2; ++i)
        o3.contours[c1 + i] = static_cast<short>(other.contours[i] + p1);

    // `other` may be this outline: its arrays are released only now.
    Free();
    static_cast<FT_Outline&>(*this) = o3;
    return 0;
}

int NdOutline::Invert(const IRect& r0)
{
    // The merge below cannot fit: a count overflow is not a program error
    // (a large outline from a file can reach it), so the effect is skipped.
    if (n_points + 4 > kMaxCount || n_contours + 1 > kMaxCount)
        return -1;

    FT_Library lib = Library();
    NdOutline brd;
    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,4,1,(FT_Outline*)&brd)",
                                           FT_Outline_New(lib, 4, 1, &brd)))
        return static_cast<int>(e);
    const FT_Vector corners[4] = {{r0.left * 64L, r0.top * 64L},
                                  {r0.right * 64L, r0.top * 64L},
                                  {r0.right * 64L, r0.bottom * 64L},
                                  {r0.left * 64L, r0.bottom * 64L}};
    for (int i = 0; i < 4; ++i) {
        brd.points[i] = corners[i];
        brd.tags[i] = FT_CURVE_TAG_ON;
    }
    brd.contours[0] = 3;

    // In canvas coordinates the rectangle runs against normalised contours,
    // so under non-zero filling the shape becomes a hole in it.
    NormalizeOrientation();
    return static_cast<int>(VM_CHECK_CODE_NAMED("Merge(brd)", Merge(brd)));
}

// ----------------------------------------------------------- transforms ---

void NdOutline::NormalizeOrientation()
{
    if (!IsEmpty() && FT_Outline_Get_Orientation(this) == FT_ORIENTATION_POSTSCRIPT)
        Reverse(*this);
}

void NdOutline::Reverse(FT_Outline& outline)
{
    FT_Outline_Reverse(&outline);
    // FreeType turns each contour end for end, so a contour that closed with
    // two cubic controls (CFF glyphs do, as may a file) now starts with one,
    // which no decomposer accepts. Moving the old first point back to the
    // front gives the same contour, reversed, starting where it did.
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last > first && FT_CURVE_TAG(outline.tags[first]) == FT_CURVE_TAG_CUBIC) {
            std::rotate(outline.points + first, outline.points + last, outline.points + last + 1);
            std::rotate(outline.tags + first, outline.tags + last, outline.tags + last + 1);
        }
        first = last + 1;
    }
}

void NdOutline::Transform(const Matrix4& m)
{
    if (IsEmpty())
        return;
    // 16.16 entries above 2^31 would overflow FreeType's fixed-point products.
    const FT_Matrix matrix{Truncate(m[0] * 65536.0), Truncate(m[4] * 65536.0), Truncate(m[1] * 65536.0),
                           Truncate(m[5] * 65536.0)};
    FT_Outline_Transform(this, &matrix);
    FT_Outline_Translate(this, Truncate(m[12] * 64.0), Truncate(m[13] * 64.0));
    NormalizeOrientation();
}

void NdOutline::Shear(double k)
{
    for (int i = 0; i < n_points; ++i)
        points[i].x += Truncate(static_cast<double>(points[i].y) * k);
}

void NdOutline::Embolden(double d)
{
    if (IsEmpty())
        return;
    std::vector<double> nx;
    std::vector<double> ny;
    int first = 0;
    for (int c = 0; c < n_contours; first = contours[c] + 1, ++c) {
        const int last = contours[c];
        if (last < first || last >= n_points)
            continue;
        const int count = last - first + 1;
        FT_Vector* p = points + first;

        // Unit normal of the edge leaving each point, from the unmoved points.
        nx.assign(static_cast<size_t>(count), 0.0);
        ny.assign(static_cast<size_t>(count), 0.0);
        for (int k = 0; k < count; ++k) {
            const FT_Vector& next = p[k + 1 < count ? k + 1 : 0];
            const double dx = static_cast<double>(next.x - p[k].x);
            const double dy = static_cast<double>(next.y - p[k].y);
            const double length = std::hypot(dx, dy);
            if (length != 0) {
                nx[k] = dy / length;
                ny[k] = -dx / length;
            }
        }
        for (int k = 0; k < count; ++k) {
            const int prev = k > 0 ? k - 1 : count - 1;
            const double sx = nx[k] + nx[prev];
            const double sy = ny[k] + ny[prev];
            const double length = std::hypot(sx, sy);
            if (length == 0)
                continue;
            p[k].x += Truncate(-d * sx / length);
            p[k].y += Truncate(-d * sy / length);
        }
    }
}

// -------------------------------------------------------------- strokes ---

namespace {

struct StrokerHandle {
    FT_Stroker stroker = nullptr;
    StrokerHandle() = default;
    StrokerHandle(const StrokerHandle&) = delete;
    StrokerHandle& operator=(const StrokerHandle&) = delete;
    ~StrokerHandle()
    {
        if (stroker)
            FT_Stroker_Done(stroker);
    }
};

}  // namespace

int NdOutline::Stroke(double radius, const NdOutline& src) { return StrokeBorders(radius, src, false); }

int NdOutline::StrokeOutside(double radius, const NdOutline& src) { return StrokeBorders(radius, src, true); }

int NdOutline::StrokeBorders(double radius, const NdOutline& src, bool outsideOnly)
{
    // Parsed before this outline is freed, so that src may be this outline.
    FT_Library lib = Library();
    StrokerHandle handle;
    FT_Stroker& stroker = handle.stroker;
    if (const long e = VM_CHECK_CODE_NAMED("FT_Stroker_New(FtLib::library,&stroker)", FT_Stroker_New(lib, &stroker))) {
        stroker = nullptr;
        Free();
        return static_cast<int>(e);
    }
    // Round caps and joins; miter limit 4.0 in 16.16.
    FT_Stroker_Set(stroker, Truncate(radius), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0x40000);
    const FT_Error parsed = src.IsEmpty() ? FT_Err_Ok : FT_Stroker_ParseOutline(stroker, const_cast<NdOutline*>(&src), 0);
    Free();
    if (parsed != FT_Err_Ok)
        return parsed;

    FT_UInt np = 0;
    FT_UInt nc = 0;
    // For normalised outlines the left border is the outside one.
    const FT_StrokerBorder sb = FT_STROKER_BORDER_LEFT;
    if (outsideOnly) {
        if (const long e = VM_CHECK_CODE_NAMED("FT_Stroker_GetBorderCounts(stroker,sb,&np,&nc)",
                                               FT_Stroker_GetBorderCounts(stroker, sb, &np, &nc)))
            return static_cast<int>(e);
    } else {
        if (const long e = VM_CHECK_CODE_NAMED("FT_Stroker_GetCounts(stroker,&np,&nc)",
                                               FT_Stroker_GetCounts(stroker, &np, &nc)))
            return static_cast<int>(e);
    }
    // Compared unsigned, so a negative count fails too. The 32,000 limit
    // keeps strokes of large outlines inside the 16-bit counts.
    if (np > kMaxStrokeCount || nc > kMaxStrokeCount)
        return -1;
    // An empty stroke (a contour of one point, or an empty source) draws
    // nothing; outlines from files can have one, so it is not reported.
    if (np == 0 || nc == 0)
        return -1;

    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,np,nc,(FT_Outline*)this)",
                                           FT_Outline_New(lib, np, static_cast<FT_Int>(nc), this))) {
        static_cast<FT_Outline&>(*this) = FT_Outline{};
        return static_cast<int>(e);
    }
    n_points = 0;
    n_contours = 0;
    if (outsideOnly)
        FT_Stroker_ExportBorder(stroker, sb, this);
    else
        FT_Stroker_Export(stroker, this);
    return 0;
}

int NdOutline::ExtractContour(int i, NdOutline& dst) const
{
    if (i < 0 || i >= n_contours || IsEmpty())
        return -1;
    const int first = i == 0 ? 0 : contours[i - 1] + 1;
    const int last = contours[i];
    if (first < 0 || last < first || last >= n_points)
        return -1;
    const int count = last - first + 1;

    // Built aside, so that dst may be this outline.
    FT_Library lib = Library();
    NdOutline contour;
    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,last-first+1,1,(FT_Outline*)dst)",
                                           FT_Outline_New(lib, count, 1, &contour))) {
        static_cast<FT_Outline&>(contour) = FT_Outline{};
        return static_cast<int>(e);
    }
    std::memcpy(contour.points, points + first, static_cast<size_t>(count) * sizeof(FT_Vector));
    std::memcpy(contour.tags, tags + first, static_cast<size_t>(count));
    contour.contours[0] = static_cast<short>(last - first);
    dst = std::move(contour);
    return 0;
}

// --------------------------------------------------------------- bounds ---

FT_BBox NdOutline::ControlBox() const
{
    FT_BBox box{};
    if (!IsEmpty())
        FT_Outline_Get_CBox(this, &box);
    return box;
}

bool NdOutline::HasArea() const
{
    const FT_BBox box = ControlBox();
    return (box.xMax - box.xMin) / 64 > 0 && (box.yMax - box.yMin) / 64 > 0;
}

IRect NdOutline::PixelBounds(int margin) const
{
    const FT_BBox box = ControlBox();
    // Half away from zero; the divisions truncate toward zero.
    const auto round = [](FT_Pos v) -> long long { return v >= 0 ? (v + 32) / 64 : (v - 32) / 64; };
    const long long grow = static_cast<long long>(margin) + 1;
    const auto clampInt = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {clampInt(round(box.xMin) - grow), clampInt(round(box.yMin) - grow), clampInt(round(box.xMax) + grow),
            clampInt(round(box.yMax) + grow)};
}

void NdOutline::NormalizeMatrix(Matrix4& m, float* hx, float* hy) const
{
    const FT_BBox box = ControlBox();
    const double w = static_cast<double>(box.xMax - box.xMin) / 64.0;
    const double h = static_cast<double>(box.yMax - box.yMin) / 64.0;
    if (w == 0 || h == 0) {
        m = Matrix4::Identity();
        degenerate = true;
        return;
    }
    degenerate = false;
    const double longer = std::max(w, h);
    if (hx)
        *hx = static_cast<float>(w / (2 * longer));
    if (hy)
        *hy = static_cast<float>(h / (2 * longer));
    const Matrix4 centre = Matrix4::Translate(static_cast<float>(-box.xMin / 64.0 - w / 2),
                                              static_cast<float>(-box.yMin / 64.0 - h / 2));
    m = centre * Matrix4::Scale(static_cast<float>(1 / longer)) * Matrix4::RotateX(std::numbers::pi_v<float>);
}

// --------------------------------------------------------------- render ---

namespace {

bool IsRasterOverflow(FT_Error error) { return FT_ERROR_BASE(error) == FT_Err_Raster_Overflow; }

// The smooth rasteriser keeps its cells in a fixed pool of about 2 KiB on the
// stack and halves its bands on overflow down to one pixel row; a row crossed
// by more edges than the pool holds (a long line of text, a comb of bars)
// still overflows. Columns hold fewer edges per row, so such outlines are
// rasterised in column tiles, halved until each fits.
//
// A closed contour whose x range lies wholly left or right of a tile adds
// nothing to the tile's pixels (its covers sum to zero along every row, and
// the rasteriser folds everything left of the tile into one column outside
// it), so each tile takes only the contours that reach it: the result is the
// whole render's, bit for bit, and the cost stays near one pass per tile.
class ColumnRenderer {
public:
    ColumnRenderer(const FT_Outline& ol, AlphaMask& mask, IPoint origin) : ol_(ol), mask_(mask), origin_(origin)
    {
        int first = 0;
        for (int c = 0; c < ol.n_contours; ++c) {
            const int last = ol.contours[c];
            Span span{first, last, ol.points[first].x, ol.points[first].x};
            for (int i = first; i <= last; ++i) {
                span.xMin = std::min(span.xMin, ol.points[i].x);
                span.xMax = std::max(span.xMax, ol.points[i].x);
            }
            spans_.push_back(span);
            first = last + 1;
        }
    }

    // Mask columns x0 .. x1 - 1; FreeType's error code.
    FT_Error Render(int x0, int x1)
    {
        const FT_Pos left = (static_cast<FT_Pos>(origin_.x) + x0) * 64;
        const FT_Pos right = (static_cast<FT_Pos>(origin_.x) + x1) * 64;
        const FT_Pos top = static_cast<FT_Pos>(origin_.y) * 64;
        points_.clear();
        tags_.clear();
        contours_.clear();
        for (const Span& span : spans_) {
            // One pixel of slack on each side keeps edges on the tile's border.
            if (span.xMax < left - 64 || span.xMin > right + 64)
                continue;
            for (int i = span.first; i <= span.last; ++i) {
                points_.push_back({ol_.points[i].x - left, ol_.points[i].y - top});
                tags_.push_back(ol_.tags[i]);
            }
            contours_.push_back(static_cast<short>(points_.size() - 1));
        }
        if (contours_.empty())
            return 0;

        FT_Outline tile{};
        tile.n_points = static_cast<short>(points_.size());
        tile.n_contours = static_cast<short>(contours_.size());
        tile.points = points_.data();
        tile.tags = tags_.data();
        tile.contours = contours_.data();
        tile.flags = ol_.flags;

        FT_Bitmap bitmap{};
        bitmap.rows = static_cast<unsigned>(mask_.h);
        bitmap.width = static_cast<unsigned>(x1 - x0);
        bitmap.pitch = -mask_.w;
        bitmap.buffer = mask_.buf + x0;
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params{};
        params.target = &bitmap;
        params.source = &tile;
        params.flags = FT_RASTER_FLAG_AA;
        const FT_Error error = FT_Outline_Render(Library(), &tile, &params);
        if (!IsRasterOverflow(error) || x1 - x0 < 2)
            return error;
        // The bands finished before the overflow hold the right coverage; the
        // halves write the same values again.
        const int middle = x0 + (x1 - x0) / 2;
        const FT_Error leftError = Render(x0, middle);
        const FT_Error rightError = Render(middle, x1);
        return leftError ? leftError : rightError;
    }

private:
    struct Span {
        int first, last;
        FT_Pos xMin, xMax;
    };
    const FT_Outline& ol_;
    AlphaMask& mask_;
    IPoint origin_;
    std::vector<Span> spans_;
    std::vector<FT_Vector> points_;
    std::vector<char> tags_;
    std::vector<short> contours_;
};

}  // namespace

int NdOutline::Render(AlphaMask& mask, IPoint origin)
{
    if (!VM_CHECK_NAMED("IsEmpty()", !IsEmpty()))
        return -1;
    if (!mask.buf || mask.w <= 0 || mask.h <= 0)
        return 0;

    // FreeType's raster rows count upward from y = 0. With a negative pitch
    // the buffer's first row is that y = 0 band and later rows lie above it,
    // so mask row j receives the band origin.y + j <= y < origin.y + j + 1:
    // mask rows and canvas rows run the same way without flipping the outline.
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(mask.h);
    bitmap.width = static_cast<unsigned>(mask.w);
    bitmap.pitch = -mask.w;
    bitmap.buffer = mask.buf;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;

    // The smooth rasteriser sets each covered pixel to its coverage and
    // leaves the others alone; the fill rule follows the even-odd flag.
    FT_Raster_Params params{};
    params.target = &bitmap;
    params.source = this;
    params.flags = FT_RASTER_FLAG_AA;

    const FT_Pos dx = static_cast<FT_Pos>(origin.x) * 64;
    const FT_Pos dy = static_cast<FT_Pos>(origin.y) * 64;
    FT_Outline_Translate(this, -dx, -dy);
    FT_Error error = FT_Outline_Render(Library(), this, &params);
    FT_Outline_Translate(this, dx, dy);
    if (IsRasterOverflow(error))
        error = RenderInColumns(mask, origin, mask.w);
    return error;
}

int NdOutline::RenderInColumns(AlphaMask& mask, IPoint origin, int columns) const
{
    if (IsEmpty() || !mask.buf || mask.w <= 0 || mask.h <= 0 || columns < 1)
        return 0;
    ColumnRenderer renderer(*this, mask, origin);
    FT_Error error = 0;
    for (int x0 = 0; x0 < mask.w && !error; x0 += columns)
        error = renderer.Render(x0, std::min(mask.w, x0 + columns));
    return error;
}
