/*
 * Dispatches the tool's first argument to the matching row of a fixed command table and hands that
 * command the remaining arguments as strings. A missing or unknown command prints every usage line
 * to stderr and returns 2; otherwise the command's own return value becomes the exit status.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    // Receives only the arguments after the command name, so it never sees the program or command
    // name.
    int (*run)(const std::vector<std::string>& args);
};

// New data files add a row here.
constexpr Command kCommands[] = {
    {"fonts", "fonts <list file> <out>   build the font library (stdfs.dat)", RunFonts},
    {"shapes", "shapes <list file> <out>  build the shape library (out7.dat)", RunShapes},
    {"styles", "styles <list file> <out>  build the style library (style.dat)", RunStyles},
    {"gradients", "gradients <list> <out>  build the gradient presets (gset.dat)", RunGradients},
    {"templates", "templates <list> <styles> <out7.dat> <stdfs.dat> <folder> [png folder]  build tmpf/*.dat",
     RunTemplates},
    {"sheets",
     "sheets <stdfs.dat> <folder> [shapes=<out7.dat>] [styles=<style.dat>] [style-list=<styles.txt>]\n"
     "         [templates=<tmpf folder>]  contact sheets of the built content, one PNG a category",
     RunSheets},
    {"ires", "ires <list> <icon theme folder> <out>  build the interface images (ires.dat)", RunIres},
};

int Usage()
{
    std::fprintf(stderr, "usage: vmdata <command> <arguments>\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  vmdata %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // Linear search in table order; the first exact, case-sensitive match wins.
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    return Usage();
}
