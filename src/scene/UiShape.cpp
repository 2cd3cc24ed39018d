// UiShape: interface marks built point by point on the canvas.
#include "scene/UiShape.h"

#include <cmath>

#include "base/Check.h"
#include "geometry/FtLibrary.h"

namespace {

// Converts a canvas pixel coordinate to FreeType 26.6 fixed point, rounding to the nearest unit:
// 1.5 px becomes lround(96.0) = 96.
long To26_6(float v) { return std::lround(static_cast<double>(v) * 64); }

}  // namespace

void UiShape::MoveTo(float x, float y)
{
    const PathPoint p{To26_6(x), To26_6(y), FT_CURVE_TAG_ON};
    // When points are already pending, the last one is overwritten rather than a new one appended,
    // so repeated moves leave a single start point.
    if (!pending.empty())
        pending.back() = p;
    else
        pending.push_back(p);
}

void UiShape::LineTo(float x, float y) { pending.push_back({To26_6(x), To26_6(y), FT_CURVE_TAG_ON}); }

void UiShape::QuadTo(float cx, float cy, float x, float y)
{
    // The conic tag marks the quadratic control point, and the on-curve point that follows ends
    // the segment.
    pending.push_back({To26_6(cx), To26_6(cy), FT_CURVE_TAG_CONIC});
    pending.push_back({To26_6(x), To26_6(y), FT_CURVE_TAG_ON});
}

void UiShape::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    // Two cubic-tagged control points must come in a row before the on-curve end point.
    pending.push_back({To26_6(c1x), To26_6(c1y), FT_CURVE_TAG_CUBIC});
    pending.push_back({To26_6(c2x), To26_6(c2y), FT_CURVE_TAG_CUBIC});
    pending.push_back({To26_6(x), To26_6(y), FT_CURVE_TAG_ON});
}

void UiShape::Close(bool finish)
{
    // Counts of the outline built so far; an empty outline contributes no points and no contours.
    const int p1 = wol.IsEmpty() ? 0 : wol.n_points;
    const int c1 = wol.IsEmpty() ? 0 : wol.n_contours;
    const int p2 = static_cast<int>(pending.size());
    // The merged outline must stay within kMaxCount points and contours. Otherwise, or when
    // nothing is pending, the outline is left as it was and the pending points are still cleared
    // below.
    if (p2 > 0 && p1 + p2 <= NdOutline::kMaxCount && c1 + 1 <= NdOutline::kMaxCount) {
        FtLibrary::Init();
        // A fresh outline sized for the old points plus the pending ones. The old points, tags and
        // contour ends are copied first, and the pending points follow from index p1.
        NdOutline o3;
        if (!VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,p1+p2,c1+1,&o3)",
                                 FT_Outline_New(FtLibrary::library, p1 + p2, c1 + 1, o3.Ft())))
        {
            for (int i = 0; i < p1; ++i) {
                o3.points[i] = wol.points[i];
                o3.tags[i] = wol.tags[i];
            }
            for (int i = 0; i < c1; ++i)
                o3.contours[i] = wol.contours[i];
            for (int i = 0; i < p2; ++i) {
                o3.points[p1 + i] = {pending[i].x, pending[i].y};
                o3.tags[p1 + i] = pending[i].tag;
            }
            // The new contour ends at the last appended point: with 3 old points and 4 pending,
            // its end index is 3 + 4 - 1 = 6.
            o3.contours[c1] = static_cast<short>(p1 + p2 - 1);
            wol = std::move(o3);
        }
    }
    pending.clear();
    // With finish, an outline that has area is copied into ol, transform becomes the inverse of
    // ol's normalising matrix and empty is cleared. Without area, only the invalidation below
    // happens.
    if (finish && !wol.IsEmpty() && wol.HasArea()) {
        (void)wol.CopyTo(ol);
        Matrix4 N;
        ol.NormalizeMatrix(N);
        transform = N.Inverse();
        empty = 0;
    }
    Invalidate();
}

void UiShape::ThickSegment(float ax, float ay, float bx, float by, float t)
{
    const float dx = bx - ax, dy = by - ay;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero-length or NaN segment has no direction, so no points are added.
    if (!(len > 0))
        return;
    // Half-thickness normal. For a segment from (0,0) to (10,0) with t = 4, n is (0,2), which
    // gives the corners (0,-2), (10,-2), (10,2) and (0,2).
    const float nx = -dy / len * t / 2, ny = dx / len * t / 2;
    // The four corners stay pending until Close turns them into a contour.
    MoveTo(ax - nx, ay - ny);
    LineTo(bx - nx, by - ny);
    LineTo(bx + nx, by + ny);
    LineTo(ax + nx, ay + ny);
}

int UiShape::Render(SImage& img, IPoint zpos)
{
    // Update with three default-constructed matrices. Its code is ignored and Render's code is
    // returned.
    const Matrix4 m0;
    (void)VM_CHECK_CODE_NAMED("NdShape::Update(m0,m0,m0)", NdShape::Update(m0, m0, m0));
    return static_cast<int>(VM_CHECK_CODE_NAMED("NdShape::Render(img,zpos)", NdShape::Render(img, zpos)));
}
