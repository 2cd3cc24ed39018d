// NdOutline: vector export (cairo, SVG), path text, JSON and the archive form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "geometry/NdOutline.h"
#include "geometry/OutlineSupport.h"
#include "svg/SvgEx.h"

using outline_detail::Library;
using outline_detail::Truncate;

namespace {

// FT_Outline_Decompose takes a non-const FT_Outline pointer, so the const is cast away here. Every
// callback set in this file only reads the points it is handed.
FT_Outline* Mutable(const NdOutline* outline) { return const_cast<FT_Outline*>(outline->Ft()); }

// ----------------------------------------------------------------- cairo ---

struct CairoPath {
    // Tracked because a conic segment arrives without its start point, and the cubic that replaces
    // it needs that start. Each callback stores its end point here.
    cairo_t* cr;
    double x = 0;  // current point, pixels
    double y = 0;
};

// FreeType gives 26.6 fixed-point values, so dividing by 64 gives pixels (96 becomes 1.5). Each
// contour opens a new cairo sub-path, so consecutive contours are never joined by a line.
int CairoMove(const FT_Vector* to, void* user)
{
    auto* path = static_cast<CairoPath*>(user);
    path->x = to->x / 64.0;
    path->y = to->y / 64.0;
    cairo_new_sub_path(path->cr);
    cairo_move_to(path->cr, path->x, path->y);
    return 0;
}

int CairoLine(const FT_Vector* to, void* user)
{
    auto* path = static_cast<CairoPath*>(user);
    path->x = to->x / 64.0;
    path->y = to->y / 64.0;
    cairo_line_to(path->cr, path->x, path->y);
    return 0;
}

// cairo has no quadratic segment: the same curve as a cubic, with controls
// two thirds of the way from each end toward the quadratic control.
int CairoConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    // Example: start (0,0), control (3,3), end (6,0). The cubic controls are (0+2/3*3, 0+2/3*3) =
    // (2,2) and (6+2/3*(3-6), 0+2/3*3) = (4,2).
    auto* path = static_cast<CairoPath*>(user);
    const double cx = control->x / 64.0;
    const double cy = control->y / 64.0;
    const double x = to->x / 64.0;
    const double y = to->y / 64.0;
    cairo_curve_to(path->cr, path->x + 2.0 / 3.0 * (cx - path->x), path->y + 2.0 / 3.0 * (cy - path->y),
                   x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), x, y);
    path->x = x;
    path->y = y;
    return 0;
}

// FreeType passes both cubic controls directly, so only the stored current point needs updating.
int CairoCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* path = static_cast<CairoPath*>(user);
    path->x = to->x / 64.0;
    path->y = to->y / 64.0;
    cairo_curve_to(path->cr, c1->x / 64.0, c1->y / 64.0, c2->x / 64.0, c2->y / 64.0, path->x, path->y);
    return 0;
}

// ------------------------------------------------------------------- SVG ---

float Px(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

// The SVG callbacks hand the writer float pixels and keep no state. For a conic, the writer gets a
// quadratic segment as it is, with no conversion to a cubic.
int SvgMove(const FT_Vector* to, void* user)
{
    static_cast<SvgWriter*>(user)->MoveTo(Px(to->x), Px(to->y));
    return 0;
}

int SvgLine(const FT_Vector* to, void* user)
{
    static_cast<SvgWriter*>(user)->LineTo(Px(to->x), Px(to->y));
    return 0;
}

int SvgConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    static_cast<SvgWriter*>(user)->QuadTo(Px(control->x), Px(control->y), Px(to->x), Px(to->y));
    return 0;
}

int SvgCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<SvgWriter*>(user)->CubicTo(Px(c1->x), Px(c1->y), Px(c2->x), Px(c2->y), Px(to->x), Px(to->y));
    return 0;
}

// ------------------------------------------------------------- path text ---

void AppendElement(std::string& out, const char* format, const FT_Vector* a, const FT_Vector* b = nullptr,
                   const FT_Vector* c = nullptr)
{
    // The format decides how many of the six values snprintf consumes. The caller passes exactly
    // as many vectors as the format has pairs of %.2f.
    char text[192];
    if (c)
        std::snprintf(text, sizeof text, format, a->x / 64.0, a->y / 64.0, b->x / 64.0, b->y / 64.0, c->x / 64.0,
                      c->y / 64.0);
    else if (b)
        std::snprintf(text, sizeof text, format, a->x / 64.0, a->y / 64.0, b->x / 64.0, b->y / 64.0);
    else
        std::snprintf(text, sizeof text, format, a->x / 64.0, a->y / 64.0);
    out += text;
}

