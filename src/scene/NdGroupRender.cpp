// NdGroup: Update, Render (the children recomposed on every render, through
// the group image or, for a plain group, straight onto the target with layer
// images only where modes need them), the clip outlines of the vector form
// of the modes, and Export.
#include <cairo.h>

#include <algorithm>
#include <vector>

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
    const IRect view = TargetRect(img, zpos);
    IRect rc = view;
    if (reflect.enable)
        reflect.Clip(rc);
    rc = rc.Intersect(bounds);
    if (rc.IsEmpty()) {
        // A clipping mask out of view still clears what lies below it there.
        if (blend == BLEND_CLIP)
            img.Fill(0);
        return 0;
    }
    PlanLayerRows(view, rc);
    // With its own mode plain "over" and nothing painted over or mirrored
    // from the whole group, composing plain children apart and then over the
    // target equals composing them onto the target, since over is
    // associative (up to rounding on a non-empty target; exact on a cleared
    // one). A full-size group image every frame would cost more than all the
    // cached children together: it is kept only around the children that act
    // on what lies below them.
    if (blend == BLEND_OVER && !glitter.enable && !reflect.enable)
        return RenderOnTarget(img, zpos);
    return RenderComposed(img, zpos);
}

int NdGroup::RenderComposed(SImage& img, IPoint zpos)
{
    layers_.clear();
    const int e = BuildLayer(
        [this] {
            // The image is recycled while the visible part keeps its size;
            // its content is recomposed every time.
            if (gimg.buf && gimg.w == grect.Width() && gimg.h == grect.Height()) {
                gimg.Fill(0);
            } else {
                gimg.Free();
                if (!gimg.Create(grect.Width(), grect.Height(), 0, 1))
                    return 1;
            }
            const IPoint offset{-grect.left, -grect.top};
            for (auto& child : objs)
                (void)VM_CHECK_CODE_NAMED("(*it)->Render(gimg,-grect.TopLeft())", child->Render(gimg, offset));
            if (glitter.enable)
                glitter.Render(gimg, offset, 1.0f);
            return 0;
        },
        1.0f);
    if (e)
        return e;
    CompositeWithReflection(img, zpos, gimg, grect, inkRect_);
    return 0;
}

void NdGroup::FreeRenderImages()
{
    gimg.Free();
    reflect.rimg.v.Free();
    Invalidate();
    layers_.clear();
    for (auto& child : objs)
        FreeRenderImages(*child);
}

void NdGroup::FreeRenderImages(NdObj& obj)
{
    if (auto* group = dynamic_cast<NdGroup*>(&obj)) {
        group->FreeRenderImages();
        return;
    }
    obj.gimg.Free();
    obj.reflect.rimg.v.Free();
    if (NdShape* shape = obj.AsShape())
        shape->ai.Free();
    obj.Invalidate();
}

namespace {

bool Overlap(const IRect& a, const IRect& b) { return !a.Intersect(b).IsEmpty(); }

// Children joined into sets that share one layer image (union-find over
// child indices); -1 marks a child drawn straight onto the target.
struct LayerSets {
    std::vector<int> parent;

