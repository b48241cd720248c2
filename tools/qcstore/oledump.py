#!/usr/bin/python3
"""Prints a compound file's tree and its record-stream sections in the format of `qcstore dump`, decoding
everything with olefile and the record layout alone (an independent check of the writer and of qcstore):

    u32 record size (7 + 2n + value size), u16 type code, u8 n, n UTF-16LE name units, value bytes

Usage: oledump.py FILE
"""
import hashlib
import re
import struct
import sys

import olefile

SECTION = re.compile(r"^[0-9a-n]{2,28}$")


def g17(x):
    return "%.17g" % x


def value_text(kind, v):
    def scalar(fmt, size):
        return struct.unpack(fmt, (v + bytes(size))[:size])[0]

    if kind == 0x00:
        return "(skipped)"
    if kind == 0x11:
        return "%u" % scalar("<B", 1)
    if kind == 0x03:
        return "%d" % scalar("<i", 4)
    if kind == 0x13:
        x = scalar("<I", 4)
        return "%u (0x%08X)" % (x, x)
    if kind == 0x05:
        return g17(scalar("<d", 8))
    if kind == 0x14:
        return "%d" % scalar("<q", 8)
    if kind == 0x15:
        return "%u" % scalar("<Q", 8)
    if kind == 0x1F:
        return '"' + v[: len(v) // 2 * 2].decode("utf-16-le", errors="replace") + '"'
    arrays = {0x2003: ("<i", 4, str), 0x2013: ("<I", 4, str), 0x2005: ("<d", 8, g17), 0x2015: ("<Q", 8, str)}
    if kind in arrays:
        fmt, width, text = arrays[kind]
        items = [text(struct.unpack(fmt, v[i:i + width])[0]) for i in range(0, len(v) - width + 1, width)]
        return "[" + ", ".join(items) + "]"
    out = " ".join("%02x" % b for b in v[:64])
    return out + (" ..." if len(v) > 64 else "")


def records(data):
    offset = 0
    while offset + 7 <= len(data):
        size, kind, n = struct.unpack_from("<IHB", data, offset)
        if size < 7 + 2 * n or offset + size > len(data):
            print("    <damaged record at %d>" % offset)
            return
        name = data[offset + 7:offset + 7 + 2 * n].decode("utf-16-le", errors="replace")
        value = data[offset + 7 + 2 * n:offset + size]
        print("    %s (0x%04X) = %s" % (name, kind, value_text(kind, value)))
        offset += size


def walk(ole, entry, prefix):
    for kid in sorted(entry.kids, key=lambda k: k.name.encode("utf-8")):
        path = prefix + kid.name
        if kid.entry_type == olefile.STGTY_STORAGE:
            print(path + "/")
            walk(ole, kid, path + "/")
        else:
            data = ole.openstream(path.split("/")).read()
            print("%s\t%d\t%s" % (path, len(data), hashlib.md5(data).hexdigest()))
            if SECTION.match(kid.name):
                records(data)


def main():
    ole = olefile.OleFileIO(sys.argv[1])
    walk(ole, ole.root, "")


if __name__ == "__main__":
    main()
