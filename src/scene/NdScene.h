// NdScene: the document. The root of the object tree with the document
// settings (NdSceneHolder), the view state, the selection and the text being
// edited, and an undo history of whole-scene snapshots.
//
// Sources: NdScene.cpp (view, rendering, export area, effect state, styles,
// selection, manipulation), SceneCommands.cpp (commands on the selection),
// SceneUndo.cpp (undo history and picture release), ProjectFile.cpp (project
// files).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/Matrix4.h"
#include "scene/NdSceneHolder.h"

class NdText;

class NdScene : public NdSceneHolder {
public:
    // Pictures kept only for the undo history beyond this drop the history.
    static constexpr size_t kMaxUndoPictureBytes = 0x6400000;  // 100 MiB

    // `valid` (from NdObj): the scene image is current.
    int32_t manipulating = 0;
    int32_t framePhase = 0;  // 0..9; negative hides the selection frames
    int32_t clickIndex = 0;
    float zoom = 1;
    IPoint zpos;
    Matrix4 MS;
    Matrix4 MO;
    NdText* activeText = nullptr;
    std::vector<std::unique_ptr<NdSceneHolder>> undoes;
    int32_t pundo = -1;
    NdSceneHolder savedCopy;
    NdGroup recentStyles;  // four fixed entries, then the recent styles

    NdScene();

    using NdSceneHolder::Render;
    using NdSceneHolder::Update;

    // --- view and rendering (NdScene.cpp) -------------------------------------
    int Update();
    // Draws the scene, the selection frames and the caret.
    int Render(SImage& target, IPoint zpos, bool focused);
    int ExportRender(SImage& target, IPoint zpos, float scale);
    // 1, 0 or -1 for a page of the style dialog.
    int EffectState(int page) const;
    void SetValue(std::string_view path, const StyleValue& value) override;
    void CopyStyle(const NdObj& source) override;
    bool IsModified() const;
    // The scene becomes the saved state (after saving or opening).
    void MarkSaved();
    void RememberStyles();
    // Empties the document: view state, children, history; settings default.
    void Reset();

    // --- selection (NdScene.cpp) ------------------------------------------------
    void ClickSelect(IPoint point, bool add);
    void SelectInRect(const IRect& rect);
    void SelectAll(int flag);
    bool HitSelected(IPoint point) const;
    void HitTestAll(IPoint point, std::vector<NdObj*>& list) const;
    // Keeps the active text while it is still a selected text; else drops it.
    void CheckActiveText();
    // Moves the active text to the nearest selected text below (downward) or
    // above; with none active, the topmost one.
    void ChooseActiveText(bool downward = true);
    void NewTextLine(const std::string& text);

    // --- manipulation (NdScene.cpp) ---------------------------------------------
    void MoveSelected(float dx, float dy);
    void ScaleSelected(float sx, float sy, IPoint c, bool effects);
    void RotateSelected(float angle, IPoint c, float turnX, float turnY, float kh, float kv);
    void CommitManipulation();

    // --- commands on the selection (SceneCommands.cpp) -------------------------
    void DeleteSelected();
    void DuplicateSelected();
    bool GroupSelected();
    bool UngroupSelected();
    bool SplitSelected();
    bool CanBringToFront() const;
    bool CanSendToBack() const;
    bool CanBringForward() const;
    bool CanSendBackward() const;
    void BringToFront();
    void SendToBack();
    void BringForward();
    void SendBackward();
    void SwapUp(int i);
    void SwapDown(int i);
    void MoveToTop(int i);
    void MoveToBottom(int i);
    void DeleteAt(int i);
    void DeleteAllOfType(int code);
    void ReplaceSelected(const NdObj& library);

    // --- undo (SceneUndo.cpp) ----------------------------------------------------
    bool SaveUndo();
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void ClearUndo();
    // Takes back the newest step when it is the last one recorded
    // (`depth` = pundo right after recording it) and the scene still
    // equals it: a step that changed nothing is no step. True when dropped.
    bool DropUnchangedUndo(int32_t depth);
    void FreeBitmaps();

    // --- project files (ProjectFile.cpp) -----------------------------------------
    // Opens a project. On failure this scene, its undo history and its
    // pictures stay as they were, and false comes back; a packed file has
    // shown "File could not be opened: " + path, a JSON file shows nothing
    // (the caller may say so).
    [[nodiscard]] bool OpenProject(const std::string& path);
    void SaveProject(const std::string& path);
    // The two readers behind OpenProject, over bytes already in memory (the
    // scene must be empty). No message; false on any failure.
    [[nodiscard]] bool ReadPacked(const std::vector<uint8_t>& bytes);
    [[nodiscard]] bool ReadJsonText(const std::string& text);

private:
    // Interaction state cleared, zoom 1, origin (0, 0), no manipulation.
    void ResetView();
    // Takes over a scene read by OpenProject as the new, saved document.
    void AdoptLoaded(NdScene& loaded);
    // The scene's selected flag follows its children.
    void SyncSelected();
    // Reports "selected!=0" and answers false when nothing is selected.
    bool RequireSelection();
    bool HitChild(const NdObj& child, IPoint point) const;
};

// Reads the children of `group` from a JSON description ("obj", bottom first).
[[nodiscard]] bool ReadJsonChildren(NdGroup& group, const Json::Value& value, int depth);
