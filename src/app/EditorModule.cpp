/*
 * Loads a shared editor module at run time and hands calls on to two entry points it exports,
 * looked up by name. The module is searched for and opened once per process, and the result,
 * success or failure, is reused by every later lookup. Each caller gets -1 or a null pointer, with
 * `error` set, when the module or its symbol is missing.
 */
#include "app/EditorModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include "app/HeadlessExport.h"
#include "base/Settings.h"

namespace {

// velmora-editor.so beside the program (a build tree), else in
// ../lib/velmora (an installed tree). Found once, kept for the process.
void* Module(std::string& error)
{
    static void* module = nullptr;
    static std::string failure;
    // The attempt is made only once: a failed load keeps its message in `failure` and is never
    // retried.
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::string folder = ExecutableFolder() + "/";
        for (const char* place : {"velmora-editor.so", "../lib/velmora/velmora-editor.so"}) {
            const std::string path = folder + place;
            // A missing file moves on to the next place, but a file that exists and fails to open
            // ends the search with dlopen's reason.
            if (access(path.c_str(), F_OK) != 0)
                continue;
            // Bound lazily: a run uses a small part of the windows' code.
            module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (!module) {
                const char* why = dlerror();
                // dlerror can return null, so the path stands in as the message.
                failure = why ? why : path;
            }
            break;
        }
        if (!module && failure.empty())
            failure = "velmora-editor.so was not found beside the program or in ../lib/velmora";
    }
    if (!module)
        error = "the editor module could not be loaded: " + failure;
    return module;
}

template <class F>
F Symbol(const char* name, std::string& error)
{
    void* module = Module(error);
    if (!module)
        return nullptr;
    void* symbol = dlsym(module, name);
    if (!symbol)
        error = std::string("the editor module lacks ") + name;
    // When the symbol is missing this casts null, so callers test the pointer before calling it.
    return reinterpret_cast<F>(symbol);
}

}  // namespace

int RunEditorModule(int argc, char** argv, const std::string& exePath, std::string& error)
{
    const auto run = Symbol<int (*)(int, char**, const char*)>("VelmoraRunEditor", error);
    return run ? run(argc, argv, exePath.c_str()) : -1;
}

std::unique_ptr<Settings> EditorSettings(std::string& error)
{
    const auto make = Symbol<Settings* (*)()>("VelmoraEditorSettings", error);
    // The returned object's ownership passes to the unique_ptr.
    return std::unique_ptr<Settings>(make ? make() : nullptr);
}
