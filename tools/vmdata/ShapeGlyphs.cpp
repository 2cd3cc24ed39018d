// Glyph outlines of icon fonts for the shape library. Glyphs are looked up by
// the font's own glyph names (its PostScript names), so the list in
// data-src/shapes stays readable and a renamed or dropped glyph in a newer
// package fails the build instead of shipping the wrong picture.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "ShapeBuild.h"

namespace {

constexpr double kSize = 100;  // the longer side of an item in pixels

struct FaceHandle {
    FT_Face face = nullptr;
    FaceHandle() = default;
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    ~FaceHandle()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// Collects the outline as elements in font units, y up. The closing line
// back to a contour's start is dropped: contours close by themselves, and a
// repeated point would only give the stroker a zero-length segment.
struct Collector {
    Elements e;
    FT_Vector start{};

    void EndContour()
    {
        if (!e.empty() && e.back()[0] == 1 && e.back()[1] == static_cast<double>(start.x) &&
            e.back()[2] == static_cast<double>(start.y))
            e.pop_back();
    }
    static Collector& Of(void* user) { return *static_cast<Collector*>(user); }
    static int Move(const FT_Vector* to, void* user)
    {
        Collector& c = Of(user);
        c.EndContour();
        c.start = *to;
        c.e.push_back({0, static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    }
    static int Line(const FT_Vector* to, void* user)
    {
        Of(user).e.push_back({1, static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    }
    static int Conic(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        Of(user).e.push_back({2, static_cast<double>(control->x), static_cast<double>(control->y),
                              static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        Of(user).e.push_back({3, static_cast<double>(c1->x), static_cast<double>(c1->y), static_cast<double>(c2->x),
                              static_cast<double>(c2->y), static_cast<double>(to->x), static_cast<double>(to->y)});
        return 0;
    }
};

}  // namespace

struct GlyphFonts::Impl {
    FT_Library library = nullptr;
    std::map<std::string, std::unique_ptr<FaceHandle>> faces;
};

GlyphFonts::GlyphFonts() : impl(std::make_unique<Impl>())
{
    if (FT_Init_FreeType(&impl->library) != 0)
        impl->library = nullptr;
}

GlyphFonts::~GlyphFonts()
{
    impl->faces.clear();
    if (impl->library)
        FT_Done_FreeType(impl->library);
}

bool GlyphFonts::Add(const std::string& key, const std::string& package, const std::string& path,
                     std::string& problem)
{
    if (!impl->library) {
        problem = "cannot start FreeType";
        return false;
    }
    if (impl->faces.count(key)) {
        problem = "font \"" + key + "\" is listed twice";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        problem = "font file " + path + " is missing; install the Debian package " + package +
                  " (scripts/bootstrap.sh installs it)";
        return false;
    }
    auto handle = std::make_unique<FaceHandle>();
    if (FT_New_Face(impl->library, path.c_str(), 0, &handle->face) != 0 || !FT_IS_SCALABLE(handle->face) ||
        !FT_HAS_GLYPH_NAMES(handle->face)) {
        problem = path + " is not a scalable font with glyph names (package " + package + ")";
        return false;
    }
    impl->faces[key] = std::move(handle);
    return true;
}

bool GlyphFonts::Outline(const std::string& key, const std::string& glyphName, Elements& out, std::string& problem)
{
    const auto found = impl->faces.find(key);
    if (found == impl->faces.end()) {
        problem = "font \"" + key + "\" is not declared by a font line";
        return false;
    }
    FT_Face face = found->second->face;
    // FT_Get_Name_Index gives 0 (.notdef) for an unknown name.
    const FT_UInt index = FT_Get_Name_Index(face, glyphName.c_str());
    if (index == 0) {
        problem = "glyph \"" + glyphName + "\" is missing from font \"" + key + "\" (" + face->family_name + ")";
        return false;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
        face->glyph->outline.n_contours <= 0) {
        problem = "glyph \"" + glyphName + "\" of font \"" + key + "\" has no outline";
        return false;
    }
    FT_Outline& outline = face->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const double width = static_cast<double>(box.xMax - box.xMin), height = static_cast<double>(box.yMax - box.yMin);
    if (width <= 0 || height <= 0) {
        problem = "glyph \"" + glyphName + "\" of font \"" + key + "\" is empty";
        return false;
    }
    Collector collector;
    const FT_Outline_Funcs funcs{Collector::Move, Collector::Line, Collector::Conic, Collector::Cubic, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &collector) != 0) {
        problem = "glyph \"" + glyphName + "\" of font \"" + key + "\" cannot be read";
        return false;
    }
    collector.EndContour();
    // Font units, y up -> pixels, y down, centred on the control box.
    const double scale = kSize / std::max(width, height);
    const double cx = (static_cast<double>(box.xMin) + static_cast<double>(box.xMax)) / 2;
    const double cy = (static_cast<double>(box.yMin) + static_cast<double>(box.yMax)) / 2;
    for (std::vector<double>& element : collector.e)
        for (size_t k = 1; k + 1 < element.size(); k += 2) {
            element[k] = (element[k] - cx) * scale;
            element[k + 1] = (cy - element[k + 1]) * scale;
        }
    out = std::move(collector.e);
    return true;
}
