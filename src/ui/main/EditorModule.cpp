// The entry points of the editor module, which the program loads by name
// only when it opens a window or needs the editor's settings: Qt and the
// windows stay out of a command-line export's start.
#include <memory>

#include "base/Settings.h"
#include "ui/main/Editor.h"
#include "ui/platform/QtSettings.h"

extern "C" {

__attribute__((visibility("default"))) int VelmoraRunEditor(int argc, char** argv, const char* exePath)
{
    return RunEditor(argc, argv, exePath);
}

// The editor's own settings; the caller deletes them.
__attribute__((visibility("default"))) Settings* VelmoraEditorSettings()
{
    return std::make_unique<ui::QtSettings>().release();
}

}  // extern "C"
