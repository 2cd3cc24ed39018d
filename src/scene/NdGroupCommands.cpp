// NdGroup: the structural commands the scene runs on its children.
#include "base/Check.h"
#include "scene/NdFactory.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"

// Refuses fewer than two selected children and a zoom that is not positive (a NaN zoom fails the
// test too). Selected children move into the new group and the rest into remaining, both in their
// old order, so A(sel) B C(sel) D becomes B, group(A, C), D.
bool NdGroup::GroupSelected(float zoom)
{
    int count = 0;
    for (const auto& child : objs)
        count += child->selected ? 1 : 0;
    if (count < 2 || !(zoom > 0))
        return false;

    auto g = std::make_unique<NdGroup>();
    std::vector<std::unique_ptr<NdObj>> remaining;
    // Ends as the number of unselected children below the topmost selected one.
    size_t insertAt = 0;
    IRect r;
    for (auto& child : objs) {
        if (child->selected) {
            // The rectangle grows by each child's mode, as in Update, so a knockout child does not
            // widen it.
            AccumulateBounds(r, child->blend, child->GetBounds(true));
            // The group takes the place of the topmost moved child.
            insertAt = remaining.size();
            g->objs.push_back(std::move(child));
        } else {
            remaining.push_back(std::move(child));
        }
    }
    if (!VM_CHECK_NAMED("g->objs.size()>1", g->objs.size() > 1))
        return false;
    const float w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
    const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
    // For r from (100,50) to (300,150) at zoom 2 this combines Scale(200,100), Translate(200,100)
    // and Scale(0.5,0.5).
    g->transform = Matrix4::Scale(w, h) * Matrix4::Translate(cx, cy) * Matrix4::Scale(1 / zoom, 1 / zoom);
    g->selected = 1;
    remaining.insert(remaining.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(g));
    objs = std::move(remaining);
    return true;
}

// Groups take precedence: when a selected group exists, no shape is split in the same call. A
// group's children take its place in their order, and the emptied group is destroyed with the old
// list.
bool NdGroup::UngroupSelected()
{
    bool anyGroup = false;
    bool anyMulti = false;
    for (const auto& child : objs) {
        if (!child->selected)
            continue;
        if (child->type == ND_GROUP)
            anyGroup = true;
        else if (child->type == ND_SHAPE && static_cast<const NdShape&>(*child).ol.n_contours > 1)
            anyMulti = true;
    }
    if (anyGroup) {
        std::vector<std::unique_ptr<NdObj>> result;
        for (auto& child : objs) {
            if (child->selected && child->type == ND_GROUP) {
                auto& g = static_cast<NdGroup&>(*child);
                const size_t gsz = g.objs.size();
                (void)VM_CHECK_NAMED("gsz>1", gsz > 1);
                for (auto& inner : g.objs)
                    result.push_back(std::move(inner));
            } else {
                result.push_back(std::move(child));
            }
        }
        objs = std::move(result);
        return true;
    }
    if (!anyMulti)
        return false;
    // Each selected shape goes to SplitContours, which inserts its pieces at i; skipping the
    // returned count keeps the loop off the new pieces. The original lives until the iteration
    // ends.
    for (size_t i = 0; i < objs.size();) {
        NdObj& child = *objs[i];
        if (!child.selected || child.type != ND_SHAPE) {
            ++i;
            continue;
        }
        std::unique_ptr<NdObj> original = std::move(objs[i]);
        objs.erase(objs.begin() + static_cast<std::ptrdiff_t>(i));
        const int made = static_cast<const NdShape&>(*original).SplitContours(objs, i);
        i += static_cast<size_t>(made);
    }
    return true;
}

// Follows single-child groups down: Group{Group{Shape}} yields a copy of the shape,
// Group{Group{A,B}} a copy of the inner group; null also when MakeObject has no object for the
// reached type.
std::unique_ptr<NdObj> NdGroup::Simplify(const NdObj& obj)
{
    const NdObj* o = &obj;
    while (o->type == ND_GROUP && static_cast<const NdGroup*>(o)->objs.size() == 1)
        o = static_cast<const NdGroup*>(o)->objs[0].get();
    if (o == &obj)
        return nullptr;
    std::unique_ptr<NdObj> copy = MakeObject(o->type);
    if (copy)
        o->CopyTo(*copy);
    return copy;
}

std::unique_ptr<NdShape> NdGroup::CombineShapes() const
{
    std::unique_ptr<NdShape> result;
    for (const auto& child : objs) {
        if (child->type != ND_SHAPE)
            continue;
        const auto& shape = static_cast<const NdShape&>(*child);
        // Only direct shape children count; the first is copied, so no child is changed.
        if (!result) {
            result = std::make_unique<NdShape>();
            shape.CopyTo(*result);
        } else {
            (void)result->Combine(shape);
        }
    }
    return result;
}