// A comma goes in only when text is already present, so the first element of an empty string has
// none. Every later element's format starts with its own comma. The codes 0 to 3 for move, line,
// conic and cubic are the ones FromJson reads back. An example is "[0,1.00,2.00],[1,3.00,4.00]".
int TextMove(const FT_Vector* to, void* user)
{
    auto& out = *static_cast<std::string*>(user);
    if (!out.empty())
        out += ',';
    AppendElement(out, "[0,%.2f,%.2f]", to);
    return 0;
}

int TextLine(const FT_Vector* to, void* user)
{
    AppendElement(*static_cast<std::string*>(user), ",[1,%.2f,%.2f]", to);
    return 0;
}

int TextConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    AppendElement(*static_cast<std::string*>(user), ",[2,%.2f,%.2f,%.2f,%.2f]", control, to);
    return 0;
}

int TextCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    AppendElement(*static_cast<std::string*>(user), ",[3,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f]", c1, c2, to);
    return 0;
}

// ------------------------------------------------------------ validation ---

int AcceptMove(const FT_Vector*, void*) { return 0; }
// Returning 0 lets decomposition continue, so these callbacks only make FreeType walk the tags.
// Any nonzero result of that walk comes from FreeType's own checks.
int AcceptLine(const FT_Vector*, void*) { return 0; }
int AcceptConic(const FT_Vector*, const FT_Vector*, void*) { return 0; }
int AcceptCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; }

}  // namespace

// ---------------------------------------------------------------- export ---

