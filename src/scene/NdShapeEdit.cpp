// NdShape: combining two shapes into one and splitting one into its contours.
#include "base/Check.h"
#include "scene/NdShape.h"

namespace {

// The shape's outline in document coordinates: normalised, then placed.
bool DocumentOutline(const NdShape& s, NdOutline& out)
{
    if (s.ol.IsEmpty() || s.ol.CopyTo(out) != 0)
        return false;
    Matrix4 N;
    s.ol.NormalizeMatrix(N);
    out.Transform(N * s.transform);
    return !out.IsEmpty();
}

}  // namespace

int NdShape::Combine(const NdShape& other)
{
    NdOutline mine, theirs;
    if (!DocumentOutline(*this, mine) || !DocumentOutline(other, theirs))
        return -1;
    if (mine.Merge(theirs) != 0)
        return -1;
    Matrix4 N;
    mine.NormalizeMatrix(N);
    ol = std::move(mine);
    transform = N.Inverse();
    empty = 0;
    Invalidate();
    return 0;
}

int NdShape::SplitContours(std::vector<std::unique_ptr<NdObj>>& list, size_t position) const
{
    NdOutline whole;
    if (ol.IsEmpty() || ol.CopyTo(whole) != 0)
        return 0;
    whole.NormalizeOrientation();
    Matrix4 N;
    whole.NormalizeMatrix(N);
    position = std::min(position, list.size());
    int made = 0;
    for (int i = 0; i < whole.n_contours; ++i) {
        auto part = std::make_unique<NdShape>();
        CopyTo(*part);
        part->type = ND_SHAPE;
        if (whole.ExtractContour(i, part->ol) != 0)
            continue;
        Matrix4 Ni;
        part->ol.NormalizeMatrix(Ni);
        if (NdOutline::degenerate)
            continue;
        part->transform = Ni.Inverse() * N * transform;
        // A contour running the other way is a hole of the original.
        if (FT_Outline_Get_Orientation(part->ol.Ft()) == FT_ORIENTATION_POSTSCRIPT)
            part->grad.opacity = 0;
        part->empty = 0;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position + made), std::move(part));
        ++made;
    }
    return made;
}
