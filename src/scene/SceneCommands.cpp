// NdScene: the commands on the selection and on children by index. The caller
// records the undo step before each (ReplaceSelected records its own).
#include <algorithm>
#include <cmath>

#include "scene/NdFactory.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

// A selected child with an unselected one above it (toward the front) or
// below it (toward the back).
bool CanMove(const std::vector<std::unique_ptr<NdObj>>& objs, bool towardFront)
{
    // A single child has nothing to move past, so fewer than two children never allow a move in
    // either direction.
    if (objs.size() < 2)
        return false;
    // Set once an unselected child has been passed on the walk from the destination end; a
    // selected child met after that can still move. Example toward the front with [U, S, S]: the
    // reverse walk sees S, S, U and returns false, because the selection already sits at the
    // front.
    bool seenUnselected = false;
    if (towardFront) {
        for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
            if (!(*it)->selected)
                seenUnselected = true;
            else if (seenUnselected)
                return true;
        }
    } else {
        for (const auto& child : objs) {
            if (!child->selected)
                seenUnselected = true;
            else if (seenUnselected)
                return true;
        }
    }
    // Reached when every selected child already lies beyond all unselected ones in that direction,
    // or when nothing is selected.
    return false;
}

// The sign test comes before the cast, so -1 is refused instead of becoming a huge size_t.
bool InRange(int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

}  // namespace

void NdScene::DeleteSelected()
{
    // Every selected child is removed and destroyed; the calls after it run on the shortened list.
    std::erase_if(objs, [](const auto& child) { return child->selected != 0; });
    CheckActiveText();
    SyncSelected();
    valid = 0;
}

void NdScene::DuplicateSelected()
{
    // The walk goes from the back, so inserting a copy at i + 1 shifts no index still to be
    // visited, and no copy is visited again. Example: [A*, B*] gives [A, A*', B, B*'], each copy
    // just in front of its source.
    for (size_t i = objs.size(); i-- > 0;) {
        NdObj& source = *objs[i];
        if (!source.selected)
            continue;
        // A child whose type MakeObject cannot build is skipped and stays selected.
        std::unique_ptr<NdObj> copy = MakeObject(source.type);
        if (!copy)
            continue;
        source.CopyTo(*copy);
        // The copy is offset by 10, 10 and takes over the selection from its source.
        copy->Transform(Matrix4::Translate(10, 10));
        copy->Select(1);
        copy->Invalidate();
        source.Select(0);
        source.Invalidate();
        objs.insert(objs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copy));
    }
    CheckActiveText();
    SyncSelected();
    valid = 0;
}

bool NdScene::GroupSelected()
{
    const bool done = NdGroup::GroupSelected(zoom);
    CheckActiveText();
    SyncSelected();
    valid = 0;
    return done;
}

bool NdScene::UngroupSelected()
{
    const bool done = NdGroup::UngroupSelected();
    CheckActiveText();
    SyncSelected();
    Invalidate();
    valid = 0;
    return done;
}

// Splitting is the second half of the group's ungroup rule: it applies when
// no selected child is a group.
bool NdScene::SplitSelected()
{
    // Any selected group refuses the split, which then returns false and changes nothing.
    for (const auto& child : objs)
        if (child->selected && child->type == ND_GROUP)
            return false;
    return UngroupSelected();
}

// Bringing forward and bringing to front share one test: each is possible exactly when some
// selected child has an unselected child in front of it. The same holds toward the back.
bool NdScene::CanBringToFront() const { return CanMove(objs, true); }
bool NdScene::CanSendToBack() const { return CanMove(objs, false); }
bool NdScene::CanBringForward() const { return CanMove(objs, true); }
bool NdScene::CanSendBackward() const { return CanMove(objs, false); }

void NdScene::BringToFront()
{
    if (objs.size() < 2)
        return;
    // Unselected children come first and the selected ones follow at the end, the front, each side
    // keeping its order. Example: [A*, B, C*, D] becomes [B, D, A*, C*].
    std::stable_partition(objs.begin(), objs.end(), [](const auto& child) { return !child->selected; });
    Invalidate();
    valid = 0;
}

void NdScene::SendToBack()
{
    if (objs.size() < 2)
        return;
    std::stable_partition(objs.begin(), objs.end(), [](const auto& child) { return child->selected != 0; });
    Invalidate();
    valid = 0;
}

void NdScene::BringForward()
{
    if (objs.size() < 2)
        return;
    // The walk starts at the second-to-last index and goes down, so a block of selected children
    // moves up as a whole. Example: [A*, B*, C] turns into [A*, C, B*] at i = 1 and then [C, A*,
    // B*] at i = 0.
    for (size_t i = objs.size() - 1; i-- > 0;)
        if (objs[i]->selected && !objs[i + 1]->selected)
            std::swap(objs[i], objs[i + 1]);
    Invalidate();
    valid = 0;
}

