// The shape library builder's parts: procedural geometry (ShapeGeometry.cpp)
// and glyph outlines of icon fonts (ShapeGlyphs.cpp). Both give outline
// elements in NdOutline::FromJson's form, in pixels, y pointing down, about
// 100 pixels across and centred on the origin.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

using Elements = std::vector<std::vector<double>>;

// The outline of one geometry field (one or more parts separated by ';');
// false with `problem` set for an unknown geometry or wrong numbers.
[[nodiscard]] bool BuildGeometry(const std::string& geometry, Elements& out, std::string& problem);

// Icon fonts by key, opened once each.
class GlyphFonts {
public:
    GlyphFonts();
    ~GlyphFonts();
    GlyphFonts(const GlyphFonts&) = delete;
    GlyphFonts& operator=(const GlyphFonts&) = delete;

    // Opens the font file under `key`; false with `problem` set when the file
    // is missing (naming the Debian package) or is not a font with glyph names.
    [[nodiscard]] bool Add(const std::string& key, const std::string& package, const std::string& path,
                           std::string& problem);
    // The outline of the glyph called `glyphName` in the font `key`, scaled so
    // that its longer side is 100 pixels; false with `problem` set when the
    // font or the glyph is missing or the glyph has no outline.
    [[nodiscard]] bool Outline(const std::string& key, const std::string& glyphName, Elements& out,
                               std::string& problem);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
