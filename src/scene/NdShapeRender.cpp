// NdShape: Update (canvas outline and effect geometry), Render (the raster
// effect stack into the cached layer, then composition) and Export (the
// vector effect stack).
#include <cairo.h>

#include <cmath>

#include "base/Check.h"
#include "effects/ShadowGlowCommon.h"
#include "scene/NdShape.h"
#include "svg/SvgEx.h"

namespace {

float AxisLength(float a, float b) { return std::sqrt(a * a + b * b); }

}  // namespace

int NdShape::Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo)
{
    if (valid)
        return 0;
    const Matrix4& view = selected ? mo : m0;
    Matrix4 W;
    if (!ol.IsEmpty()) {
        (void)ol.CopyTo(wol);
        Matrix4 N;
        hx = 1;
        hy = 1;
        ol.NormalizeMatrix(N, &hx, &hy);
        W = N * transform * view;
    }
    // Without a source outline the canvas outline is kept as it is (the
    // interface shapes build theirs directly on the canvas).
    if (wol.IsEmpty()) {
        bounds = ebox = rclip = {};
        cbox = {};
        // A shape read without an outline is marked empty and draws nothing.
        if (!empty)
            (void)VM_CHECK_NAMED("ol.IsEmpty()", false);
        return 0;
    }
    wol.Transform(W);

    const Matrix4& E = selected ? ms : m0;
    const Matrix4 P = transform * view;
    // Fill and stroke gradients run in a frame with y up, like the library's
    // outlines, so that a style looks the same on a shape and on a text.
    const Matrix4 Pup = FrameYDown() ? Matrix4::Scale(1, -1) * P : P;
    if (embolden != 0) {
        const float sx = AxisLength(P.m[0], P.m[1]);
        const float sy = AxisLength(P.m[4], P.m[5]);
        wol.Embolden(static_cast<double>((sx + sy) / 2 * embolden * 3));
    }
    ebox = wol.PixelBounds(RoundHalfAway(blur) * 3);
    cbox = wol.ControlBox();

    // Each effect grows the total bounds in the stack's update order.
    IRect total = ebox;
    grad.Update(Pup, hx, hy);
    if (outshad.enable)
        outshad.Update(E, total);
    if (inshad.enable)
        inshad.Update(E);
    if (inglow.enable)
        inglow.Update(E);
    if (outglow.enable)
        (void)outglow.Update(E, P, wol, total);  // switches itself off on failure
    if (emboss.enable)
        emboss.Update(E);
    if (stroke.enable)
        (void)stroke.Update(Pup, wol, total, hx, hy);  // likewise
    // The gloss is drawn with y pointing down: flip the y-up frame so that the
    // gloss sits on the upper half of the object.
    if (glitter.enable)
        glitter.Update(hx, hy, Matrix4::Scale(1, -1) * Pup);
    if (reflect.enable)
        reflect.Update(total);
    bounds = total;
    return 0;
}

int NdShape::Render(SImage& img, IPoint zpos)
{
    if (!BeginLayerRender(img, zpos))
        return 0;
    if (!empty && !valid) {
        if (const int e = BuildLayer([this] { return RenderStack(); }, opacity))
            return e;
        valid = 1;
    }
    CompositeLayer(img, zpos);
    return 0;
}

int NdShape::RenderStack()
{
    const IRect& rc = grect;
    rclip = {};
    grad.Clip(rclip, ebox, rc);
    if (emboss.enable)
        emboss.Clip(rclip, ebox, rc);
    if (outshad.enable)
        outshad.Clip(rclip, ebox, rc);
    if (inshad.enable)
        inshad.Clip(rclip, ebox, rc);
    if (inglow.enable)
        inglow.Clip(rclip, ebox, rc);
    if (outglow.enable)
        outglow.Clip(rclip, ebox, rc);

    ai.Free();
    if (!rclip.IsEmpty()) {
        // A blurred coverage is rasterised 2r further on every side
        // (two box passes of radius r), within ebox, past which the
        // outline leaves nothing: the blurred values inside rclip are
        // then those of the whole outline, wherever rclip lies. The
        // margin is cut off again after the blur.
        const int radius = blur > 0 ? RoundHalfAway(blur) : 0;
        const IRect raster = radius > 0 ? rclip.Inflate(2 * radius).Intersect(ebox) : rclip;
        if (VM_CHECK_NAMED("ai.Init(rclip.Width(),rclip.Height())!=NULL",
                           ai.Init(raster.Width(), raster.Height()) != nullptr)) {
            (void)wol.Render(ai, {raster.left, raster.top});
            if (radius > 0) {
                // A blur too wide for a tiny mask (sizes come from files)
                // leaves nothing rather than a failed step.
                AlphaMask blurred;
                ai.Swap(blurred);
                shadow_glow::BlurOrClear(blurred, blur);
                if (VM_CHECK_NAMED("ai.Init(rclip.Width(),rclip.Height())!=NULL",
                                   ai.Init(rclip.Width(), rclip.Height()) != nullptr))
                    ai.Paste(blurred, raster.left - rclip.left, raster.top - rclip.top);
            }
        }
    }

    if (!(gimg.w == grect.Width() && gimg.h == grect.Height() && gimg.buf)) {
        gimg.Free();
        if (!gimg.Create(grect.Width(), grect.Height(), 0, 1))
            return 1;  // Create has reported the missing memory
    } else {
        gimg.Fill(0);
    }
    const IPoint offset{-grect.left, -grect.top};
    const IPoint aiPos{rclip.left, rclip.top};
    const bool haveMask = ai.buf != nullptr;

    // The raster stack: fill, gloss, inner shadow, inner glow, stroke,
    // emboss, outer glow, drop shadow; the reflection captures the result.
    if (haveMask)
        grad.Render(gimg, offset, ai, aiPos, opacity);
    if (glitter.enable)
        glitter.Render(gimg, offset, opacity);
    if (haveMask && inshad.enable)
        inshad.Render(gimg, offset, ai, aiPos, opacity);
    if (haveMask && inglow.enable)
        inglow.Render(gimg, offset, ai, aiPos, opacity);
    if (stroke.enable)
        stroke.Render(gimg, offset, opacity);
    if (haveMask && emboss.enable)
        emboss.Render(gimg, offset, ai, aiPos, opacity);
    // The glow draws from its own grown outline: it shows wherever
    // it reaches, whether or not the object's coverage is in view.
    if (outglow.enable)
        outglow.Render(gimg, offset, ai, aiPos, opacity);
    if (haveMask && outshad.enable)
        outshad.Render(gimg, offset, ai, aiPos, opacity);
    return 0;
}

