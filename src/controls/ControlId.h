#pragma once

#include <QObject>
#include <QString>

// Every control of a window has a fixed number by which the program, its menus and the
// tests know it. The number is the control's object name, so that a window can be driven
// and inspected without a handle on each of its widgets.
namespace controls {

// The object name a control with this number carries.
inline QString ControlName(int id) {
    return QString::number(id);
}

// Gives object its number and hands it back, so that it can be named where it is made.
template <typename T> T* Named(T* object, int id) {
    object->setObjectName(ControlName(id));
    return object;
}

// The child of parent numbered id, or null when there is none of type T.
template <typename T>
T* FindControl(const QObject& parent, int id,
               Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    return parent.findChild<T*>(ControlName(id), options);
}

} // namespace controls
