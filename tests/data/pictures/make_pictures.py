#!/usr/bin/env python3
"""Writes the pictures of the picture tests. The bitmap files are built byte by byte
from the file layout, independently of the program's reader; the JPEG files come from
ImageMagick's convert. Run it only to change them on purpose; the tests know the
pixels written here."""

import os
import shutil
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def stride(width, bits):
    return (bits * width + 31) // 32 * 4


def pack_row(values, bits, width):
    """values: palette indices (bits <= 8) or already packed pixel bytes."""
    if bits <= 8:
        out = bytearray()
        acc, used = 0, 0
        for v in values:
            acc = (acc << bits) | v
            used += bits
            if used == 8:
                out.append(acc)
                acc, used = 0, 0
        if used:
            out.append(acc << (8 - used))
    else:
        out = bytearray(values)
    out += bytes(stride(width, bits) - len(out))
    return bytes(out)


def bitmap(width, height, bits, rows_top_down, palette=(), colors_used=0, compression=0,
           masks=None, header_size=40):
    """rows_top_down: one list of values per image row, top row first."""
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    extra = b""
    if masks is not None and header_size == 40:
        extra = struct.pack("<III", *masks)
    rows = b"".join(pack_row(r, bits, width) for r in reversed(rows_top_down))
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                       len(rows), 2835, 2835, colors_used, 0)
    if header_size > 40:
        tail = struct.pack("<III", *(masks or (0, 0, 0))) + bytes(header_size - 52)
        info += tail
    body = info + extra + table + rows
    offset = 14 + len(info) + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def bgr(*colors):
    return [c for (r, g, b) in colors for c in (b, g, r)]


def le16(*values):
    return [c for v in values for c in struct.pack("<H", v)]


def le32(*values):
    return [c for v in values for c in struct.pack("<I", v)]


RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)

FILES = {
    # 2 wide: 6 bytes of pixels, 2 of padding per row.
    "rgb24_2x2.bmp": bitmap(2, 2, 24, [bgr(RED, GREEN), bgr(BLUE, WHITE)]),
    # A short colour table, 3 wide so every row carries one byte of padding.
    "pal8_3x2.bmp": bitmap(3, 2, 8, [[0, 1, 2], [2, 2, 1]],
                           palette=[(10, 20, 30), (200, 100, 50), (0, 255, 128)],
                           colors_used=3),
    # Colours used 0 means all 16; 5 wide ends on half a byte.
    "pal4_5x3.bmp": bitmap(5, 3, 4, [[0, 1, 2, 3, 4], [5, 6, 7, 8, 9], [10, 11, 12, 13, 14]],
                           palette=[(i * 16, 255 - i * 16, i) for i in range(16)]),
    # 9 wide: the last pixel of a row is in its second byte.
    "pal1_9x2.bmp": bitmap(9, 2, 1, [[1, 0, 1, 0, 1, 0, 1, 0, 1], [0] * 8 + [1]],
                           palette=[(255, 0, 0), (0, 0, 255)]),
    # Uncompressed 16 bits are 5-5-5.
    "rgb16_3x2.bmp": bitmap(3, 2, 16, [le16(0x7C00, 0x03E0, 0x001F),
                                       le16((16 << 10) | (8 << 5) | 4, 0x7FFF, 0)]),
    # 5-6-5 masks after a 40-byte header.
    "bf16_2x1.bmp": bitmap(2, 1, 16, [le16((31 << 11) | (63 << 5), (32 << 5) | 31)],
                           compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    # Masks in an unusual order: red in the low byte, blue in the third.
    "bf32_2x2.bmp": bitmap(2, 2, 32, [le32(0x000000FF, 0x0000FF00),
                                      le32(0x00FF0000, 0x00102030)],
                           compression=3, masks=(0x000000FF, 0x0000FF00, 0x00FF0000)),
    # Uncompressed 32 bits are x-R-G-B.
    "rgb32_1x2.bmp": bitmap(1, 2, 32, [le32(0x00123456), le32(0xFF00FF00)]),
    # A 124-byte header: the colour table and the rows follow the whole header.
    "v5_24_2x1.bmp": bitmap(2, 1, 24, [bgr((1, 2, 3), (250, 251, 252))], header_size=124),
}


def convert(*args):
    subprocess.run(["convert", *args], check=True, cwd=HERE)


def main():
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    # Dark at the top, light at the bottom: shows the row order.
    convert("-size", "13x8", "gradient:black-white", "-colorspace", "Gray", "-type",
            "Grayscale", "-quality", "95", "-strip", "grey_13x8.jpg")
    convert("-size", "33x24", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 15,11",
            "-fill", "lime", "-draw", "rectangle 16,0 32,11", "-fill", "blue", "-draw",
            "rectangle 0,12 15,23", "-quality", "95", "-sampling-factor", "1x1", "-strip",
            "colour_33x24.jpg")
    # Many colours, more than the quantizer keeps.
    convert("rose:", "-quality", "90", "-strip", "rose_70x46.jpg")
    convert("rose:", "-quality", "90", "-interlace", "Plane", "-strip",
            "rose_progressive.jpg")
    convert("-size", "8x8", "xc:red", "-colorspace", "CMYK", "-strip", "cmyk_8x8.jpg")
    # Larger than a small box, red on the left and blue on the right: shows that a
    # reduced decode keeps the picture whole.
    convert("-size", "640x480", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 319,479",
            "-quality", "90", "-strip", "wide_640x480.jpg")
    convert("-size", "640x480", "xc:blue", "-fill", "red", "-draw", "rectangle 0,0 319,479",
            "-strip", "wide_640x480.png")
    # Right contents, wrong extensions.
    shutil.copyfile(os.path.join(HERE, "rgb24_2x2.bmp"), os.path.join(HERE, "bitmap.jpg"))
    shutil.copyfile(os.path.join(HERE, "colour_33x24.jpg"), os.path.join(HERE, "jpeg.bmp"))


if __name__ == "__main__":
    main()