int NdOutline::Export(cairo_t* cr, SvgWriter* svg) const
{
    if (cr) {
        // The fill rule follows the outline's own even-odd flag, so cairo fills overlapping
        // contours the way FreeType would.
        cairo_set_fill_rule(cr, (flags & FT_OUTLINE_EVEN_ODD_FILL) ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // Clears any path already on the context, so only this outline gets filled or stroked
        // afterwards.
        cairo_new_path(cr);
        // Shift and delta are 0, so points reach the callbacks unscaled, still in 26.6 units.
        const FT_Outline_Funcs of{CairoMove, CairoLine, CairoConic, CairoCubic, 0, 0};
        CairoPath path{cr};
        // A decomposition error is returned at once, and the SVG output is then not started.
        if (const long e = VM_CHECK_CODE_NAMED("FT_Outline_Decompose((FT_Outline*)this,&of,(void*)cr)",
                                               FT_Outline_Decompose(Mutable(this), &of, &path)))
            return static_cast<int>(e);
    }
    if (svg) {
        // epath is called even when decomposition fails, so every bpath written gets its matching
        // end.
        svg->bpath();
        const FT_Outline_Funcs of{SvgMove, SvgLine, SvgConic, SvgCubic, 0, 0};
        const long e = VM_CHECK_CODE_NAMED("FT_Outline_Decompose((FT_Outline*)this,&of,(void*)svg)",
                                           FT_Outline_Decompose(Mutable(this), &of, svg));
        svg->epath();
        if (e)
            return static_cast<int>(e);
    }
    return 0;
}

int NdOutline::ToText(std::string& buffer, int flag) const
{
    const FT_Outline_Funcs of{TextMove, TextLine, TextConic, TextCubic, 0, 0};
    // With flag 0 the elements go straight into buffer. If buffer is not empty, its text is
    // followed by a comma before the first move.
    if (flag == 0)
        return static_cast<int>(VM_CHECK_CODE_NAMED("FT_Outline_Decompose((FT_Outline*)this,&of,(void*)&buffer)",
                                                    FT_Outline_Decompose(Mutable(this), &of, &buffer)));
    // The elements are built in a fresh string, so the first move has no leading comma. The string
    // is then appended to buffer with a closing bracket, even when decomposition failed part way.
    std::string block;
    const long e = VM_CHECK_CODE_NAMED("FT_Outline_Decompose((FT_Outline*)this,&of,(void*)&str)",
                                       FT_Outline_Decompose(Mutable(this), &of, &block));
    buffer += block;
    buffer += "]";
    return static_cast<int>(e);
}

// ------------------------------------------------------------------ JSON ---

bool NdOutline::FromJson(const std::vector<std::vector<double>>& elements)
{
    // First pass: the counts. Anything that would not make a sound outline
    // (an unknown type, a segment before the first move, more points than the
    // 16-bit counts hold) rejects the path rather than leaving points outside
    // every contour or contour ends past the points.
    long np = 0;
    // Example: [[0,..],[1,..],[0,..],[2,..]] gives np = 1+1+1+2 = 5 and nc = 2. The conic counts
    // its control and its end point.
    long nc = 0;
    for (const std::vector<double>& element : elements) {
        if (element.empty() || !(element[0] >= 0 && element[0] < 4))
            return false;
        // A type such as 2.7 passes the range check and is truncated to 2.
        const int type = static_cast<int>(element[0]);
        if (type == 0) {
            ++nc;
            ++np;
        } else {
            if (nc == 0)
                return false;
            np += type;
        }
        if (np > kMaxCount)
            return false;
    }
    if (nc == 0)
        return false;

    // Building over an outline that already holds points is refused, so existing arrays are never
    // overwritten.
    if (!VM_CHECK_NAMED("points == NULL", points == nullptr))
        return false;
    FT_Library lib = Library();
    if (VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,np,nc,(FT_Outline*)this)",
                            FT_Outline_New(lib, static_cast<FT_UInt>(np), static_cast<FT_Int>(nc), this))) {
        // On a failed allocation the FreeType part of the outline is reset to empty, so no stale
        // pointer or count is left behind.
        static_cast<FT_Outline&>(*this) = FT_Outline{};
        return false;
    }

    // Missing coordinates read as 0, as a JSON reader gives for an absent index.
    const auto coordinate = [](const std::vector<double>& element, size_t index) -> FT_Pos {
        // Multiplying by 64 gives 26.6 units: 1.5 becomes 96.
        return index < element.size() ? Truncate(element[index] * 64.0) : 0;
    };
    int point = 0;
    int contour = 0;
    const auto add = [&](const std::vector<double>& element, size_t index, char tag) {
        points[point] = {coordinate(element, index), coordinate(element, index + 1)};
        tags[point] = tag;
        ++point;
    };
    for (size_t e = 0; e < elements.size(); ++e) {
        const std::vector<double>& element = elements[e];
        switch (static_cast<int>(element[0])) {
        case 0:
            // Each later move closes the previous contour at the last point added. With the
            // example above, contours[0] is 1 and the final end written below is 4.
            if (e > 0)
                contours[contour++] = static_cast<short>(point - 1);
            add(element, 1, FT_CURVE_TAG_ON);
            break;
        case 1:
            add(element, 1, FT_CURVE_TAG_ON);
            break;
        case 2:
            add(element, 1, FT_CURVE_TAG_CONIC);
            add(element, 3, FT_CURVE_TAG_ON);
            break;
        default:
            add(element, 1, FT_CURVE_TAG_CUBIC);
            add(element, 3, FT_CURVE_TAG_CUBIC);
            add(element, 5, FT_CURVE_TAG_ON);
            break;
        }
    }
    // The last contour is closed here, because no move follows it.
    contours[contour] = static_cast<short>(point - 1);
    return true;
}

// --------------------------------------------------------------- archive ---

