// vmdata shapes: the shape library file (data/out7.dat); `vmdata sheets`
// draws its contact sheets.
//
// List fields: kind | name | source | licence, one record a line:
//   font     | <key>  | <Debian package> | <font file>
//   category | <name> | -                | -
//   shape    | <name> | <geometry>       | <licence>   (ShapeGeometry.cpp)
//   glyph    | <name> | <font key> <glyph name> | <licence>
// Every item becomes a shape about 100 pixels across, centred on the origin.
// The payload is the library group's record, so the program reads it with its
// own group reader.
#include <cstdio>
#include <set>
#include <sstream>

#include "Commands.h"
#include "ShapeBuild.h"
#include "library/ShapeLib.h"
#include "scene/NdShape.h"

#include FT_BBOX_H

namespace {

// An item from its outline elements: the outline as built, and a transform
// that places the normalised outline back where the elements put it.
std::unique_ptr<NdShape> MakeItem(const std::string& name, const Elements& elements)
{
    auto s = std::make_unique<NdShape>();
    if (!s->ol.FromJson(elements) || !s->ol.HasArea())
        return nullptr;
    // Items drop centred where the user clicks, so the drawn bounds (not the
    // control points, nor where a geometry or a font put them) go around the
    // origin: a banner's tails or a bubble's tail no longer pull it aside.
    FT_BBox box;
    if (FT_Outline_Get_BBox(s->ol.Ft(), &box) != 0)
        return nullptr;
    FT_Outline_Translate(s->ol.Ft(), -((box.xMin + box.xMax) / 2), -((box.yMin + box.yMax) / 2));
    Matrix4 N;
    s->ol.NormalizeMatrix(N);
    s->transform = N.Inverse();
    s->name = name;
    return s;
}

}  // namespace

int RunShapes(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Fail("usage: vmdata shapes <list file> <out>");
    std::vector<ListRow> rows;
    if (!ReadList(args[0], 4, rows))
        return 1;

    GlyphFonts fonts;
    ShapeLib lib;
    NdGroup* category = nullptr;
    std::set<std::string> categoryNames, itemNames;
    size_t items = 0, glyphs = 0;
    for (const ListRow& row : rows) {
        const std::string& kind = row.fields[0];
        const std::string& name = row.fields[1];
        std::string problem;
        if (kind == "font") {
            if (!fonts.Add(name, row.fields[2], row.fields[3], problem))
                return Fail(row.where + ": " + problem);
            continue;
        }
        if (kind == "category") {
            if (!categoryNames.insert(name).second)
                return Fail(row.where + ": category \"" + name + "\" is listed twice");
            auto g = std::make_unique<NdGroup>();
            g->name = name;
            category = static_cast<NdGroup*>(lib.Add(std::move(g)));
            itemNames.clear();
            continue;
        }
        if (kind != "shape" && kind != "glyph")
            return Fail(row.where + ": the first field must be \"font\", \"category\", \"shape\" or \"glyph\"");
        if (!category)
            return Fail(row.where + ": an item before the first category");
        if (row.fields[3].empty() || row.fields[3] == "-")
            return Fail(row.where + ": \"" + name + "\" names no licence");
        if (!itemNames.insert(name).second)
            return Fail(row.where + ": \"" + name + "\" is listed twice in its category");
        Elements elements;
        if (kind == "shape") {
            if (!BuildGeometry(row.fields[2], elements, problem))
                return Fail(row.where + ": " + problem);
        } else {
            std::istringstream source(row.fields[2]);
            std::string fontKey, glyphName, extra;
            if (!(source >> fontKey >> glyphName) || (source >> extra))
                return Fail(row.where + ": a glyph's source is \"<font key> <glyph name>\"");
            if (!fonts.Outline(fontKey, glyphName, elements, problem))
                return Fail(row.where + ": " + problem);
            ++glyphs;
        }
        std::unique_ptr<NdShape> s = MakeItem(name, elements);
        if (!s)
            return Fail(row.where + ": the outline of \"" + name + "\" cannot be built");
        category->Add(std::move(s));
        ++items;
    }
    if (lib.objs.empty())
        return Fail(args[0] + ": lists no category");

    const std::vector<uint8_t> packed = lib.Pack();
    ShapeLib check;
    if (packed.empty() || !check.ReadFromMemory(packed.data(), packed.size()) ||
        check.CountCats() != lib.CountCats())
        return Fail("packing the shape library failed");
    if (!WriteOutput(args[1], packed))
        return 1;
    std::printf("vmdata: %d categories, %zu shapes (%zu from icon fonts), %zu bytes packed into %s\n",
                lib.CountCats(), items, glyphs, packed.size(), args[1].c_str());
    return 0;
}
