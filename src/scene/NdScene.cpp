// NdScene: view and rendering, the export area, the style dialog's effect
// state, recent styles, selection, the active text and manipulation.
#include "scene/NdScene.h"

#include <cmath>
#include <limits>

#include "base/Check.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"
#include "scene/StBase.h"
#include "scene/UiShape.h"

namespace {

// Every selected text in the tree, nested groups included.
void CollectSelectedTexts(NdObj& obj, std::vector<NdText*>& texts)
{
    // A text is a leaf: it is taken only when its own flag is set, and the return keeps the search
    // from treating it as a group. Texts come out depth first, bottom of each group first.
    if (obj.type == ND_TEXT) {
        if (obj.selected)
            if (auto* t = dynamic_cast<NdText*>(&obj))
                texts.push_back(t);
        return;
    }
    // Any other leaf (shape, picture) fails the cast and adds nothing.
    if (auto* g = dynamic_cast<NdGroup*>(&obj))
        for (auto& child : g->objs)
            CollectSelectedTexts(*child, texts);
}

// The group that holds `obj` directly, searched from `root`.
NdGroup* ParentOf(NdGroup& root, const NdObj* obj, size_t& index)
{
    // Depth first: a nested group is searched in full before the later siblings of its group.
    // `index` is written only when the object is found, so it is meaningless when the answer is
    // null.
    for (size_t i = 0; i < root.objs.size(); ++i) {
        if (root.objs[i].get() == obj) {
            index = i;
            return &root;
        }
        if (auto* g = dynamic_cast<NdGroup*>(root.objs[i].get()))
            if (NdGroup* found = ParentOf(*g, obj, index))
                return found;
    }
    return nullptr;
}

// The vertical centre of the bounds without the reflection, for example top 10 and bottom 31 give
// 20.5. ChooseActiveText orders texts by it.
float CentreY(const NdObj& obj)
{
    const IRect b = obj.GetBounds(false);
    return (static_cast<float>(b.top) + static_cast<float>(b.bottom)) / 2;
}

}  // namespace

NdScene::NdScene()
{
    // The four fixed entries of the recent styles: black, dark grey, light
    // grey and white plain shapes.
    for (float lightness : {0.0f, 80.0f, 160.0f, 240.0f}) {
        auto s = std::make_unique<NdShape>();
        s->grad.color = HslColor{0, 0, lightness};
        recentStyles.Add(std::move(s));
    }
}

// --- view and rendering ------------------------------------------------------------

int NdScene::Update()
{
    // The zoom scale is composed with the pending effect scale MS and the pending transform MO.
    // With no manipulation both are identity, so all three matrices are the plain zoom.
    const Matrix4 m0 = Matrix4::Scale(zoom, zoom);
    const Matrix4 ms = m0 * MS;
    const Matrix4 mo = m0 * MO;
    return static_cast<int>(VM_CHECK_CODE_NAMED("NdGroup::Update(m0,ms,mo)", NdGroup::Update(m0, ms, mo)));
}

int NdScene::Render(SImage& target, IPoint zposIn, bool focused)
{
    // Kept so that HitChild and SelectInRect map pointer positions with the origin of the last
    // render.
    zpos = zposIn;
    const int result =
        static_cast<int>(VM_CHECK_CODE_NAMED("NdGroup::Render(img,zpos)", NdGroup::Render(target, zpos)));
    // Frames are drawn for direct children only, around their bounds with the reflection, shifted
    // by zpos into target pixels. They are hidden while a manipulation is previewed.
    if (!manipulating && framePhase >= 0) {
        for (const auto& child : objs) {
            if (!child->selected)
                continue;
            const IRect r = child->GetBounds(true);
            if (!r.IsEmpty())
                (void)target.DashedRect(r.left + zpos.x, r.top + zpos.y, r.Width(), r.Height(), framePhase);
        }
    }
    // Dropped first if it is no longer a selected text, so caretPoints is never read from an
    // object the tree no longer holds.
    CheckActiveText();
    // The caret shows only in phases 6 to 9 of 0..9, and only for a focused view. It is a 2-unit
    // thick black segment between the two caret points, rendered only when closing it produced an
    // outline.
    if (activeText && framePhase > 5 && focused) {
        UiShape caret;
        caret.grad.color = HslColor{0, 0, 0};
        const Point3* p = activeText->caretPoints;
        caret.ThickSegment(p[0].x, p[0].y, p[1].x, p[1].y, 2.0f);
        caret.Close(true);
        if (!caret.pending.empty() || !caret.wol.IsEmpty())
            (void)caret.Render(target, zpos);
    }
    // Marked current whatever the render returned.
    valid = 1;
    return result;
}

