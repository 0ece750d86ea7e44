#pragma once

#include "display/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

// A bitmap file held in memory as it is on disk, from the information header on (the
// 14-byte file header is not kept), with the palette made from its colour table.
class CBitmapFile {
public:
    bool IsLoaded() const { return !block_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The file's bytes after the file header.
    const std::vector<std::uint8_t>& Block() const { return block_; }

    // The rows of a run-length or top-down file, unpacked and the lowest first as
    // View() promises; empty when the file's own rows are drawn from Block().
    const std::vector<std::uint8_t>& UnpackedRows() const { return unpacked_; }

    // The colours of the colour table when it describes at most 256 colours; empty
    // otherwise (a 24-bit file without a colour table has none).
    const std::vector<PictureColor>& Palette() const { return palette_; }

    // Null when nothing is loaded.
    PictureView View() const;

    void Release();

private:
    friend bool ParseBitmapFile(std::vector<std::uint8_t> file, CBitmapFile& bitmap);

    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> unpacked_;
    std::vector<PictureColor> palette_;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    std::size_t stride_ = 0;
    std::size_t rowsOffset_ = 0;
    std::uint32_t masks_[3] = {};
};

// Reads a whole bitmap file. False, with bitmap released, when the file is missing,
// unreadable, not a bitmap, of a form we do not read, or claims more than it holds.
bool LoadBitmapFile(const std::string& path, CBitmapFile& bitmap);

// The same from the file's bytes, including its 14-byte file header.
bool ParseBitmapFile(std::vector<std::uint8_t> file, CBitmapFile& bitmap);
