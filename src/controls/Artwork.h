#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures, drawn in code and cached, under the resource numbers the
// main window asks for them by.
namespace artwork {

// Tool button bitmaps, 24 × 24: Add 198/199, Delete 200/201/202, Call 203/204/205,
// Email 206/207/208, Exit 209/210, Find 211/212/219, Print 253/254/255 (normal,
// disabled and highlight in the order of the main window's table). Null for other ids.
QPixmap ToolBitmap(int resourceId);

// Navigation icons, 16 × 16: 154 the next entry (down), 155 the previous one (up).
QPixmap NavigationIcon(int resourceId);

// List bitmaps, 16 × 15, transparent background: 236 a group (folder with people),
// 237 an entry (contact card).
QPixmap ListBitmap(int resourceId);

// The About box picture 215, 64 × 64.
QPixmap AboutPicture();

// The program icon 128 and the tray icon 214, in the usual icon sizes.
QIcon AppIcon(int resourceId = 128);

// Any bitmap by its number (tool, list and About box bitmaps); null when unknown.
QPixmap Bitmap(int resourceId);

// Animation 229: a contact card flipping over once, frame by frame.
constexpr int kAnimationFrames = 14;
constexpr int kAnimationWidth = 57;
constexpr int kAnimationHeight = 52;
QImage AnimationFrame(int index);

} // namespace artwork
