// MainView: the canvas. Shows the scene at the current zoom over the cached
// backdrop (page, grid, gradient surround) and turns mouse input into scene
// operations: click and Ctrl+click selection cycling through stacked objects,
// the rubber band, dragging the selection. Draws into `si` and blits it once.
//
// Drag modes: -1 idle, 0 pressed without movement yet, 1 moving the
// selection, 2 rubber band. -1 -> 0 (press) -> 1 or 2 (first move) -> -1
// (release); a release in mode 0 is a click.
//
// Keys: with an active text, typing, caret keys, Backspace and Delete edit
// it; Tab, Enter, Page Down and Down move to the next selected text below,
// Page Up and Up to the next above; each shows the caret again at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/SImage.h"
#include "ui/canvas/Ruler.h"
#include "ui/platform/Window.h"

class NdScene;
class NdObj;

namespace ui {

class ViewScroll;
class SMenu;

class MainView : public Window {
    Q_OBJECT
public:
    static constexpr int kTimer = 2;

    MainView(NdScene& scene, QWidget* parent = nullptr);
    ~MainView() override;

    // Identifier IDC_MVIEW, visible, the 100 ms phase timer running.
    void Create(QWidget* parent, const QRect& rect);
    void SetBars(ViewScroll* h, ViewScroll* v, Ruler* hr, Ruler* vr);
    // Who receives 1037, 1039, 1044, 1046 and 1047 (the main window).
    void SetNotifyTarget(Window* target) { notify_ = target; }
    // Off: mouse and timer input are ignored; the capture is released.
    void SetActive(bool on);

    [[nodiscard]] bool DrawToBuf(int dx, int dy);
    // The backdrop is built anew on the next paint (new page settings).
    void DropBackground() { bgWidth_ = -1; }
    [[nodiscard]] bool MakeBackground(int dx, int dy, IPoint zpos);

    const SImage& Frame() const { return si; }
    const IRect& PageRect() const { return page_; }
    int DragMode() const { return dragMode_; }
    IPoint Origin() const { return zpos_; }

    std::string projectPath;
    std::string projectTitle;

    void OnPaint(QPainter& painter) override;
    void OnMouseMove(KeyState keys, int x, int y) override;
    void OnLButtonDown(KeyState keys, int x, int y) override;
    void OnLButtonUp(KeyState keys, int x, int y) override;
    void OnLButtonDblClk(KeyState keys, int x, int y) override;
    void OnRButtonUp(KeyState keys, int x, int y) override;
    void OnMouseLeave() override;
    // Keys and characters go to the active text first (TextKeys.h).
    bool OnKeyDown(int key, KeyState keys) override;
    bool OnChar(const std::string& text) override;
    void OnTimer(int id) override;
    void OnSize(int w, int h) override;
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override;

protected:
    // Tab moves between the selected texts here, not between widgets.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void ShowCaretAgain();
    void Notify(int msg, intptr_t wParam = 0, intptr_t lParam = 0);
    void OpenContextMenu(int x, int y);
    void RunMenuCommand(int item);
    IRect BandRect() const;

    NdScene& scene_;
    SImage si;
    SImage bi;
    ViewScroll* hscr_ = nullptr;
    ViewScroll* vscr_ = nullptr;
    Ruler* hrul_ = nullptr;
    Ruler* vrul_ = nullptr;
    Window* notify_ = nullptr;

    // What the cached backdrop was built with.
    IRect page_;
    int bgWidth_ = -1, bgHeight_ = -1;
    RulerSpacing bgH_, bgV_;
    uint32_t bgColour_ = 0;
    int bgGrid_ = -1;

    IPoint zpos_;
    int dragMode_ = -1;
    IPoint press_;
    IPoint corner_;
    bool active_ = true;
    int phase_ = 0;
    std::unique_ptr<SMenu> menu_;
    std::vector<NdObj*> menuObjects_;
};

}  // namespace ui
