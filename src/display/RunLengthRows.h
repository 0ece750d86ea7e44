#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Unpacks the run-length coded pixels of a 4- or 8-bit bitmap into plain rows of the
// given stride, the lowest image row first, as the file stores them. Pixels the
// codes skip (by a jump or an early end of a line) keep palette index 0, and runs
// reaching past the right edge or the top row are cut off there: nothing is ever
// written outside the rows. False when the data ends before the end-of-bitmap code
// or the last row, that is, for a file cut short.
bool UnpackRunLengthRows(std::span<const std::uint8_t> data, int bitsPerPixel, int width,
                         int height, std::size_t stride, std::vector<std::uint8_t>& rows);