void NdOutline::Write(Archive& ar) const
{
    // Version 1 is written. Read accepts any version up to 1.
    ar.WriteInt32(1);
    // An empty outline is written as two zero counts, which Read turns into Free().
    if (IsEmpty() || n_points <= 0 || n_contours <= 0) {
        ar.WriteInt16(0);
        ar.WriteInt16(0);
        return;
    }
    ar.WriteInt16(n_points);
    ar.WriteInt16(n_contours);
    // The file holds 32-bit coordinates; anything beyond is far off any canvas.
    const auto clamp32 = [](FT_Pos v) {
        // FT_Pos is a long, so a 64-bit coordinate beyond the int32 range is clamped to the
        // nearest limit rather than wrapped.
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    for (int i = 0; i < n_points; ++i) {
        ar.WriteInt32(clamp32(points[i].x));
        ar.WriteInt32(clamp32(points[i].y));
    }
    // One tag byte per point, then 16-bit contour ends. Together with the 8 coordinate bytes this
    // gives the 9 bytes per point and 2 per contour that Read requires.
    ar.WriteBytes(tags, static_cast<size_t>(n_points));
    for (int i = 0; i < n_contours; ++i)
        ar.WriteInt16(contours[i]);
}

bool NdOutline::Read(Archive& ar)
{
    const int32_t version = ar.ReadInt32();
    if (version > 1)
        return false;
    const int np = ar.ReadInt16();
    const int nc = ar.ReadInt16();
    // Zero or negative point counts mean an empty outline. It is freed and the read succeeds.
    if (np <= 0) {
        Free();
        return true;
    }

    // Everything below is checked before FreeType sees the outline: every
    // contour non-empty with ascending ends, the last ending on the last
    // point, arrays that fit in what is left of the input, and point tags
    // that FreeType can decompose (a cubic control must come in a pair).
    if (nc <= 0 || nc > np)
        return false;
    // Example: np = 10 and nc = 2 need 10*9 + 2*2 = 94 bytes before anything is allocated.
    const size_t need = static_cast<size_t>(np) * 9 + static_cast<size_t>(nc) * 2;
    if (ar.Remaining() < need)
        return false;

    // Checked in scratch arrays kept per thread: a library or a project reads
    // hundreds of outlines, and fresh arrays for each (twice, for the reversed
    // check) cost more than reading them.
    struct Scratch {
        std::vector<FT_Vector> points, reversedPoints;
        std::vector<char> tags, reversedTags;
        std::vector<short> contours, reversedContours;
    };
    thread_local Scratch scratch;
    std::vector<FT_Vector>& readPoints = scratch.points;
    std::vector<char>& readTags = scratch.tags;
    std::vector<short>& readContours = scratch.contours;
    readPoints.resize(static_cast<size_t>(np));
    readTags.resize(static_cast<size_t>(np));
    readContours.resize(static_cast<size_t>(nc));
    for (FT_Vector& p : readPoints) {
        p.x = ar.ReadInt32();
        p.y = ar.ReadInt32();
    }
    ar.ReadBytes(readTags.data(), readTags.size());
    int previous = -1;
    for (short& end : readContours) {
        end = ar.ReadInt16();
        // previous starts at -1, so the first end must be at least 0. Every end must exceed the
        // one before it, which rejects empty contours and descending ends.
        if (end <= previous)
            return false;
        previous = end;
    }
    if (previous != np - 1)
        return false;

    // This view only borrows the scratch arrays and owns nothing, so it needs no FT_Outline_Done.
    FT_Outline view{};
    view.n_points = static_cast<short>(np);
    view.n_contours = static_cast<short>(nc);
    view.points = readPoints.data();
    view.tags = readTags.data();
    view.contours = readContours.data();
    const FT_Outline_Funcs accept{AcceptMove, AcceptLine, AcceptConic, AcceptCubic, 0, 0};
    if (FT_Outline_Decompose(&view, &accept, nullptr) != 0)
        return false;
    // Every later step may reverse the outline (orientation is normalised on
    // each transform): what cannot be decomposed reversed is refused here
    // (FreeType accepts, for one, a cubic segment ending on a conic control,
    // which reversed puts a conic control before a cubic one).
    {
        std::vector<FT_Vector>& reversedPoints = scratch.reversedPoints;
        std::vector<char>& reversedTags = scratch.reversedTags;
        std::vector<short>& reversedContours = scratch.reversedContours;
        // Reverse runs on copies, so readPoints, readTags and readContours keep the original order
        // for the copy into this outline below.
        reversedPoints.assign(readPoints.begin(), readPoints.end());
        reversedTags.assign(readTags.begin(), readTags.end());
        reversedContours.assign(readContours.begin(), readContours.end());
        FT_Outline reversed = view;
        reversed.points = reversedPoints.data();
        reversed.tags = reversedTags.data();
        reversed.contours = reversedContours.data();
        Reverse(reversed);
        if (FT_Outline_Decompose(&reversed, &accept, nullptr) != 0)
            return false;
    }

    // As in FromJson, an outline that already holds points is not overwritten.
    if (!VM_CHECK_NAMED("points==NULL", points == nullptr))
        return false;
    FT_Library lib = Library();
    if (VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,n_points,n_contours,(FT_Outline*)this)",
                            FT_Outline_New(lib, static_cast<FT_UInt>(np), nc, this))) {
        static_cast<FT_Outline&>(*this) = FT_Outline{};
        return false;
    }
    // The arrays allocated by FT_Outline_New have exactly np and nc entries, matching the scratch
    // sizes copied here.
    std::memcpy(points, readPoints.data(), readPoints.size() * sizeof(FT_Vector));
    std::memcpy(tags, readTags.data(), readTags.size());
    std::memcpy(contours, readContours.data(), readContours.size() * sizeof(short));
    return true;
}
