/*
 * Classifies a picture path by its extension alone, comparing the text after the last dot against
 * lower-case names, with each character folded by AsciiLower. The file's contents are never read.
 */
#include "display/PictureKind.h"

#include "store/TextCodec.h"

namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only text is folded, so lower must already be lower-case.
        if (AsciiLower(text[i]) != lower[i])
            return false;
    }
    return true;
}

} // namespace

PictureKind PictureKindOf(std::string_view path) {
    // Only the last dot counts: "a.bmp.png" is Png, "photo." has an empty extension, and
    // "dir.bmp/file" gives "bmp/file"; both of the last two are None.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return PictureKind::None;
    const std::string_view extension = path.substr(dot + 1);
    if (EqualsIgnoringCase(extension, "bmp"))
        return PictureKind::Bitmap;
    if (EqualsIgnoringCase(extension, "jpg") || EqualsIgnoringCase(extension, "jpeg"))
        return PictureKind::Jpeg;
    if (EqualsIgnoringCase(extension, "png"))
        return PictureKind::Png;
    return PictureKind::None;
}
