"""PNG files of 8-bit RGBA pixels, for the scripts that draw the program's pictures."""
import struct
import zlib


def png_rows(width, height, rows):
    """A PNG file of `height` RGBA rows, each `width` * 4 bytes (or a sequence of byte values)."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png(width, height, pixel):
    """A PNG file; pixel(x, y) gives (r, g, b, a)."""
    return png_rows(width, height,
                    (b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height)))
