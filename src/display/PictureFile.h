#pragma once

#include <cstdio>
#include <string>

// Opens a picture file for reading, or gives -1. Only regular files qualify: a folder,
// a device or a named pipe given as a picture would fail or block the paint that
// loads it.
int OpenPictureFile(const std::string& path);

// The same as a stdio stream for libjpeg, or nullptr.
std::FILE* OpenPictureStream(const std::string& path);
