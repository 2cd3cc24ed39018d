// vmdata fonts: the font library file.
//
// List fields: display name | Debian package | font file | licence. The
// payload is the program's font library archive: int32 count, then per font
// the stored name (the file's base name), int32 length and the whole file.
// The display name must be what FreeType reports (family + " " + style),
// because the program looks faces up by that name. Every face must draw the
// basic Latin letters and figures: a face for another script alone (a Greek
// revival, say) would set a user's text as blanks.
#include <cstdio>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Commands.h"
#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/PackedFile.h"

namespace {

// Font files above this are surely a wrong path; the library stays small.
constexpr size_t kMaxFontFile = 32u << 20;

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

struct Face {
    FT_Face face = nullptr;
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// The letters and figures of "A".."Z", "a".."z", "0".."9" the face has no
// glyph for, at most a few of them.
std::string MissingBasicLatin(FT_Face face)
{
    std::string missing;
    for (const char* range : {"AZ", "az", "09"})
        for (char ch = range[0]; ch <= range[1]; ++ch)
            if (FT_Get_Char_Index(face, static_cast<FT_ULong>(ch)) == 0 && missing.size() < 12)
                missing += ch;
    return missing;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return path.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

}  // namespace

int RunFonts(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Fail("usage: vmdata fonts <list file> <out>");
    std::vector<ListRow> rows;
    if (!ReadList(args[0], 4, rows))
        return 1;
    if (rows.empty())
        return Fail(args[0] + ": lists no font");
    FreeTypeLibrary ft;
    if (!ft.library)
        return Fail("cannot start FreeType");

    Archive ar;
    ar.WriteInt32(static_cast<int32_t>(rows.size()));
    std::set<std::string> names;
    for (const ListRow& row : rows) {
        const std::string& name = row.fields[0];
        const std::string& package = row.fields[1];
        const std::string& path = row.fields[2];
        if (!names.insert(name).second)
            return Fail(row.where + ": \"" + name + "\" is listed twice");
        std::vector<uint8_t> file;
        if (!ReadWholeFile(path, file, kMaxFontFile) || file.empty())
            return Fail(row.where + ": font file " + path + " of \"" + name + "\" is missing; install the Debian package " +
                        package + " (scripts/bootstrap.sh installs it)");
        Face face;
        if (FT_New_Memory_Face(ft.library, file.data(), static_cast<FT_Long>(file.size()), 0, &face.face) != 0 ||
            !FT_IS_SCALABLE(face.face))
            return Fail(row.where + ": " + path + " is not a scalable font FreeType can open");
        const std::string reported = std::string(face.face->family_name ? face.face->family_name : "") + " " +
                                     (face.face->style_name ? face.face->style_name : "");
        if (reported != name)
            return Fail(row.where + ": " + path + " is \"" + reported + "\", the list says \"" + name + "\"");
        if (const std::string missing = MissingBasicLatin(face.face); !missing.empty())
            return Fail(row.where + ": \"" + name + "\" has no glyphs for basic Latin letters or figures (" + missing +
                        "...)");
        ar.WriteString(BaseName(path));
        ar.WriteInt32(static_cast<int32_t>(file.size()));
        ar.WriteBytes(file.data(), file.size());
    }

    const std::vector<uint8_t> packed = PackContainer(kMagicFonts, ar.Data(), kStepFonts);
    std::vector<uint8_t> check;
    if (packed.empty() || !UnpackContainer(packed, kMagicFonts, kStepFonts, check) || check != ar.Data())
        return Fail("packing the font library failed");
    if (!WriteOutput(args[1], packed))
        return 1;
    std::printf("vmdata: %zu fonts, %zu bytes packed into %s\n", rows.size(), packed.size(), args[1].c_str());
    return 0;
}
