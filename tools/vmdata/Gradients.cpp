// vmdata gradients: the gradient presets (data/gset.dat) from
// data-src/gradients. One preset a line: preset | name | stops.
#include <cstdio>

#include "Commands.h"
#include "StyleText.h"
#include "library/GradientPresets.h"

// Reads preset rows and parses each one's stops into a gradient. It packs them all and reads the
// packed bytes back before writing; any bad row or failed read-back stops with exit code 1.
int RunGradients(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Fail("usage: vmdata gradients <gradients.txt> <out>");
    std::vector<ListRow> rows;
    // Four fields are required per row, but only the first three are used here.
    if (!ReadList(args[0], 4, rows))
        return 1;
    GradientPresets presets;
    for (const ListRow& row : rows) {
        if (row.fields[0] != "preset")
            return Fail(row.where + ": unknown record '" + row.fields[0] + "'");
        auto p = std::make_unique<GradientPreset>();
        std::string problem;
        // The first row whose stops do not parse ends the run, with that row's file:line in the
        // message.
        if (!ParseGradient(row.fields[2], p->gd, problem))
            return Fail(row.where + ": " + problem);
        p->name = row.fields[1];
        presets.presets.push_back(std::move(p));
    }
    const std::vector<uint8_t> packed = presets.Pack();
    GradientPresets check;
    // The read-back check compares only the number of presets.
    if (packed.empty() || !check.ReadFromMemory(packed.data(), packed.size()) ||
        check.presets.size() != presets.presets.size())
        return Fail("the gradient presets do not read back");
    // The output file is written only after the read-back check has passed.
    if (!WriteOutput(args[1], packed))
        return 1;
    std::printf("vmdata: %zu gradient presets in %s\n", presets.presets.size(), args[1].c_str());
    return 0;
}
