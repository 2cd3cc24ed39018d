// NdGroup: Update, Render (full recomposition of the children), the clip
// outlines of the vector form of the modes, and Export.
#include <cairo.h>

#include "base/Check.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"
#include "svg/SvgEx.h"

int NdGroup::Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo)
{
    IRect r;
    for (auto& child : objs) {
        (void)VM_CHECK_CODE_NAMED("(*it)->Update(m0,ms,mo)", child->Update(m0, ms, mo));
        AccumulateBounds(r, child->blend, child->GetBounds(true));
    }
    // The group's transform only places its gloss over the unit square.
    const Matrix4 P = transform * (selected ? mo : m0);
    if (glitter.enable)
        glitter.Update(0.5f, 0.5f, P);
    if (reflect.enable)
        reflect.Update(r);
    bounds = r;
    return 0;
}

int NdGroup::Render(SImage& img, IPoint zpos)
{
    IRect rc = TargetRect(img, zpos);
    if (reflect.enable)
        reflect.Clip(rc);
    rc = rc.Intersect(bounds);
    // Unlike a shape, a group in clipping-mask mode does not clear the
    // target when it shows nothing.
    if (rc.IsEmpty())
        return 0;
    grect = rc;
    // The image is recycled while the visible part keeps its size; its
    // content is recomposed every time.
    if (gimg.buf && gimg.w == rc.Width() && gimg.h == rc.Height()) {
        gimg.Fill(0);
    } else {
        gimg.Free();
        if (!gimg.Create(rc.Width(), rc.Height(), 0, 1))
            return 1;
    }
    const IPoint offset{-grect.left, -grect.top};
    for (auto& child : objs)
        (void)VM_CHECK_CODE_NAMED("(*it)->Render(gimg,-grect.TopLeft())", child->Render(gimg, offset));
    if (glitter.enable)
        glitter.Render(gimg, offset, 1.0f);
    if (reflect.enable) {
        reflect.Render(gimg, offset, 1.0f);
        reflect.Overlay(img, zpos, blend);
    }
    img.Overlay(gimg, {grect.left + zpos.x, grect.top + zpos.y}, blend);
    return 0;
}

void NdGroup::UpdateClips()
{
    const size_t n = objs.size();
    for (size_t i = 0; i < n; ++i) {
        NdObj& child = *objs[i];
        if (child.type == ND_GROUP || child.type == ND_HOLDER)
            static_cast<NdGroup&>(child).UpdateClips();
        const IRect r0 = child.GetBounds(true);
        for (size_t j = i + 1; j < n; ++j) {
            const NdObj& above = *objs[j];
            if (above.blend == BLEND_CLIP) {
                if (auto clp = above.GetClipOutline())
                    child.AddClip(std::move(clp));
            } else if (above.blend == BLEND_KNOCKOUT && !above.bounds.Intersect(r0).IsEmpty()) {
                // Everything but the knockout shape, within the child's reach.
                if (auto clp = above.GetClipOutline())
                    if (VM_CHECK_CODE_NAMED("clp->Invert(r0)", clp->Invert(r0)) == 0)
                        child.AddClip(std::move(clp));
            }
        }
        if (child.blend == BLEND_INTERSECTION) {
            std::unique_ptr<NdOutline> clp;
            for (size_t k = 0; k < i; ++k) {
                if (objs[k]->blend != BLEND_OVER)
                    continue;
                std::unique_ptr<NdOutline> _clp = objs[k]->GetClipOutline();
                if (!_clp)
                    continue;
                if (!clp)
                    clp = std::move(_clp);
                else
                    (void)VM_CHECK_CODE_NAMED("clp->Merge(*_clp)", clp->Merge(*_clp));
            }
            // Over nothing an intersection shows nothing: an empty clip.
            if (!clp)
                clp = std::make_unique<NdOutline>();
            child.AddClip(std::move(clp));
        }
    }
}

void NdGroup::ExportReflect(cairo_t* cr, SvgWriter* svg, NdObj& child)
{
    if (!child.reflect.enable)
        return;
    child.Invalidate();
    child.reflect.enable = 0;
    const IRect rect = child.bounds;
    SImage si;
    if (!rect.IsEmpty() && si.Create(rect.Width(), rect.Height(), 0, 1)) {
        (void)VM_CHECK_CODE_NAMED("(*it)->Render(si,-rect.TopLeft())", child.Render(si, {-rect.left, -rect.top}));
        (void)VM_CHECK_CODE_NAMED("(*it)->reflect.Export(cr,svg,si,(*it)->opacity)",
                                  child.reflect.Export(cr, svg, si, {rect.left, rect.top}, child.opacity));
    }
    child.reflect.enable = 1;
    child.Invalidate();
}

void NdGroup::ExportGlitter(cairo_t* cr, SvgWriter* svg, NdObj& child)
{
    if (!child.glitter.enable || (child.type != ND_GROUP && child.type != ND_BITMAP))
        return;
    if (std::unique_ptr<NdOutline> ol = child.GetClipOutline())
        (void)VM_CHECK_CODE_NAMED("(*it)->glitter.Export(cr,svg,ol,(*it)->opacity)",
                                  child.glitter.Export(cr, svg, *ol, child.opacity));
}

int NdGroup::Export(cairo_t* cr, SvgWriter* svg)
{
    auto exportChild = [&](NdObj& child) {
        // A child clipped by an empty outline shows nothing in any target.
        for (const auto& clp : child.clips)
            if (clp->IsEmpty())
                return;
        child.bClip(cr, svg);
        ExportReflect(cr, svg, child);
        (void)VM_CHECK_CODE_NAMED("(*it)->Export(cr,svg)", child.Export(cr, svg));
        ExportGlitter(cr, svg, child);
        child.eClip(cr, svg);
    };

    bool maskGroup = objs.size() >= 2 && objs[0]->blend == BLEND_OVER && objs[0]->type != ND_GROUP &&
                     objs[0]->type != ND_HOLDER && objs[0]->type != ND_BITMAP;
    for (size_t i = 1; maskGroup && i < objs.size(); ++i)
        maskGroup = objs[i]->blend == BLEND_INTERSECTION;

    if (maskGroup) {
        // The members draw freely; the base shape's outline cuts the result.
        if (cr)
            cairo_push_group(cr);
        if (svg)
            objs[0]->exportMark = 1;
        for (auto& child : objs)
            exportChild(*child);
        if (svg)
            svg->eclip();
        if (cr) {
            cairo_pop_group_to_source(cr);
            cairo_new_path(cr);
            if (std::unique_ptr<NdOutline> clp = objs[0]->GetClipOutline())
                (void)VM_CHECK_CODE_NAMED("clp->Export(cr,NULL)", clp->Export(cr, nullptr));
            cairo_fill(cr);
        }
        return 0;
    }
    // Masks (knockout, clipping) export only as the clips of their siblings.
    for (auto& child : objs)
        if (child->blend != BLEND_KNOCKOUT && child->blend != BLEND_CLIP)
            exportChild(*child);
    return 0;
}
