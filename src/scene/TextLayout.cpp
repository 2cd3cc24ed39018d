#include "scene/TextLayout.h"

#include <cstring>
#include <vector>

#include "base/Check.h"
#include "base/TextCodec.h"
#include "fonts/GlyphCache.h"
#include "geometry/OutlineSupport.h"

namespace {

// Larger glyphs end the line: the outline's counts are 16-bit.
constexpr int kMaxGlyphCount = 32000;

// The glyphs are gathered into plain arrays and become one outline at the
// end: merging glyph by glyph would copy the growing line once per glyph.
struct LineBuilder {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;

    // False when the line would pass the outline's counts (nothing added).
    bool Add(const CachedGlyph& glyph, long dx)
    {
        const size_t p1 = points.size();
        const size_t c1 = contours.size();
        const size_t p2 = glyph.points.size();
        const size_t c2 = glyph.contours.size();
        if (p1 + p2 > NdOutline::kMaxCount || c1 + c2 > NdOutline::kMaxCount)
            return false;
        for (const FT_Vector& p : glyph.points)
            points.push_back({p.x + dx, p.y});
        tags.insert(tags.end(), glyph.tags.begin(), glyph.tags.end());
        for (short c : glyph.contours)
            contours.push_back(static_cast<short>(c + static_cast<short>(p1)));
        return true;
    }

    [[nodiscard]] bool Finish(NdOutline& out) const
    {
        out.Free();
        if (points.empty() || contours.empty())
            return true;
        const auto np = static_cast<FT_UInt>(points.size());
        const auto nc = static_cast<FT_Int>(contours.size());
        if (VM_CHECK_CODE_NAMED("FT_Outline_New(FtLib::library,np,nc,&ol)",
                                FT_Outline_New(outline_detail::Library(), np, nc, &out)) != 0)
            return false;
        std::memcpy(out.points, points.data(), points.size() * sizeof(FT_Vector));
        std::memcpy(out.tags, tags.data(), tags.size());
        std::memcpy(out.contours, contours.data(), contours.size() * sizeof(short));
        return true;
    }
};

}  // namespace

std::u32string TextCodePoints(std::string_view text, int charset)
{
    if (charset == -1)
        return Utf8ToCodePoints(text);
    return Utf8ToCodePoints(CodePageToUtf8(text, charset));
}

bool LayoutTextLine(FT_Face face, const std::u32string& codes, float spacing, int caret, TextLine& line)
{
    line.outline.Free();
    line.pen = 0;
    line.caretX = 0;
    line.characters = static_cast<int>(codes.size());
    line.complete = true;
    line.faceYMin = face->bbox.yMin;
    line.faceYMax = face->bbox.yMax;
    line.hf = line.faceYMax - line.faceYMin;
    // A damaged face may carry no box; without a height nothing can be placed.
    if (line.hf <= 0)
        return false;
    line.spacingAdvance = outline_detail::Truncate(static_cast<double>(line.hf) * spacing);
    // The caret stands in the middle of the spacing before its character.
    const long caretBack = outline_detail::Truncate(static_cast<double>(line.hf) * spacing * 0.5);

    FT_Set_Transform(face, nullptr, nullptr);
    const bool kerning = FT_HAS_KERNING(face);
    LineBuilder builder;
    FT_UInt previous = 0;
    long pen = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, codes[i]);
        const CachedGlyph& loaded = GlyphCache::Get(face, glyph);
        // A glyph that cannot be loaded is left out: no advance, no kerning.
        if (!loaded.loaded)
            continue;
        if (kerning && i >= 1) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
                pen += delta.x;
        }
        if (static_cast<int>(i) == caret && i != 0)
            line.caretX = pen - caretBack;

        if (loaded.outline && (loaded.pointCount > kMaxGlyphCount || loaded.contourCount > kMaxGlyphCount)) {
            line.complete = false;
            break;
        }
        if (loaded.Usable() && !builder.Add(loaded, pen)) {
            line.complete = false;
            break;
        }
        pen += line.spacingAdvance + loaded.advanceX;
        previous = glyph;
    }
    if (caret == static_cast<int>(codes.size()))
        line.caretX = pen - caretBack;
    line.pen = pen;
    return builder.Finish(line.outline);
}
