// The glyph cache against FreeType loading the same glyphs directly, and its
// lifetime bound to the face.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "fonts/GlyphCache.h"
#include "geometry/NdOutline.h"

#include FT_OUTLINE_H

namespace {

// The first scalable font file fontconfig knows; the test machine's fonts
// stand in for fixtures.
std::string AnyScalableFont()
{
    // An empty result means no usable font; SetUp skips the test on it.
    std::string path;
    if (!FcInit())
        return path;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    // A null config lists the current fonts that match the scalable pattern, and each listed
    // pattern carries only FC_FILE.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    // The path.empty() condition stops the loop at the first accepted file.
    for (int i = 0; set && i < set->nfont && path.empty(); ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            const std::string candidate = reinterpret_cast<const char*>(file);
            // Only .ttf and .otf files qualify; any other scalable format is passed over.
            if (candidate.ends_with(".ttf") || candidate.ends_with(".otf"))
                path = candidate;
        }
    }
    // FcFontList can return null, so the set is destroyed only when present.
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return path;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FtLibrary::library must be initialised before FT_New_Face uses it.
        ASSERT_TRUE(FtLibrary::Init());
        const std::string path = AnyScalableFont();
        // A skip in SetUp leaves face null, so TearDown has nothing to close.
        if (path.empty())
            GTEST_SKIP() << "fontconfig knows no scalable font file";
        ASSERT_EQ(FT_New_Face(FtLibrary::library, path.c_str(), 0, &face), 0) << path;
    }
    void TearDown() override
    {
        if (face)
            FT_Done_Face(face);
    }

    // Owned by the fixture and closed in TearDown; a test that closes it must reset it to null.
    FT_Face face = nullptr;
};

TEST_F(GlyphCacheTest, EntriesMatchADirectLoad)
{
    // Letters with holes, a space (no contours), and an index past the face.
    const FT_UInt beyond = static_cast<FT_UInt>(face->num_glyphs) + 5;
    // Index 0 is FreeType's glyph slot for missing characters; beyond is past num_glyphs, so both
    // the direct load and the cache must fail on it.
    const std::vector<FT_UInt> indices = {FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'g'),
                                          FT_Get_Char_Index(face, '8'), FT_Get_Char_Index(face, ' '), 0, beyond};
    for (FT_UInt index : indices) {
        SCOPED_TRACE(index);
        const CachedGlyph& cached = GlyphCache::Get(face, index);
        // With unscaled, unhinted loading the reference is in font units, and the cache is
        // expected to hold the same data.
        const bool loaded = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0;
        ASSERT_EQ(cached.loaded, loaded);
        if (!loaded)
            continue;
        FT_GlyphSlot slot = face->glyph;
        EXPECT_EQ(cached.advanceX, slot->advance.x);
        ASSERT_EQ(slot->format, FT_GLYPH_FORMAT_OUTLINE);
        FT_Outline& outline = slot->outline;
        EXPECT_EQ(cached.pointCount, outline.n_points);
        EXPECT_EQ(cached.contourCount, outline.n_contours);
        // A glyph with no contours, such as the space, still loads but must not count as usable.
        if (outline.n_points <= 0 || outline.n_contours <= 0) {
            EXPECT_FALSE(cached.Usable());
            continue;
        }
        // The cache keeps outlines in the non-PostScript orientation, so the reference is reversed
        // the same way before the points are compared.
        if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT)
            NdOutline::Reverse(outline);
        ASSERT_EQ(cached.points.size(), static_cast<size_t>(outline.n_points));
        ASSERT_EQ(cached.contours.size(), static_cast<size_t>(outline.n_contours));
        for (int i = 0; i < outline.n_points; ++i) {
            EXPECT_EQ(cached.points[i].x, outline.points[i].x) << i;
            EXPECT_EQ(cached.points[i].y, outline.points[i].y) << i;
            EXPECT_EQ(cached.tags[i], outline.tags[i]) << i;
        }
        for (int i = 0; i < outline.n_contours; ++i)
            EXPECT_EQ(cached.contours[i], outline.contours[i]) << i;
    }
}

TEST_F(GlyphCacheTest, RepeatedLookupsShareOneEntryAndTheFaceOwnsThem)
{
    const FT_UInt index = FT_Get_Char_Index(face, 'e');
    const CachedGlyph* first = &GlyphCache::Get(face, index);
    (void)GlyphCache::Get(face, FT_Get_Char_Index(face, 'x'));
    // The lookup of 'x' in between must not move or replace the entry for 'e'.
    EXPECT_EQ(&GlyphCache::Get(face, index), first);
    // The cache table hangs on the face's generic slot, and FT_Done_Face runs its finalizer.
    ASSERT_NE(face->generic.data, nullptr);
    EXPECT_NE(face->generic.finalizer, nullptr);
    // Closing the face runs the finalizer (a leak checker would see a
    // forgotten table); a face opened afterwards starts without one.
    FT_Done_Face(face);
    face = nullptr;
    // A fresh face from the same file must start with an empty generic slot.
    ASSERT_EQ(FT_New_Face(FtLibrary::library, AnyScalableFont().c_str(), 0, &face), 0);
    EXPECT_EQ(face->generic.data, nullptr);
}

}  // namespace
