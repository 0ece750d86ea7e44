#pragma once

#include "display/BitmapFile.h"
#include "display/Dib.h"
#include "display/PictureKind.h"

#include <string>

// Reads the picture an entry names, choosing the loader by the file's extension.
// Only bitmaps and JPEG files are read here; a PNG file is the window's to read.
// Plain logic without any toolkit, safe to run on a worker thread.
class CCardPicture {
public:
    // Replaces what was loaded. A JPEG larger than fit is decoded at a reduced scale
    // (see CDib::LoadJpeg); a bitmap is always held whole. False, with the size 0 by
    // 0 and a reason in LastError, when there is nothing to show.
    bool Load(const std::string& path, PictureBox fit = {});
    void Release();

    bool IsLoaded() const { return loaded_; }
    PictureKind Kind() const { return kind_; }
    const std::string& LastError() const { return error_; }

    // The size of what was decoded; 0 and 0 without a picture.
    int Width() const;
    int Height() const;

    // What to draw, as decoded; null without a picture.
    PictureView View() const;

private:
    PictureKind kind_ = PictureKind::None;
    bool loaded_ = false;
    std::string error_;
    CBitmapFile bitmap_;
    CDib dib_;
};
