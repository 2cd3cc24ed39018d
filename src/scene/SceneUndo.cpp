// NdScene: the undo history of whole-scene snapshots and the release of
// pictures that neither the scene nor the history uses.
#include "base/Check.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"

bool NdScene::SaveUndo()
{
    // When the snapshot at pundo already equals the scene, nothing is recorded and the call
    // returns false.
    if (pundo >= 0 && static_cast<size_t>(pundo) < undoes.size() && undoes[static_cast<size_t>(pundo)]->Equals(*this))
        return false;
    // Snapshots after pundo (the redo states) are dropped; with pundo -1 the list empties. After
    // the push, pundo indexes the newest snapshot.
    undoes.resize(static_cast<size_t>(pundo + 1));
    auto snapshot = std::make_unique<NdSceneHolder>();
    CopyTo(*snapshot);
    undoes.push_back(std::move(snapshot));
    (void)VM_CHECK_NAMED("pundo==undoes.size()-2", pundo == static_cast<int>(undoes.size()) - 2);
    pundo = static_cast<int32_t>(undoes.size()) - 1;
    // This may clear the whole history when its pictures pass the limit.
    FreeBitmaps();
    return true;
}

bool NdScene::CanUndo() const { return pundo >= 0; }

bool NdScene::CanRedo() const { return !undoes.empty() && pundo < static_cast<int>(undoes.size()) - 2; }

namespace {

void Restore(NdScene& scene, const NdSceneHolder& snapshot)
{
    scene.objs.clear();
    // The cleared children are destroyed, so activeText must not keep pointing at one of them.
    scene.activeText = nullptr;
    snapshot.CopyTo(scene);
    scene.manipulating = 0;
    scene.MS = Matrix4();
    scene.MO = Matrix4();
    scene.valid = 0;
}

}  // namespace

void NdScene::Undo()
{
    if (!VM_CHECK_NAMED("pundo<(int)undoes.size()", pundo < static_cast<int>(undoes.size())))
        return;
    // Refused like an unavailable command: there is nothing to go back to.
    if (pundo < 0)
        return;
    // At the newest snapshot the current scene is saved first so that Redo can return to it.
    // Example: [S0] with pundo 0 gives [S0, S1], restores S0 and leaves pundo -1.
    if (pundo == static_cast<int>(undoes.size()) - 1) {
        if (SaveUndo())
            --pundo;
        // Pictures beyond the limit may have emptied the history just now.
        if (pundo < 0)
            return;
    }
    Restore(*this, *undoes[static_cast<size_t>(pundo)]);
    --pundo;
}

void NdScene::Redo()
{
    ++pundo;
    if (!VM_CHECK_NAMED("(pundo>=0)&&(pundo<((int)undoes.size())-1)",
                        pundo >= 0 && pundo < static_cast<int>(undoes.size()) - 1)) {
        --pundo;
        return;
    }
    // Undo leaves pundo one below the snapshot it restored, so redo takes pundo + 1.
    Restore(*this, *undoes[static_cast<size_t>(pundo) + 1]);
}

void NdScene::ClearUndo()
{
    undoes.clear();
    pundo = -1;
}

bool NdScene::DropUnchangedUndo(int32_t depth)
{
    if (depth < 0 || pundo != depth || static_cast<size_t>(depth) + 1 != undoes.size() ||
        !undoes.back()->Equals(*this))
        return false;
    undoes.pop_back();
    --pundo;
    return true;
}

void NdScene::FreeBitmaps()
{
    std::vector<std::string> undoIds, liveIds;
    for (const auto& snapshot : undoes)
        snapshot->CollectBitmapIds(undoIds);
    CollectBitmapIds(liveIds);
    savedCopy.CollectBitmapIds(liveIds);
    // When the history's pictures pass the limit, the whole history goes and the store is freed
    // again against the live ids only.
    if (StBase::bitman.FreeBitmaps(undoIds, liveIds) <= kMaxUndoPictureBytes)
        return;
    ClearUndo();
    (void)VM_CHECK_NAMED("StBase::bitman.FreeBitmaps(ub2,fb)==0", StBase::bitman.FreeBitmaps({}, liveIds) == 0);
}
