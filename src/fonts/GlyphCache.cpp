/*
 * Keeps one hash map of loaded glyphs per face: GlyphsOf creates it on the face's generic slot,
 * and FreeFaceGlyphs deletes it when FreeType closes the face. Get looks the index up and, on a
 * miss, stores whatever Load returns, so a failed load is cached too and not retried. Returned
 * references stay valid across later inserts, because unordered_map rehashing does not move its
 * elements.
 */
#include "fonts/GlyphCache.h"

#include <unordered_map>

#include FT_OUTLINE_H

#include "geometry/NdOutline.h"

namespace {

using FaceGlyphs = std::unordered_map<FT_UInt, CachedGlyph>;

void FreeFaceGlyphs(void* object)
{
    auto* face = static_cast<FT_Face>(object);
    delete static_cast<FaceGlyphs*>(face->generic.data);
    face->generic.data = nullptr;
}

FaceGlyphs& GlyphsOf(FT_Face face)
{
    if (!face->generic.data) {
        face->generic.data = new FaceGlyphs;
        face->generic.finalizer = FreeFaceGlyphs;
    }
    return *static_cast<FaceGlyphs*>(face->generic.data);
}

CachedGlyph Load(FT_Face face, FT_UInt index)
{
    CachedGlyph glyph;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return glyph;
    glyph.loaded = true;
    FT_GlyphSlot slot = face->glyph;
    glyph.advanceX = slot->advance.x;
    // A bitmap glyph keeps its advance, but outline stays false and the arrays stay empty.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return glyph;
    FT_Outline& outline = slot->outline;
    glyph.outline = true;
    glyph.pointCount = outline.n_points;
    glyph.contourCount = outline.n_contours;
    // An empty outline records its counts but leaves the arrays empty, so Usable returns false.
    if (outline.n_points <= 0 || outline.n_contours <= 0)
        return glyph;
    // The slot is rewritten by the next load, so it is reversed in place.
    if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT)
        NdOutline::Reverse(outline);
    glyph.points.assign(outline.points, outline.points + outline.n_points);
    glyph.tags.assign(outline.tags, outline.tags + outline.n_points);
    glyph.contours.assign(outline.contours, outline.contours + outline.n_contours);
    return glyph;
}

}  // namespace

const CachedGlyph& GlyphCache::Get(FT_Face face, FT_UInt index)
{
    FaceGlyphs& glyphs = GlyphsOf(face);
    auto it = glyphs.find(index);
    if (it == glyphs.end())
        it = glyphs.emplace(index, Load(face, index)).first;
    return it->second;
}
