/*
 * Implements the Window base. Qt's paint, mouse, key, wheel, timer and resize events are unpacked
 * into the virtual On* handlers. Private messages travel as a registered QEvent type, which
 * event() hands to OnMessage. Timers live in a map from the caller's id to Qt's id. Capture is a
 * flag, backed by a Qt mouse grab when one can be made. ToDevice draws an SImage through a QImage
 * that wraps its buffer, and counts each draw.
 */
#include "ui/platform/Window.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include "imaging/SImage.h"

namespace ui {

namespace {

// Registered once at static initialisation, so every MessageEvent shares one type that no other
// event uses.
const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent final : public QEvent {
public:
    MessageEvent(int m, intptr_t w, intptr_t l) : QEvent(kMessageEventType), msg(m), wParam(w), lParam(l) {}
    int msg;
    intptr_t wParam;
    intptr_t lParam;
};

KeyState KeysOf(Qt::KeyboardModifiers m)
{
    return {(m & Qt::ControlModifier) != 0, (m & Qt::ShiftModifier) != 0, (m & Qt::AltModifier) != 0};
}

}  // namespace

Window::Window(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setMouseTracking(true);
    // Every pixel comes from one blit: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Window::~Window() = default;

// Qt takes ownership of the posted event and deletes it after delivery.
void Window::PostMessage(int msg, intptr_t wParam, intptr_t lParam)
{
    // Events posted to one receiver are delivered in the order posted.
    QCoreApplication::postEvent(this, new MessageEvent(msg, wParam, lParam));
}

intptr_t Window::SendMessage(int msg, intptr_t wParam, intptr_t lParam) { return OnMessage(msg, wParam, lParam); }

void Window::PostTo(QObject* target, int msg, intptr_t wParam, intptr_t lParam)
{
    if (auto* w = qobject_cast<Window*>(target))
        w->PostMessage(msg, wParam, lParam);
}

void Window::SetTimer(int id, int periodMs)
{
    // Killing first makes a repeated id restart. If Qt cannot start the timer, the id stays unset
    // and HasTimer answers false.
    KillTimer(id);
    const int qtId = startTimer(periodMs, Qt::PreciseTimer);
    if (qtId != 0)
        timers_[id] = qtId;
}

void Window::KillTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it->second);
    timers_.erase(it);
}

void Window::SetCapture()
{
    // The flag is set even while hidden, so HasCapture reports the request though no grab was
    // made.
    captured_ = true;
    // An explicit grab needs a mapped window; while a button is held Qt
    // already sends every move and the release to the pressed widget.
    if (isVisible() && QWidget::mouseGrabber() != this)
        grabMouse();
}

void Window::ReleaseCapture()
{
    if (!captured_)
        return;
    captured_ = false;
    // Released only when this widget holds the grab, so a grab held by another widget is left
    // alone.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

namespace {
int64_t blits = 0;
}  // namespace

int64_t Window::BlitCount() { return blits; }

QImage ImageView(const SImage& image)
{
    // Stride is w * 4 bytes, one 32-bit pixel each with no row padding. The QImage shares the
    // buffer rather than copying it.
    return QImage(reinterpret_cast<const uchar*>(image.buf), image.w, image.h, image.w * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

void Window::ToDevice(QPainter& painter, const SImage& image, int x, int y)
{
    // An invalid image is skipped and not counted.
    if (!image.IsValid())
        return;
    ++blits;
    painter.drawImage(x, y, ImageView(image));
}

bool Window::event(QEvent* e)
{
    if (e->type() == kMessageEventType) {
        auto* m = static_cast<MessageEvent*>(e);
        OnMessage(m->msg, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(e);
}

void Window::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnPaint(painter);
}

void Window::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(KeysOf(e->modifiers()), p.x(), p.y());
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(KeysOf(e->modifiers()), p.x(), p.y());
}

void Window::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(KeysOf(e->modifiers()), p.x(), p.y());
    else if (e->button() == Qt::RightButton)
        OnRButtonUp(KeysOf(e->modifiers()), p.x(), p.y());
}

// A second right press within the double-click time arrives here; it is passed on as another right
// press so that none is lost.
void Window::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk(KeysOf(e->modifiers()), p.x(), p.y());
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(KeysOf(e->modifiers()), p.x(), p.y());
}

void Window::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    OnMouseMove(KeysOf(e->modifiers()), p.x(), p.y());
}

void Window::wheelEvent(QWheelEvent* e)
{
    const QPoint p = e->position().toPoint();
    // Ignoring the event lets Qt pass the wheel on to the parent widget.
    if (!OnMouseWheel(KeysOf(e->modifiers()), e->angleDelta().y(), p.x(), p.y()))
        e->ignore();
}

void Window::leaveEvent(QEvent*) { OnMouseLeave(); }

void Window::keyPressEvent(QKeyEvent* e)
{
    // The key handler comes first. Only an unused key is tried as text, and never with Ctrl held,
    // so Ctrl+C does not type a c.
    bool used = OnKeyDown(e->key(), KeysOf(e->modifiers()));
    const QString text = e->text();
    // Characters below 32 (controls, Enter, Tab) are keys, not text.
    if (!used && !text.isEmpty() && text.at(0).unicode() >= 32 && !(e->modifiers() & Qt::ControlModifier))
        used = OnChar(text.toStdString());
    if (used)
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void Window::timerEvent(QTimerEvent* e)
{
    // Qt's id is mapped back to ours by a linear search; a timer not found here goes to QWidget.
    for (const auto& [id, qtId] : timers_)
        if (qtId == e->timerId()) {
            OnTimer(id);
            return;
        }
    QWidget::timerEvent(e);
}

void Window::resizeEvent(QResizeEvent*) { OnSize(width(), height()); }

}  // namespace ui
