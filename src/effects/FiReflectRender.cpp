// The reflection's part of the effect stack: its rectangle below the object,
// the rows it needs rendered, the mirrored and faded copy of the finished
// layer, and the same copy for vector output.
#include "effects/FiReflect.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "base/Check.h"

namespace {

int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL)); }

float Unit(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }

// Mirrors `src` (canvas pixel (0, 0) of it at srcPos) into a new image of the
// part of `target` whose object rows it holds: reflection row y shows row
// mirror - 1 - y, faded from `strength` at fadeTop to 0 at fadeTop + fadeHeight.
// `out` stays empty when no row is available; false when memory ran out.
bool MirrorRows(const SImage& src, IPoint srcPos, const IRect& target, int mirror, int fadeTop, int fadeHeight,
                float strength, SImage& out, IRect& outRect)
{
    out.Free();
    const IRect available{srcPos.x, ClampToInt(static_cast<long long>(mirror) - srcPos.y - src.h),
                          ClampToInt(static_cast<long long>(srcPos.x) + src.w),
                          ClampToInt(static_cast<long long>(mirror) - srcPos.y)};
    outRect = target.Intersect(available);
    if (outRect.IsEmpty() || !src.buf) {
        outRect = {};
        return true;
    }
    if (!out.Create(outRect.Width(), outRect.Height(), 0))
        return false;

    // First source row (read bottom-up from there), in src's rows.
    int ys = mirror - 1 - outRect.top - srcPos.y;
    const SImage* from = &src;
    SImage columns;
    if (outRect.Width() != src.w) {
        // ReflectRows copies whole rows: cut the needed columns out first.
        if (!columns.Create(outRect.Width(), outRect.Height(), 0, 0))
            return false;
        const int x0 = outRect.left - srcPos.x;
        const int firstRow = ys - (outRect.Height() - 1);
        for (int y = 0; y < outRect.Height(); ++y)
            std::copy_n(src.Row(firstRow + y) + x0, outRect.Width(), columns.Row(y));
        ys = outRect.Height() - 1;
        from = &columns;
    }
    const int y0 = fadeTop - outRect.top;
    (void)from->ReflectRows(out, ys, y0, y0 + fadeHeight, strength);
    return true;
}

}  // namespace

void FiReflect::Update(IRect& bounds)
{
    // Kept while the reflection is off: the group's reflection export turns it
    // off to render the object alone, then back on to export it.
    r2 = {};
    mirror = 0;
    if (bounds.IsEmpty())
        return;
    const long long h = static_cast<long long>(bounds.bottom) - bounds.top;
    // The controls offer a gap of a quarter height either way and at most the
    // whole height; a file may hold any float. Past one height the rows only
    // mirror empty space, so both are held there before the conversion.
    const long long gap = static_cast<long long>(static_cast<double>(h) * std::clamp(pos, -1.0f, 1.0f));
    const long long height =
        std::max(1LL, static_cast<long long>(static_cast<double>(h) * std::clamp(size, 0.0f, 1.0f)));
    const long long top = bounds.bottom + gap;
    r2 = {bounds.left, ClampToInt(top), bounds.right, ClampToInt(top + height)};
    mirror = ClampToInt(2LL * bounds.bottom + gap);
    if (enable)
        bounds = bounds.Union(r2);
}

void FiReflect::Clip(IRect& visible) const
{
    r2c_ = {};
    if (!enable)
        return;
    const IRect shown = r2.Intersect(visible);
    if (shown.IsEmpty())
        return;
    // Up by the gap and mirrored about the object's bottom edge.
    r2c_ = {shown.left, ClampToInt(static_cast<long long>(mirror) - shown.bottom), shown.right,
            ClampToInt(static_cast<long long>(mirror) - shown.top)};
    visible = visible.Union(r2c_);
}

void FiReflect::Render(const SImage& layer, IPoint origin, float op)
{
    rimg.v.Free();
    r2c = {};
    if (!enable || r2.IsEmpty() || !layer.buf)
        return;
    (void)MirrorRows(layer, {-origin.x, -origin.y}, r2, mirror, r2.top, r2.Height(), Unit(opacity * op), rimg.v,
                     r2c);
}

void FiReflect::Overlay(SImage& dest, IPoint zpos, int blend) const
{
    if (!enable || !rimg.v.buf)
        return;
    // Overlay reports its own failures.
    (void)dest.Overlay(rimg.v, {r2c.left + zpos.x, r2c.top + zpos.y}, blend);
}

IRect FiReflect::Rect() const { return enable ? r2 : IRect{}; }
