#include "display/CardPicture.h"

bool CCardPicture::EnsureLoaded(const std::string& path) {
    kind_ = PictureKindOf(path);
    if (path.empty() || kind_ == PictureKind::None) {
        Release();
        return false;
    }
    if (loaded_)
        return true;
    Release();
    loaded_ = kind_ == PictureKind::Bitmap ? LoadBitmapFile(path, bitmap_) : dib_.LoadJpeg(path);
    if (loaded_)
        ++serial_;
    return loaded_;
}

void CCardPicture::Release() {
    loaded_ = false;
    bitmap_.Release();
    dib_.Release();
}

PictureView CCardPicture::View() const {
    if (!loaded_)
        return {};
    return kind_ == PictureKind::Bitmap ? bitmap_.View() : dib_.View();
}

int CCardPicture::Width() const {
    return View().width;
}

int CCardPicture::Height() const {
    return View().height;
}