int NdScene::ExportRender(SImage& target, IPoint zposIn, float scale)
{
    // Invalidation on both sides keeps layers cached at view zoom out of the export, and layers
    // made at the export scale out of the next view render. All three matrices are the export
    // scale, so a pending manipulation is not exported.
    Invalidate();
    const Matrix4 m1 = Matrix4::Scale(scale, scale);
    (void)VM_CHECK_CODE_NAMED("NdGroup::Update(m1,m1,m1)", NdGroup::Update(m1, m1, m1));
    const int result =
        static_cast<int>(VM_CHECK_CODE_NAMED("NdGroup::Render(img,zpos)", NdGroup::Render(target, zposIn)));
    Invalidate();
    return result;
}

int NdScene::EffectState(int page) const
{
    // Counts of selected shapes and texts are added: at least one of either enables pages 2 to 8.
    const bool shapeOrText = IsSelectedOfType(ND_SHAPE) + IsSelectedOfType(ND_TEXT) > 0;
    // 1 only when the path reads as a nonzero integer. A failed read gives 0, like a disabled
    // effect.
    auto enabled = [this](const char* path) {
        int v = 0;
        return GetInt(path, v) && v ? 1 : 0;
    };
    static constexpr const char* kEnablePaths[] = {"styles.outshad.enable", "styles.outglow.enable",
                                                   "styles.inshad.enable",  "styles.inglow.enable",
                                                   "styles.emboss.enable",  "styles.stroke.enable"};
    switch (page) {
    case 1:
        return 1;
    case 2:
        return shapeOrText ? 1 : -1;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        // Pages 3 to 8 map in order to the six paths, for example page 5 reads
        // styles.inshad.enable.
        return shapeOrText ? enabled(kEnablePaths[page - 3]) : -1;
    case 9:
        // Code -1 is ND_GROUP in the type enum.
        return IsSelectedOfType(-1) ? enabled("styles.glitter.enable") : -1;
    case 10:
        return IsSelectedOfType(-1) ? enabled("styles.reflect.enable") : -1;
    case 11:
        return IsSelectedOfType(ND_TEXT) ? 1 : -1;
    default:
        return -1;
    }
}

void NdScene::SetValue(std::string_view path, const StyleValue& value)
{
    // Any style change makes the scene image stale.
    NdGroup::SetValue(path, value);
    valid = 0;
}

void NdScene::CopyStyle(const NdObj& source)
{
    (void)SaveUndo();
    NdGroup::CopyStyle(source);
    valid = 0;
}

// An empty scene never counts as modified, even when the saved state held objects.
bool NdScene::IsModified() const { return !objs.empty() && !Equals(savedCopy); }

void NdScene::MarkSaved()
{
    // savedCopy is a holder, so CopyTo also copies the settings, and Equals compares them;
    // IsModified therefore notices setting changes too.
    savedCopy.objs.clear();
    CopyTo(savedCopy);
}

void NdScene::RememberStyles()
{
    // Trimmed before the new styles are added, so the list may pass 100 until the next call.
    if (recentStyles.objs.size() > 100)
        recentStyles.objs.resize(100);
    for (auto& child : objs)
        child->RememberStyle(recentStyles);
}

void NdScene::Reset()
{
    ResetView();
    transform = Matrix4();
    // The type code is set back as well, in case loading changed it.
    type = ND_HOLDER;
    objs.clear();
    ClearUndo();
    FreeBitmaps();
}

void NdScene::ResetView()
{
    manipulating = 0;
    clickIndex = 0;
    activeText = nullptr;
    zoom = 1;
    zpos = {};
    MS = Matrix4();
    MO = Matrix4();
    // Only the scene's own flag is cleared; the children keep theirs.
    selected = 0;
    valid = 0;
}

