/*
 * Puts text on the desktop's main clipboard through the Qt application's clipboard object.
 */
#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

void QtClipboard::SetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace platform
