// The platform layer: a window base class over QWidget with the handlers the
// custom-drawn interface is written against (paint, mouse, keys, timers by id,
// size), private messages (number, wParam, lParam) posted in order or sent at
// once, mouse capture, and the one-blit copy of an off-screen SImage.
// It knows nothing of Velmora's own windows.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <map>

class QPainter;
class SImage;

namespace ui {

// A QImage over the SImage's own pixels (premultiplied ARGB32 has the same
// layout); valid while the SImage is. `.copy()` it to keep it longer.
QImage ImageView(const SImage& image);

// What a key or mouse handler learns about the modifier keys.
struct KeyState {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Window() override;

    // The control identifier (wParam of the notifications a control posts).
    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }

    // Queued: delivered from the event loop, in the order posted.
    void PostMessage(int msg, intptr_t wParam = 0, intptr_t lParam = 0);
    // Immediate: runs OnMessage now and returns its answer.
    intptr_t SendMessage(int msg, intptr_t wParam = 0, intptr_t lParam = 0);
    // Posts to `target` when it is a Window; does nothing otherwise.
    static void PostTo(QObject* target, int msg, intptr_t wParam = 0, intptr_t lParam = 0);

    // Timers by our own id; setting a running id restarts it with the new period.
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool HasTimer(int id) const { return timers_.count(id) != 0; }

    // Mouse capture: while set, moves and the release come here wherever the pointer is.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const { return captured_; }

    // The one blit of an off-screen image: a QImage wrapping the SImage buffer
    // (premultiplied ARGB32 has the same layout), drawn at (x, y).
    static void ToDevice(QPainter& painter, const SImage& image, int x, int y);
    // How many blits ToDevice has made in this process (tests check that a
    // paint is exactly one).
    static int64_t BlitCount();

    // Handlers. Coordinates are client pixels.
    virtual void OnPaint(QPainter& painter) {}
    virtual void OnMouseMove(KeyState keys, int x, int y) {}
    virtual void OnLButtonDown(KeyState keys, int x, int y) {}
    virtual void OnLButtonUp(KeyState keys, int x, int y) {}
    virtual void OnLButtonDblClk(KeyState keys, int x, int y) {}
    virtual void OnRButtonDown(KeyState keys, int x, int y) {}
    virtual void OnRButtonUp(KeyState keys, int x, int y) {}
    // True when used; else the wheel goes on to the parent.
    virtual bool OnMouseWheel(KeyState keys, int delta, int x, int y) { return false; }
    virtual void OnMouseLeave() {}
    // Key-down: true when used (else it goes on to the parent).
    virtual bool OnKeyDown(int key, KeyState keys) { return false; }
    // A typed character (UTF-8); true when used.
    virtual bool OnChar(const std::string& text) { return false; }
    virtual void OnTimer(int id) {}
    virtual void OnSize(int width, int height) {}
    virtual intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) { return 0; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int id_ = 0;
    bool captured_ = false;
    std::map<int, int> timers_;  // our id -> Qt's timer id
};

}  // namespace ui
