// Outline records from untrusted bytes: whatever NdOutline::Read accepts must
// render, transform, stroke and export without a crash and without a
// checked-step report (a report here would show on every repaint).
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "base/Archive.h"
#include "base/Check.h"
#include "geometry/NdOutline.h"
#include "imaging/AlphaMask.h"

namespace {

void InstallAbortingReporter()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetReporterHook([](const std::string& report) -> ReportChoice {
        std::fprintf(stderr, "%s\n", report.c_str());
        std::abort();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallAbortingReporter();
    Archive ar(data, size);
    NdOutline ol;
    try {
        if (!ol.Read(ar))
            return 0;
    } catch (const ArchiveError&) {
        return 0;
    }
    if (ol.IsEmpty())
        return 0;

    // A small mask placed on the outline's own box, so the rasteriser works.
    AlphaMask mask;
    if (!mask.Init(64, 64))
        return 0;
    const IRect bounds = ol.PixelBounds(0);
    (void)ol.Render(mask, {bounds.left, bounds.top});

    Matrix4 n;
    float hx = 1, hy = 1;
    ol.NormalizeMatrix(n, &hx, &hy);
    NdOutline world;
    if (ol.CopyTo(world) != 0)
        return 0;
    world.Transform(n * Matrix4::Scale(64) * Matrix4::RotateZ(0.3f) * Matrix4::Translate(32, 32));
    world.Embolden(96);
    world.Shear(0.2);
    (void)world.Render(mask, {0, 0});

    NdOutline stroke;
    if (stroke.Stroke(3 * 64, world) == 0)
        (void)stroke.Render(mask, {0, 0});
    NdOutline glow;
    if (glow.StrokeOutside(5 * 64, world) == 0)
        (void)glow.Render(mask, {0, 0});
    if (world.Invert({0, 0, 64, 64}) == 0)
        (void)world.Render(mask, {0, 0});

    std::string text;
    (void)ol.ToText(text, 1);
    // The path is taken back rather than filled: cairo's image tessellator
    // needs seconds for curves millions of pixels long, which says nothing
    // about the export.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 16, 16);
    cairo_t* cr = cairo_create(surface);
    if (ol.Export(cr, nullptr) == 0)
        cairo_path_destroy(cairo_copy_path(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    for (int i = 0; i < ol.n_contours && i < 8; ++i) {
        NdOutline contour;
        (void)ol.ExtractContour(i, contour);
    }
    Archive out;
    ol.Write(out);
    return 0;
}
