#pragma once

#include <QList>
#include <QRect>
#include <optional>

// The main window's rectangle as the profile holds it, before it is trusted: it may
// have been written on another desk or by hand.
struct StoredWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool hasPosition = false; // "x" and "y" were both stored
};

// One screen: its whole rectangle and the part windows may use (without panels).
struct ScreenArea {
    QRect whole;
    QRect available;
};

// Where the main window may start, given the screens (the primary one first) and the
// room its frame's title bar needs above the window. The stored rectangle is shrunk to
// the available area of the screen it mostly lies on and moved fully onto it, title
// bar included. No value means the centred default window: no position stored, a size
// that is not positive or far beyond all screens together, a rectangle on no screen, or
// one covering the whole primary screen (a maximized window stored without its flag).
std::optional<QRect> UsableWindowRect(const StoredWindowRect& stored,
                                      const QList<ScreenArea>& screens, int titleRoom);
