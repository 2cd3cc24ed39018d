// vmdata styles: the style library (data/style.dat) from data-src/styles.
//
// Every style becomes one library entry: a rounded square (the preview
// outline) carrying the style, named as in the list. The first style must be
// "Last Styles & Solid", the placeholder of the recent styles and palette.
// `vmdata sheets` draws the built library for review.
#include "Commands.h"
#include "StyleText.h"
#include "geometry/CuShape.h"
#include "library/NdStyleLib.h"
#include "scene/NdShape.h"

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

int RunStyles(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Fail("usage: vmdata styles <styles.txt> <out>");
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
    std::printf("vmdata: %zu styles in %s\n", sources.size(), args[1].c_str());
    return 0;
}
