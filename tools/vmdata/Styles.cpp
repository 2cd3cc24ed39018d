// vmdata styles: the style library (data/style.dat) from data-src/styles.
//
// Every style becomes one library entry: a rounded square (the preview
// outline) carrying the style, named as in the list. The first style must be
// "Last Styles & Solid", the placeholder of the recent styles and palette.
#include "Commands.h"
#include "StyleText.h"
#include "geometry/CuShape.h"
#include "library/NdStyleLib.h"
#include "scene/NdShape.h"
#include "scene/SceneDebug.h"

bool BuildStyleEntry(const StyleSource& source, NdShape& entry, std::string& problem)
{
    CuShape cs;
    if (cs.RoundedSquare(1000, 500) != 0 || cs.outline.CopyTo(entry.ol) != 0) {
        problem = "the preview outline could not be built";
        return false;
    }
    entry.name = source.name;
    for (const auto& [key, value] : source.settings)
        if (!ApplyStyleSetting(entry, key, value, problem)) {
            problem = source.name + ": " + problem;
            return false;
        }
    return true;
}

namespace {

// Every entry on its preview outline, eight a row, for review by eye.
bool WriteSheet(NdStyleLib& lib, const std::string& path)
{
    constexpr int kCell = 120, kColumns = 8;
    const int n = static_cast<int>(lib.objs.size());
    SImage sheet;
    if (sheet.Create(kCell * kColumns, kCell * ((n + kColumns - 1) / kColumns), 0xFFE8E8E8u) == 0)
        return false;
    for (int i = 0; i < n; ++i) {
        auto preview = lib.MakePreview(i, 2, 0, 5, 3, nullptr);
        if (preview)
            NdStyleLib::DrawItem(sheet, IPoint{(i % kColumns) * kCell + kCell / 2, (i / kColumns) * kCell + kCell / 2},
                                 *preview, 70);
    }
    return WritePng(sheet, path);
}

}  // namespace

int RunStyles(const std::vector<std::string>& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Fail("usage: vmdata styles <styles.txt> <out> [png sheet]");
    std::vector<StyleSource> sources;
    if (!ReadStyleSources(args[0], sources))
        return 1;
    if (sources.empty() || sources[0].name != NdStyleLib::kFirstCategory)
        return Fail(args[0] + ": the first style must be \"" + NdStyleLib::kFirstCategory + "\"");
    NdStyleLib lib;
    for (const StyleSource& s : sources) {
        auto entry = std::make_unique<NdShape>();
        std::string problem;
        if (!BuildStyleEntry(s, *entry, problem))
            return Fail(s.where + ": " + problem);
        lib.Add(std::move(entry));
    }
    const std::vector<uint8_t> packed = lib.Pack();
    NdStyleLib check;
    if (packed.empty() || !check.ReadFromMemory(packed.data(), packed.size()) || check.objs.size() != sources.size())
        return Fail("the style library does not read back");
    if (!WriteOutput(args[1], packed))
        return 1;
    if (args.size() == 3 && !WriteSheet(check, args[2]))
        return Fail("cannot write the style sheet " + args[2]);
    std::printf("vmdata: %zu styles in %s\n", sources.size(), args[1].c_str());
    return 0;
}
