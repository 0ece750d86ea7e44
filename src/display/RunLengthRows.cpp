#include "display/RunLengthRows.h"

#include <algorithm>

namespace {

// The codes that follow a zero count.
constexpr std::uint8_t kEndOfLine = 0, kEndOfBitmap = 1, kJump = 2;

// Writes palette indices into the rows, dropping those outside the picture.
class RowWriter {
public:
    RowWriter(std::vector<std::uint8_t>& rows, int bitsPerPixel, int width, int height,
              std::size_t stride)
        : rows_(rows), bits_(bitsPerPixel), width_(width), height_(height), stride_(stride) {}

    bool PastTheTop() const { return y_ >= height_; }
    void NextLine() {
        x_ = 0;
        ++y_;
    }
    void Jump(int right, int up) {
        x_ += right;
        y_ += up;
    }

    // count pixels, the i-th of them pixel(i). Only those inside the row are visited,
    // so a run costs no more than the pixels it sets.
    template <typename Pixel> void Put(int count, Pixel pixel) {
        if (y_ < height_ && x_ < width_) {
            const int inside = int(std::min<std::int64_t>(count, width_ - x_));
            std::uint8_t* row = rows_.data() + std::size_t(y_) * stride_;
            for (int i = 0; i < inside; ++i) {
                const auto x = std::size_t(x_ + i);
                const std::uint8_t index = pixel(i);
                if (bits_ == 8)
                    row[x] = index;
                else if (x % 2 == 0)
                    row[x / 2] = std::uint8_t((row[x / 2] & 0x0F) | (index << 4));
                else
                    row[x / 2] = std::uint8_t((row[x / 2] & 0xF0) | (index & 0x0F));
            }
        }
        x_ += count;
    }

private:
    std::vector<std::uint8_t>& rows_;
    int bits_;
    std::int64_t width_;
    std::int64_t height_;
    std::size_t stride_;
    // 64 bits: jumps and runs past the edge may carry them far beyond the picture.
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

} // namespace

bool UnpackRunLengthRows(std::span<const std::uint8_t> data, int bitsPerPixel, int width,
                         int height, std::size_t stride, std::vector<std::uint8_t>& rows) {
    rows.assign(stride * std::size_t(height), 0);
    RowWriter writer(rows, bitsPerPixel, width, height, stride);
    std::size_t at = 0;
    const auto left = [&] { return data.size() - at; };
    while (!writer.PastTheTop()) {
        if (left() < 2)
            return false;
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            // One index repeated, or for 4 bits two indices taking turns.
            if (bitsPerPixel == 8)
                writer.Put(count, [value](int) { return value; });
            else
                writer.Put(count, [value](int i) {
                    return std::uint8_t(i % 2 == 0 ? value >> 4 : value & 15);
                });
            continue;
        }
        if (value == kEndOfLine) {
            writer.NextLine();
        } else if (value == kEndOfBitmap) {
            return true;
        } else if (value == kJump) {
            if (left() < 2)
                return false;
            writer.Jump(data[at], data[at + 1]);
            at += 2;
        } else {
            // value pixels given one by one, padded to an even number of bytes.
            const std::size_t bytes = bitsPerPixel == 8 ? value : (value + 1u) / 2;
            if (left() < bytes)
                return false;
            const std::uint8_t* literal = data.data() + at;
            if (bitsPerPixel == 8)
                writer.Put(value, [literal](int i) { return literal[i]; });
            else
                writer.Put(value, [literal](int i) {
                    return std::uint8_t(i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15);
                });
            at += std::min(bytes + bytes % 2, left());
        }
    }
    return true;
}