    explicit LayerSets(size_t n) : parent(n, -1) {}
    bool InLayer(size_t i) const { return parent[i] >= 0; }
    int Find(int i)
    {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void Join(int a, int b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

void NdGroup::PlanLayers()
{
    const int n = static_cast<int>(objs.size());
    std::vector<IRect>& rects = childRects_;
    rects.resize(objs.size());
    for (int i = 0; i < n; ++i)
        rects[i] = objs[i]->GetBounds(true);
    LayerSets sets(objs.size());
    std::vector<int> members;
    // A child in a layer shares it with every layered child it overlaps.
    auto enter = [&](int i) {
        sets.parent[i] = i;
        for (int j : members)
            if (Overlap(rects[i], rects[j]))
                sets.Join(i, j);
        members.push_back(i);
    };
    // A clipping mask clears everything below it outside its rectangle: all
    // of that shares its layer. The other modes act only within their own
    // rectangle, on what lies below them there.
    int lastClip = -1;
    for (int i = 0; i < n; ++i)
        if (objs[i]->blend == BLEND_CLIP)
            lastClip = i;
    for (int i = 0; i < n; ++i)
        if (i <= lastClip || objs[i]->blend != BLEND_OVER)
            enter(i);
    for (int i = 1; i <= lastClip; ++i)
        sets.Join(0, i);
    layerOf_.assign(objs.size(), -1);
    if (members.empty()) {
        layers_.clear();
        return;
    }

    // A plain child stays on the target when, wherever it meets a layer, it
    // lies either above all of that layer (drawn after the layer lands) or
    // below only plain children of it (over is associative). Otherwise it
    // joins the layer, which may draw in more children: repeat until none
    // moves. Joining only ever raises a layer's top index, so this ends.
    std::vector<int> top(objs.size());
    for (bool moved = true; moved;) {
        moved = false;
        std::fill(top.begin(), top.end(), -1);
        for (int j : members) {
            int& t = top[sets.Find(j)];
            t = std::max(t, j);
        }
        // Nothing above the topmost layered child can join.
        const int highest = *std::max_element(members.begin(), members.end());
        for (int i = 0; i < highest; ++i) {
            if (sets.InLayer(i))
                continue;
            for (size_t m = 0; m < members.size(); ++m) {
                const int j = members[m];
                if (Overlap(rects[i], rects[j]) && i < top[sets.Find(j)] &&
                    (objs[j]->blend != BLEND_OVER || j < i)) {
                    enter(i);
                    moved = true;
                    break;
                }
            }
        }
    }

    // Number the layers in order of their lowest child; each covers its
    // children's rectangles within the group's visible part. There every
    // child keeps the visible part it would have in the whole group image,
    // since its bounds, and the rows its reflection mirrors, lie inside both.
    std::vector<int> number(objs.size(), -1);
    size_t count = 0;
    for (int i = 0; i < n; ++i) {
        if (!sets.InLayer(i))
            continue;
        const int root = sets.Find(i);
        if (number[root] < 0) {
            number[root] = static_cast<int>(count++);
            if (layers_.size() < count)
                layers_.emplace_back();
            layers_[count - 1].rect = {};
        }
        SubLayer& layer = layers_[number[root]];
        layerOf_[i] = number[root];
        layer.rect = layer.rect.Union(rects[i]);
        layer.top = i;
    }
    layers_.resize(count);
    for (SubLayer& layer : layers_) {
        layer.rect = layer.rect.Intersect(grect);
        if (layer.rect.IsEmpty())
            layer.rect = {};
    }
}

int NdGroup::RenderOnTarget(SImage& img, IPoint zpos)
{
    gimg.Free();
    PlanLayers();
    for (SubLayer& layer : layers_) {
        SImage& image = layer.image;
        if (layer.rect.IsEmpty()) {
            image.Free();
        } else if (image.buf && image.w == layer.rect.Width() && image.h == layer.rect.Height()) {
            image.Fill(0);
        } else {
            image.Free();
            if (!image.Create(layer.rect.Width(), layer.rect.Height(), 0, 1))
                return 1;
        }
    }
    // A layer out of view still has its children render, into nothing, so
    // that each drops its cached image as it would in the whole group image.
    SImage nothing;
    for (size_t i = 0; i < objs.size(); ++i) {
        SImage* target = &img;
        IPoint offset = zpos;
        SubLayer* layer = layerOf_[i] >= 0 ? &layers_[layerOf_[i]] : nullptr;
        if (layer) {
            target = layer->image.buf ? &layer->image : &nothing;
            offset = layer->image.buf ? IPoint{-layer->rect.left, -layer->rect.top} : IPoint{};
        }
        (void)VM_CHECK_CODE_NAMED("(*it)->Render(gimg,-grect.TopLeft())", objs[i]->Render(*target, offset));
        if (layer && layer->top == static_cast<int>(i) && layer->image.buf)
            img.Overlay(layer->image, {layer->rect.left + zpos.x, layer->rect.top + zpos.y}, BLEND_OVER);
    }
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
        // The same strength as the raster render: shapes and texts fade their
        // reflection by their opacity once more, while a picture's opacity is
        // already in its pixels and a group has none of its own.
        const float op = child.type == ND_SHAPE || child.type == ND_TEXT ? child.opacity : 1.0f;
        (void)VM_CHECK_CODE_NAMED("(*it)->reflect.Export(cr,svg,si,(*it)->opacity)",
                                  child.reflect.Export(cr, svg, si, {rect.left, rect.top}, op));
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
