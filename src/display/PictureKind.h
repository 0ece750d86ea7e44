#pragma once

#include <string_view>

enum class PictureKind { None, Bitmap, Jpeg };

// Chosen by the text after the last "." of the path, without regard to case: "bmp" is
// a bitmap file, "jpg" a JPEG file; any other extension, or none, is no picture.
PictureKind PictureKindOf(std::string_view path);
