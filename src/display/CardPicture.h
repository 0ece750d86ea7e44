#pragma once

#include "display/BitmapFile.h"
#include "display/Dib.h"
#include "display/PictureKind.h"

#include <string>

// The picture of the entry shown on the card. A picture is read once per selection:
// the first paint after ClearLoaded loads it and later paints reuse it. A picture that
// fails to load is tried again at every paint until the next selection.
class CCardPicture {
public:
    // A new entry was selected.
    void ClearLoaded() { loaded_ = false; }

    // At a paint: makes sure the picture named by path is loaded, choosing the loader
    // by its extension. False, with the size 0 by 0, when there is none to show.
    bool EnsureLoaded(const std::string& path);

    bool IsLoaded() const { return loaded_; }
    PictureKind Kind() const { return kind_; }

    // The size the card reserves for the picture; 0 and 0 without one.
    int Width() const;
    int Height() const;

    // What to draw at the picture's place, at its natural size; null without one.
    PictureView View() const;

    // Changes with every picture loaded, so a host can convert a picture once and
    // keep the result for later paints.
    unsigned Serial() const { return serial_; }

private:
    void Release();

    PictureKind kind_ = PictureKind::None;
    bool loaded_ = false;
    unsigned serial_ = 0;
    CBitmapFile bitmap_;
    CDib dib_;
};