void NdScene::SendBackward()
{
    if (objs.size() < 2)
        return;
    // This mirrors BringForward: the walk goes upward, so a selected block steps back together.
    for (size_t i = 1; i < objs.size(); ++i)
        if (objs[i]->selected && !objs[i - 1]->selected)
            std::swap(objs[i], objs[i - 1]);
    Invalidate();
    valid = 0;
}

void NdScene::SwapUp(int i)
{
    if (!InRange(i, objs.size()) || !InRange(i + 1, objs.size()))
        return;
    std::swap(objs[static_cast<size_t>(i)], objs[static_cast<size_t>(i) + 1]);
    Invalidate();
    valid = 0;
}

void NdScene::SwapDown(int i)
{
    if (!InRange(i, objs.size()) || !InRange(i - 1, objs.size()))
        return;
    std::swap(objs[static_cast<size_t>(i)], objs[static_cast<size_t>(i) - 1]);
    Invalidate();
    valid = 0;
}

void NdScene::MoveToTop(int i)
{
    if (!InRange(i, objs.size()))
        return;
    // The child at i moves to the end (the front) and the others keep their order. Example: [A, B,
    // C, D] with i = 1 becomes [A, C, D, B].
    auto it = objs.begin() + i;
    std::rotate(it, it + 1, objs.end());
    Invalidate();
    valid = 0;
}

void NdScene::MoveToBottom(int i)
{
    if (!InRange(i, objs.size()))
        return;
    auto it = objs.begin() + i;
    // The child at i moves to index 0. Example: [A, B, C, D] with i = 2 becomes [C, A, B, D].
    std::rotate(objs.begin(), it, it + 1);
    Invalidate();
    valid = 0;
}

void NdScene::DeleteAt(int i)
{
    if (!InRange(i, objs.size()))
        return;
    objs.erase(objs.begin() + i);
    CheckActiveText();
    SyncSelected();
    valid = 0;
}

void NdScene::DeleteAllOfType(int code)
{
    // Removal goes by type code alone, selected or not.
    std::erase_if(objs, [code](const auto& child) { return child->type == code; });
    CheckActiveText();
    SyncSelected();
    valid = 0;
}

void NdScene::ReplaceSelected(const NdObj& library)
{
    (void)SaveUndo();
    // The copy is updated with Z so that its bounds are in canvas pixels, like the old object's. M
    // is built in pixels and wrapped as Z * M * Zi, so the transform given to the copy works in
    // object units.
    const Matrix4 Z = Matrix4::Scale(zoom, zoom);
    const Matrix4 Zi = Z.Inverse();
    for (auto& slot : objs) {
        NdObj& old = *slot;
        if (!old.selected)
            continue;
        std::unique_ptr<NdObj> copy = MakeObject(library.type);
        if (!copy)
            continue;
        library.CopyTo(*copy);
        copy->Select(1);
        int base = 0;
        const NdObj* styleSource = nullptr;
        // A mask group gives the style of its base child; any other object gives its own shape
        // style. When neither applies, the copy keeps the library's style.
        if (old.IsMaskGroup(&base))
            styleSource = static_cast<const NdGroup&>(old).objs[static_cast<size_t>(base)].get();
        else
            styleSource = old.AsShape();
        if (styleSource)
            copy->CopyStyle(*styleSource);

        // Both boxes in canvas pixels at the current view.
        (void)copy->Update(Z, Z, Z);
        const IRect oldBox = old.GetBounds(false);
        const IRect newBox = copy->GetBounds(false);
        const double oldArea = static_cast<double>(oldBox.Width()) * oldBox.Height();
        const double newArea = static_cast<double>(newBox.Width()) * newBox.Height();
        // k matches the area and keeps the new aspect. Example: old 200x100 (20000) and new 50x50
        // (2500) give k = sqrt(8), about 2.83, so the copy becomes about 141x141. An empty box on
        // either side gives k = 1, so the copy is only centred.
        const float k = oldArea > 0 && newArea > 0 ? static_cast<float>(std::sqrt(oldArea / newArea)) : 1.0f;
        const float ox = (oldBox.left + oldBox.right) / 2.0f, oy = (oldBox.top + oldBox.bottom) / 2.0f;
        const float nx = (newBox.left + newBox.right) / 2.0f, ny = (newBox.top + newBox.bottom) / 2.0f;
        const Matrix4 M = Matrix4::Translate(-nx, -ny) * Matrix4::Scale(k, k) * Matrix4::Translate(ox, oy);
        copy->Transform(Z * M * Zi);
        copy->Invalidate();
        // Assigning to the slot destroys the old object in place.
        slot = std::move(copy);
    }
    CheckActiveText();
    SyncSelected();
    valid = 0;
}
