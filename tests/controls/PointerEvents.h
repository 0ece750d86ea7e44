#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

// The pointer's arrival and departure as the window system reports them. Sent
// directly: moving the offscreen platform's cursor inside one window reports nothing.
inline void PointerEnters(QWidget* widget, QPoint local) {
    const QPointF global = widget->mapToGlobal(QPointF(local));
    QEnterEvent enter(local, widget->mapTo(widget->window(), local), global);
    QApplication::sendEvent(widget, &enter);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline void PointerLeaves(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}