int NdShape::Export(cairo_t* cr, SvgWriter* svg)
{
    if (empty || wol.IsEmpty())
        return 0;
    const bool strokeOutside = stroke.enable && stroke.style == STROKE_OUTSIDE;
    const bool strokeInside = stroke.enable && stroke.style == STROKE_INSIDE;
    const bool strokeCentre = stroke.enable && stroke.style == STROKE_CENTER;
    const bool innerRaster = inshad.enable || inglow.enable || emboss.enable;
    const bool no_clip = !glitter.enable && !innerRaster && !strokeInside && !exportMark;

    // Behind the object: drop shadow, outer glow, an outside stroke.
    if (outshad.enable)
        (void)VM_CHECK_CODE_NAMED("outshad.Export(cr,svg,ol,opacity)", outshad.Export(cr, svg, wol, opacity));
    if (outglow.enable)
        (void)VM_CHECK_CODE_NAMED("outglow.Export(cr,svg,opacity)", outglow.Export(cr, svg, opacity));
    if (strokeOutside)
        (void)VM_CHECK_CODE_NAMED("stroke.Export(cr,svg,opacity)", stroke.Export(cr, svg, opacity));

    if (cr) {
        cairo_save(cr);
        cairo_new_path(cr);
        (void)VM_CHECK_CODE_NAMED("ol.Export(cr,NULL)", wol.Export(cr, nullptr));
        cairo_clip(cr);
    }
    bool clipOpened = false;
    if (svg) {
        (void)VM_CHECK_CODE_NAMED("ol.Export(NULL,svg)", wol.Export(nullptr, svg));
        if (!no_clip) {
            svg->bclip();
            clipOpened = true;
        }
    }

    // Inside the object: fill, gloss, an inside stroke, the raster-only
    // inner effects.
    const IRect bb = wol.PixelBounds(0);
    (void)VM_CHECK_CODE_NAMED("grad.Export(cr,svg,no_clip?NULL:&bb,opacity)",
                              grad.Export(cr, svg, no_clip ? nullptr : &bb, opacity));
    if (glitter.enable)
        (void)VM_CHECK_CODE_NAMED("glitter.Export(cr,svg,opacity)", glitter.Export(cr, svg, opacity));
    if (strokeInside)
        (void)VM_CHECK_CODE_NAMED("stroke.Export(cr,svg,opacity)", stroke.Export(cr, svg, opacity));
    if (innerRaster) {
        SImage si;
        if (si.Create(bb.Width(), bb.Height(), 0, 1)) {
            if (inshad.enable)
                (void)VM_CHECK_CODE_NAMED("inshad.ExportCr(si,ol,opacity)", inshad.ExportCr(si, wol, opacity));
            if (inglow.enable)
                (void)VM_CHECK_CODE_NAMED("inglow.ExportCr(si,ol,opacity)", inglow.ExportCr(si, wol, opacity));
            if (emboss.enable)
                (void)VM_CHECK_CODE_NAMED("emboss.ExportCr(si,ol,opacity)", emboss.ExportCr(si, wol, opacity));
            if (cr)
                si.ExportCr(cr, {bb.left, bb.top}, 1);
            if (svg)
                svg->image(si, bb.left, bb.top);
        }
    }

    if (cr)
        cairo_restore(cr);
    if (svg) {
        // The base of a mask group leaves its clip open for the members above it.
        if (exportMark)
            exportMark = 0;
        else if (clipOpened)
            svg->eclip();
    }
    if (strokeCentre)
        (void)VM_CHECK_CODE_NAMED("stroke.Export(cr,svg,opacity)", stroke.Export(cr, svg, opacity));
    return 0;
}
