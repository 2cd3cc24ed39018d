// ExportVector: the scene to SVG, EPS or PDF.
//
// The objects are updated at the export scale with the area's top-left moved
// to the origin, given the clip outlines that stand for their composition
// modes, and walked once through Export(cr, svg). Caches are invalidated before
// and after so the canvas rebuilds them with its own matrices.
#include "export/ExportVector.h"

#include "export/RasterExport.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <cctype>
#include <memory>

#include "base/AtomicFile.h"
#include "base/Check.h"
#include "scene/NdSceneHolder.h"
#include "svg/SvgEx.h"

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// cairo's stream sink: the bytes go to the temporary of an AtomicFile, so a
// failed export never replaces a good file with a truncated one.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    FILE* file = static_cast<FILE*>(closure);
    return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

int WriteSvg(NdSceneHolder& scene, const std::string& path, int width, int height)
{
    SvgWriter svg(width, height);
    if (!scene.transparent) {
        const uint32_t c = HslToRgb(scene.bgColor);
        const SvgColor color{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                             static_cast<float>(c & 0xFF) / 255.0f};
        const SvgBox box{0, 0, static_cast<float>(width), static_cast<float>(height)};
        svg.FillColor(color, 1, &box);
    }
    (void)VM_CHECK_CODE_NAMED("NdGroup::Export(NULL,&svg)", scene.NdGroup::Export(nullptr, &svg));
    return svg.Write(path) ? 0 : 1;
}

int WriteCairo(NdSceneHolder& scene, const std::string& path, int type, int width, int height)
{
    AtomicFile out;
    FILE* file = out.Open(path);
    if (!file)
        return 1;
    // One point per pixel: the page is the area's size in points.
    SurfacePtr surface;
    if (type == VECTOR_EPS) {
        surface.reset(cairo_ps_surface_create_for_stream(WriteToFile, file, width, height));
        cairo_ps_surface_restrict_to_level(surface.get(), CAIRO_PS_LEVEL_2);
        cairo_ps_surface_set_eps(surface.get(), 1);
    } else {
        surface.reset(cairo_pdf_surface_create_for_stream(WriteToFile, file, width, height));
    }
    ContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    if (!VM_CHECK(cr != 0))
        return 1;
    if (!scene.transparent) {
        const uint32_t c = HslToRgb(scene.bgColor);
        cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        cairo_paint(cr);
    }
    (void)VM_CHECK_CODE_NAMED("NdGroup::Export(cr,NULL)", scene.NdGroup::Export(cr, nullptr));
    cairo_show_page(cr);
    cairo_surface_flush(surface.get());
    context.reset();
    cairo_surface_finish(surface.get());
    // Drawing errors are cairo's business (the file is what it produced); a
    // failed write of the stream is not, and must not replace the old file.
    const bool written = cairo_surface_status(surface.get()) != CAIRO_STATUS_WRITE_ERROR;
    surface.reset();
    if (!written) {
        out.Abort();
        return 1;
    }
    return out.Commit() ? 0 : 1;
}

}  // namespace

int VectorTypeFromPath(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == "pdf")
        return VECTOR_PDF;
    if (ext == "eps")
        return VECTOR_EPS;
    return VECTOR_SVG;
}

float VectorExportScale(const NdSceneHolder& scene, int type)
{
    if (type == VECTOR_SVG || scene.fixedCanvas)
        return 1;
    // Small logos leave at two or four times their size so that the effects
    // embedded as pictures stay fine in the page.
    const int64_t a = static_cast<int64_t>(scene.canvasWidth) * scene.canvasHeight;
    if (a < 250000)
        return 4;
    if (a < 1000000)
        return 2;
    return 1;
}

int ExportVector(NdSceneHolder& scene, const std::string& path, int type, float extraScale)
{
    const float k = VectorExportScale(scene, type) * extraScale;

    scene.Invalidate();
    const Matrix4 m1 = Matrix4::Scale(k, k);
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m1,m1,m1)", scene.NdGroup::Update(m1, m1, m1));
    const IRect area = scene.DocumentRect(k);
    // Effects without a vector form are embedded as pictures of their
    // object's size, and cairo's coordinates end near 2^23: a scene larger
    // than any raster export may be is refused the same way, before any
    // picture is attempted.
    const IRect all = scene.GetBounds(true).Union(area);
    if (all.Width() > kMaxRasterSide || all.Height() > kMaxRasterSide) {
        scene.Invalidate();
        return 1;
    }

    const Matrix4 m0 = m1 * Matrix4::Translate(static_cast<float>(-area.left), static_cast<float>(-area.top));
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m0,m0,m0)", scene.NdGroup::Update(m0, m0, m0));
    PushErrorContext(__LINE__, __FILE__, "NdGroup::ResetClips()");
    scene.NdGroup::ResetClips();
    PopErrorContext();
    PushErrorContext(__LINE__, __FILE__, "NdGroup::UpdateClips()");
    scene.UpdateClips();
    PopErrorContext();

    const int width = area.Width();
    const int height = area.Height();
    const int result = type == VECTOR_SVG ? WriteSvg(scene, path, width, height)
                                          : WriteCairo(scene, path, type, width, height);

    scene.Invalidate();
    return result;
}
