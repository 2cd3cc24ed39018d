#include "geometry/CuShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/Check.h"
#include "geometry/OutlineSupport.h"

using outline_detail::Library;
using outline_detail::Truncate;

namespace {

// No hit: a parameter larger than any real crossing inside the square.
constexpr double kNoHit = 10000;
// Single-precision epsilon: a direction component this small is parallel.
constexpr double kParallel = 1.1920929e-7;

// The ray parameter at which Q + t v reaches coordinate `target` along one
// axis (q, dir are that axis's components); kNoHit when it never does.
double Hit(double target, double q, double dir)
{
    if (!(std::fabs(dir) > kParallel))
        return kNoHit;
    const double t = (target - q) / dir;
    return t < 0 ? kNoHit : t;
}

Point3 P(double x, double y) { return {static_cast<float>(x), static_cast<float>(y), 0}; }

}  // namespace

void CuShape::Reset()
{
    outline.Free();
    newpnts.clear();
    last = {};
}

void CuShape::MoveTo(Point3 p)
{
    if (!VM_CHECK_NAMED("newpnts.size()==0", newpnts.empty()))
        newpnts.clear();
    LineTo(p);
}

void CuShape::LineTo(Point3 p)
{
    newpnts.push_back({Truncate(p.x * 64.0), Truncate(p.y * 64.0), FT_CURVE_TAG_ON});
    last = p;
}

void CuShape::QuadTo(Point3 c, Point3 p)
{
    newpnts.push_back({Truncate(c.x * 64.0), Truncate(c.y * 64.0), FT_CURVE_TAG_CONIC});
    LineTo(p);
}

int CuShape::ClosePath()
{
    if (newpnts.empty())
        return 0;
    const int p1 = outline.IsEmpty() ? 0 : outline.n_points;
    const int c1 = outline.IsEmpty() ? 0 : outline.n_contours;
    const int p2 = static_cast<int>(std::min<size_t>(newpnts.size(), NdOutline::kMaxCount + 1));
    if (p1 + p2 > NdOutline::kMaxCount || c1 + 1 > NdOutline::kMaxCount) {
        newpnts.clear();
        return -1;
    }

    FT_Library lib = Library();
    NdOutline o3;
    if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,p1+p2,c1+1,&o3)",
                                           FT_Outline_New(lib, p1 + p2, c1 + 1, o3.Ft()))) {
        newpnts.clear();
        return static_cast<int>(e);
    }
    if (p1 > 0) {
        std::memcpy(o3.points, outline.points, static_cast<size_t>(p1) * sizeof(FT_Vector));
        std::memcpy(o3.tags, outline.tags, static_cast<size_t>(p1));
        std::memcpy(o3.contours, outline.contours, static_cast<size_t>(c1) * sizeof(short));
    }
    for (int i = 0; i < p2; ++i) {
        o3.points[p1 + i] = {newpnts[i].x, newpnts[i].y};
        o3.tags[p1 + i] = static_cast<char>(newpnts[i].tag);
    }
    o3.contours[c1] = static_cast<short>(p1 + p2 - 1);
    // The old arrays go through FreeType as they came ("FT_Outline_Done(...)").
    outline = std::move(o3);
    newpnts.clear();
    return 0;
}

int CuShape::CutRegion(Point3 P0, Point3 P1, Point3 P2, Point3 P3)
{
    constexpr double S = kCutSquare;
    Reset();

    // Leave the square along the end tangent e = P3 - P2.
    const double ex = static_cast<double>(P3.x) - P2.x;
    const double ey = static_cast<double>(P3.y) - P2.y;
    const double d = Hit(S, P3.y, ey);   // bottom edge
    const double e = Hit(-S, P3.y, ey);  // top edge
    const double f = Hit(S, P3.x, ex);   // right edge
    if (d < e && d < f) {
        MoveTo(P(S, -S));
        LineTo(P(S, S));
        LineTo(P(P3.x + ex * d, S));
    } else if (e < d && e < f) {
        MoveTo(P(P3.x + ex * e, -S));
    } else {
        MoveTo(P(S, -S));
        LineTo(P(S, P3.y + ey * f));
    }

    LineTo(P3);
    QuadTo(P2, P((static_cast<double>(P1.x) + P2.x) / 2, (static_cast<double>(P1.y) + P2.y) / 2));
    QuadTo(P1, P0);

    // And back to the square along the start tangent P0 - P1.
    const double fx = static_cast<double>(P0.x) - P1.x;
    const double fy = static_cast<double>(P0.y) - P1.y;
    const double l = Hit(S, P0.y, fy);
    const double m = Hit(-S, P0.y, fy);
    const double o = Hit(-S, P0.x, fx);
    if (l < m && l < o) {
        LineTo(P(P0.x + fx * l, S));
        LineTo(P(-S, S));
        LineTo(P(-S, -S));
    } else if (m < l && m < o) {
        LineTo(P(P0.x + fx * m, -S));
    } else {
        LineTo(P(-S, P0.y + fy * o));
        LineTo(P(-S, -S));
    }
    // The outline's implicit closing edge runs along the top, y = -1500.
    return ClosePath();
}

int CuShape::RoundedSquare(float a, float b)
{
    if (!VM_CHECK_NAMED("a>b", a > b))
        return -1;
    Reset();
    MoveTo(P(b, a));
    QuadTo(P(a, a), P(a, b));
    LineTo(P(a, -b));
    QuadTo(P(a, -a), P(b, -a));
    LineTo(P(-b, -a));
    QuadTo(P(-a, -a), P(-a, -b));
    LineTo(P(-a, b));
    QuadTo(P(-a, a), P(-b, a));
    return ClosePath();
}
