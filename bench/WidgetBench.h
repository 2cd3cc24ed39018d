// Counts the paints a widget receives: the drag benchmarks refuse a run in
// which a frame did not reach the window.
#pragma once

#include <QEvent>
#include <QObject>

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
