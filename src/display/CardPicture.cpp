/*
 * Chooses a loader by the path's picture kind and holds the result until the next Load or Release.
 * Load releases first, so a failed load leaves View empty. kind_ then decides whether View reads
 * the bitmap or the DIB.
 */
#include "display/CardPicture.h"

bool CCardPicture::Load(const std::string& path, PictureBox fit) {
    Release();
    kind_ = PictureKindOf(path);
    switch (kind_) {
    case PictureKind::None:
        error_ = "Not a kind of picture that is shown";
        return false;
    case PictureKind::Png:
        error_ = "PNG pictures are read by the window";
        return false;
    case PictureKind::Bitmap:
        loaded_ = LoadBitmapFile(path, bitmap_);
        if (!loaded_)
            error_ = "Not a bitmap file that can be shown";
        return loaded_;
    case PictureKind::Jpeg:
        loaded_ = dib_.LoadJpeg(path, fit);
        if (!loaded_)
            error_ = dib_.LastError();
        return loaded_;
    }
    // Reached only for a kind_ value outside the four handled cases.
    return false;
}

void CCardPicture::Release() {
    loaded_ = false;
    error_.clear();
    bitmap_.Release();
    dib_.Release();
}

PictureView CCardPicture::View() const {
    if (!loaded_)
        return {};
    // Width and Height read this view, so both are 0 when nothing is loaded.
    return kind_ == PictureKind::Bitmap ? bitmap_.View() : dib_.View();
}

int CCardPicture::Width() const {
    return View().width;
}

int CCardPicture::Height() const {
    return View().height;
}
