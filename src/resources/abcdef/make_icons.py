#!/usr/bin/env python3
"""Draws the 16x16 operator icons (PNG) that the reports show beside operator names.

Usage: make_icons.py OUTPUT_DIR
"""

import os
import struct
import sys
import zlib

SIZE = 16

# 5x7 glyphs, "#" = set
GLYPHS = {
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "$": ["  #  ", " ####", "# #  ", " ### ", "  # #", "#### ", "  #  "],
    "o": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
}


def disc(color, ring=None, glyph=None, glyph_color=(255, 255, 255, 255), stripes=None, globe=None):
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= 7.5:
                pixels[y][x] = color
                if stripes and y % 4 == 1 and d <= 6.5:
                    pixels[y][x] = stripes
                if ring and 5.0 <= d <= 6.3:
                    pixels[y][x] = ring
                if globe and d <= 6.5 and (x in (4, 7, 8, 11) or y in (7, 8)):
                    pixels[y][x] = globe
    if glyph:
        rows = GLYPHS[glyph]
        top, left = (SIZE - len(rows)) // 2, (SIZE - len(rows[0])) // 2
        for gy, row in enumerate(rows):
            for gx, ch in enumerate(row):
                if ch == "#":
                    pixels[top + gy][left + gx] = glyph_color
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


WHITE = (255, 255, 255, 255)
ICONS = {
    "oper_mts": disc((227, 6, 17, 255), glyph="o"),
    "oper_bee": disc((255, 204, 0, 255), stripes=(30, 30, 30, 255)),
    "oper_mgf": disc((0, 170, 80, 255), ring=WHITE),
    "oper_tele2": disc((25, 25, 25, 255), ring=WHITE),
    "oper_common": disc((128, 128, 128, 255), ring=(220, 220, 220, 255)),
    "oper_unknown": disc((210, 210, 210, 255), glyph="?", glyph_color=(60, 60, 60, 255)),
    "oper_internet": disc((40, 100, 210, 255), globe=WHITE),
    "oper_service_payed": disc((240, 130, 0, 255), glyph="$"),
    "oper_service_free": disc((120, 190, 90, 255), glyph="i"),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, pixels in ICONS.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(pixels))


if __name__ == "__main__":
    main()
