#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

// New data files add a row here.
constexpr Command kCommands[] = {
    {"fonts", "fonts <list file> <out>   build the font library (stdfs.dat)", RunFonts},
    {"shapes", "shapes <list file> <out>  build the shape library (out7.dat)", RunShapes},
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
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    return Usage();
}
