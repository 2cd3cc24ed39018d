// velmora: the editor, and headless export from the command line.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmora 0.1.0\n");
            return 0;
        }
    }
    std::printf("velmora 0.1.0: the editor window is not built yet.\n");
    return 0;
}