// --- selection ------------------------------------------------------------------------

void NdScene::SyncSelected()
{
    // Only direct children count. A selected object inside a group selects the scene only through
    // its group's flag.
    selected = 0;
    for (const auto& child : objs)
        if (child->selected)
            selected = 1;
}

bool NdScene::RequireSelection()
{
    SyncSelected();
    return VM_CHECK_NAMED("selected!=0", selected != 0);
}

// The point is in target pixels; subtracting zpos gives canvas units. For example, zpos (100, 50)
// and point (130, 70) test canvas (30, 20) against the bounds with the reflection.
bool NdScene::HitChild(const NdObj& child, IPoint point) const
{
    return child.GetBounds(true).Contains(point.x - zpos.x, point.y - zpos.y);
}

void NdScene::ClickSelect(IPoint point, bool add)
{
    valid = 0;
    if (!add) {
        Select(0);
        activeText = nullptr;
    }
    // An index past the end (after deletions) or negative starts again from the top. With no
    // children the loop never runs, so the modulo is never taken.
    const int n = static_cast<int>(objs.size());
    if (clickIndex >= n || clickIndex < 0)
        clickIndex = 0;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        // k counts from the top of the stack and starts at clickIndex. With three children and
        // clickIndex 1, the order is objs[1], objs[0], objs[2]. Repeated clicks on overlapping
        // objects therefore walk down the stack and wrap.
        const int k = (i + clickIndex) % n;
        NdObj& child = *objs[static_cast<size_t>(n - 1 - k)];
        // Already selected children are skipped, so an adding click picks the next unselected
        // object under the point.
        if (child.selected || !HitChild(child, point))
            continue;
        child.Select(1);
        clickIndex = k + 1;
        found = true;
        break;
    }
    // A miss makes the next click start from the top again.
    if (!found)
        clickIndex = 0;
    SyncSelected();
    CheckActiveText();
    if (!activeText)
        ChooseActiveText(true);
}

void NdScene::SelectInRect(const IRect& rect)
{
    valid = 0;
    activeText = nullptr;
    // The rectangle is in target pixels. It adds to the current selection, since nothing is
    // deselected first.
    const IRect canvasRect{rect.left - zpos.x, rect.top - zpos.y, rect.right - zpos.x, rect.bottom - zpos.y};
    for (auto& child : objs)
        if (!child->GetBounds(true).Intersect(canvasRect).IsEmpty())
            child->Select(1);
    SyncSelected();
    ChooseActiveText(true);
}

void NdScene::SelectAll(int flag)
{
    valid = 0;
    Select(flag);
    // Deselecting clears the active text without a search.
    if (!flag) {
        activeText = nullptr;
        return;
    }
    CheckActiveText();
    if (!activeText)
        ChooseActiveText(true);
}

bool NdScene::HitSelected(IPoint point) const
{
    for (const auto& child : objs)
        if (child->selected && HitChild(*child, point))
            return true;
    return false;
}

// Appends without clearing `list`, bottom child first, direct children only.
void NdScene::HitTestAll(IPoint point, std::vector<NdObj*>& list) const
{
    for (const auto& child : objs)
        if (HitChild(*child, point))
            list.push_back(child.get());
}

void NdScene::CheckActiveText()
{
    // Compared by identity only: the pointer is never followed unless the
    // tree still holds it as a selected text.
    if (activeText && !FindSelected(activeText))
        activeText = nullptr;
}

