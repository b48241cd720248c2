#!/usr/bin/env python3
"""Draws the mask bitmaps of the editor's drawn cursors into resources/BITMAP.

Each cursor has an AND mask (_1) and an XOR mask (_2), 32 x 32, 1 bit per pixel. The cursor takes
the rows in the order the bitmap file stores them (bottom-up), so each picture is drawn upside
down here and shows the right way up as a cursor.
"""
import os
import struct
import sys

SIDE = 32


def bitmap_file(bit):
    """A bottom-up 1-bit bitmap file; bit(x, y) gives the pixel, y from the top of the picture."""
    stride = (SIDE + 31) // 32 * 4
    rows = []
    for y in reversed(range(SIDE)):
        row = bytearray(stride)
        for x in range(SIDE):
            if bit(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    bits = b"".join(rows)
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 1, 0, len(bits), 2835, 2835, 2, 2)
    return header + info + palette + bits


def cursor(white, black):
    """white, black: sets of (x, y) as the cursor shows them (y from the top). The pictures are
    flipped upside down."""
    drawn = white | black
    and_mask = bitmap_file(lambda x, y: (x, SIDE - 1 - y) not in drawn)
    xor_mask = bitmap_file(lambda x, y: (x, SIDE - 1 - y) in white)
    return and_mask, xor_mask


def outlined(points):
    """A white line set with a one-pixel black outline."""
    black = set()
    for x, y in points:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                p = (x + dx, y + dy)
                if 0 <= p[0] < SIDE and 0 <= p[1] < SIDE and p not in points:
                    black.add(p)
    return set(points), black


def plus(cx, cy, arm, gap=0):
    pts = set()
    for d in range(-arm, arm + 1):
        if abs(d) >= gap:
            pts.add((cx + d, cy))
            pts.add((cx, cy + d))
    return pts


def main(folder):
    os.makedirs(folder, exist_ok=True)
    shapes = {}
    # Cross: hot spot in the centre (16, 16).
    shapes["CROSS"] = outlined(plus(16, 16, 11, gap=2))
    # Closed cross: hot spot (12, 19) as shown, a cross closed in the middle.
    shapes["CLOSED_CROSS"] = outlined(plus(12, 19, 9))
    # Blade: a vertical cutting line through the centre with a grip on top.
    blade = {(16, y) for y in range(6, 29)}
    blade |= {(x, y) for x in range(13, 20) for y in range(3, 7)}
    shapes["BLADE"] = outlined(blade)
    # Add point: the closed cross with a small plus beside it.
    pts = plus(12, 19, 9) | plus(25, 6, 3)
    shapes["ADDPOINT"] = outlined(pts)
    for name, (white, black) in shapes.items():
        and_mask, xor_mask = cursor(white, black)
        for suffix, data in (("1", and_mask), ("2", xor_mask)):
            with open(os.path.join(folder, f"IDB_CURSOR_{name}_{suffix}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "BITMAP"))
