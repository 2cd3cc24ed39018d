// The process-wide holder of the program's singletons. For now it carries the
// imported-bitmap store and the folder of the executable; the scene and the
// style library join it when they exist.
#pragma once

#include <string>

#include "imaging/BitmapMan.h"

struct StBase {
    static BitmapMan bitman;
    static std::string exe_path;
};