void NdScene::ChooseActiveText(bool downward)
{
    CheckActiveText();
    // The whole tree is searched, so texts inside selected groups count. Their own flags must be
    // set.
    std::vector<NdText*> texts;
    CollectSelectedTexts(*this, texts);
    if (texts.empty())
        return;
    constexpr float kFar = std::numeric_limits<float>::infinity();
    // Example: texts centred at 10, 40 and 70 with 40 active. Downward picks 70. From 70 nothing
    // lies below, so the wrap searches from minus infinity and picks 10. A lone text that is
    // already active yields nothing, and it stays active.
    const float current = activeText ? CentreY(*activeText) : -kFar;
    auto pick = [&](float from) -> NdText* {
        NdText* best = nullptr;
        float bestY = 0;
        for (NdText* t : texts) {
            if (t == activeText)
                continue;
            const float y = CentreY(*t);
            // Comparisons are strict, so a text centred at the same height as the current one is
            // never chosen.
            if (downward ? (y > from && (!best || y < bestY)) : (y < from && (!best || y > bestY))) {
                best = t;
                bestY = y;
            }
        }
        return best;
    };
    if (!activeText)
        downward = true;  // with no current text the search starts from far above
    NdText* next = pick(current);
    // Past the last one the search wraps to the other end.
    if (!next)
        next = pick(downward ? -kFar : kFar);
    if (next)
        activeText = next;
}

// The new line is a copy of the active text. It is placed right after it in the same parent, and
// so sits one step above it.
void NdScene::NewTextLine(const std::string& line)
{
    CheckActiveText();
    if (!activeText)
        return;
    size_t index = 0;
    NdGroup* parent = ParentOf(*this, activeText, index);
    if (!parent)
        return;
    auto copy = std::make_unique<NdText>();
    activeText->CopyTo(*copy);
    activeText->Select(0);
    activeText->Invalidate();
    // Taken from the old text before the copy is moved. A height of 30 moves the copy 40 units
    // along both axes.
    const float d = static_cast<float>(activeText->GetBounds(true).Height()) + 10;
    copy->transform = copy->transform * Matrix4::Translate(d, d);
    copy->Select(1);
    // The copy keeps every style of the original; only its text and caret are new.
    copy->text = line;
    copy->SetCaretToEnd();
    NdText* made = copy.get();
    // index comes from ParentOf and is valid only because a parent was found.
    parent->objs.insert(parent->objs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
    activeText = made;
    valid = 0;
}

// --- manipulation ------------------------------------------------------------------

void NdScene::MoveSelected(float dx, float dy)
{
    if (!RequireSelection())
        return;
    // A preview only: the children stay unchanged until CommitManipulation. Each call replaces MO,
    // so dx and dy are totals since the start, not steps.
    MO = Matrix4::Translate(dx, dy);
    manipulating = 1;
    InvalidateSelected();
    valid = 0;
}

void NdScene::ScaleSelected(float sx, float sy, IPoint c, bool effects)
{
    if (!RequireSelection())
        return;
    const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
    // MO is composed of a move by minus c, the scale and a move by plus c. MS is set only when
    // effects scale too; otherwise it keeps any earlier value of this manipulation.
    MO = Matrix4::Translate(-cx, -cy) * Matrix4::Scale(sx, sy) * Matrix4::Translate(cx, cy);
    if (effects)
        MS = Matrix4::Scale(sx, sy);
    manipulating = 1;
    InvalidateSelected();
    valid = 0;
}

void NdScene::RotateSelected(float angle, IPoint c, float turnX, float turnY, float kh, float kv)
{
    if (!RequireSelection())
        return;
    const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
    // The whole 4x4 product is kept: its z terms let later turns of the same
    // objects compose with this one as turns in space.
    MO = Matrix4::Translate(-cx, -cy) * Matrix4::RotateZ(angle) * Matrix4::RotateX(turnX) * Matrix4::RotateY(turnY) *
         Matrix4::Shear(kh, kv) * Matrix4::Translate(cx, cy);
    manipulating = 1;
    InvalidateSelected();
    valid = 0;
}

void NdScene::CommitManipulation()
{
    if (!manipulating)
        return;
    (void)SaveUndo();
    // M is MO with the zoom scale before it and its inverse after it. In this form the change is
    // written into each selected child's transform.
    const Matrix4 Z = Matrix4::Scale(zoom, zoom);
    const Matrix4 M = Z * MO * Z.Inverse();
    // Children only: the scene's own selected flag must not move the scene.
    for (auto& child : objs)
        child->TransformSelected(M);
    // Both pending matrices are cleared, so the next Update draws the committed transforms without
    // the preview on top.
    MS = Matrix4();
    MO = Matrix4();
    manipulating = 0;
    InvalidateSelected();
    valid = 0;
}
