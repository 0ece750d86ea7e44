#pragma once

#include <string_view>

enum class PictureKind { None, Bitmap, Jpeg, Png };

// Chosen by the text after the last "." of the path, without regard to case: "bmp" is
// a bitmap file, "jpg" and "jpeg" a JPEG file, "png" a PNG file; any other extension,
// or none, is no picture.
PictureKind PictureKindOf(std::string_view path);
