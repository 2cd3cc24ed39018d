// Vector export of the whole scene: SVG through SvgWriter, EPS and PDF through
// cairo's PostScript and PDF surfaces. A scene operation kept in the export
// layer; it changes only the objects' derived state (matrices and caches).
#pragma once

#include <string>

#include "base/Types.h"

class NdSceneHolder;

enum VectorExportType : int {
    VECTOR_SVG = 0,
    VECTOR_EPS = 1,
    VECTOR_PDF = 2,
};

// The type for a file name: "pdf" gives PDF, "eps" EPS, anything else SVG
// (the extension is compared without regard to case).
int VectorTypeFromPath(const std::string& path);

// The scale at which `type` exports: SVG always 1; PDF and EPS without the
// fixed canvas 2 when the canvas area is below 1000000 pixels and 4 when it is
// below 250000, else 1.
float VectorExportScale(const NdSceneHolder& scene, int type);

// Writes the scene to `path`. `extraScale` multiplies the type's own scale (the
// command line's --export-scale; 1 for the editor). Checked steps inside report
// their failures and the export goes on; the result is 0, or 1 when the file
// could not be written at all (nothing then replaces an existing file).
int ExportVector(NdSceneHolder& scene, const std::string& path, int type, float extraScale = 1);
