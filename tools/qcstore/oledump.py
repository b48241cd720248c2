#!/usr/bin/python3
"""Prints a compound file's tree and its sections (record streams and property sets) in the format of
`qcstore dump`, decoding everything with olefile and the two layouts alone (an independent check of the writers
and of qcstore). Record layout:

    u32 record size (7 + 2n + value size), u16 type code, u8 n, n UTF-16LE name units, value bytes

Usage: oledump.py FILE
"""
import hashlib
import re
import struct
import sys
import uuid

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


def property_text(data, off, end):
    vt = struct.unpack_from("<H", data, off)[0]
    p = off + 4
    scalars = {0x11: ("<B", "%u"), 0x02: ("<h", "%d"), 0x03: ("<i", "%d"), 0x05: ("<d", None), 0x14: ("<q", "%d"),
               0x15: ("<Q", "%u")}
    if vt in scalars:
        fmt, text = scalars[vt]
        x = struct.unpack_from(fmt, data, p)[0]
        return vt, g17(x) if text is None else text % x
    if vt == 0x13:
        x = struct.unpack_from("<I", data, p)[0]
        return vt, "%u (0x%08X)" % (x, x)
    if vt == 0x1F:
        n = struct.unpack_from("<I", data, p)[0]
        return vt, '"' + data[p + 4:p + 4 + 2 * n].decode("utf-16-le").split("\0")[0] + '"'
    vectors = {0x1011: "B", 0x1010: "b", 0x1003: "i", 0x1013: "I", 0x1005: "d", 0x1015: "Q"}
    if vt in vectors:
        n = struct.unpack_from("<I", data, p)[0]
        items = struct.unpack_from("<%d%s" % (n, vectors[vt]), data, p + 4)
        return vt, "[" + ", ".join(g17(x) if vt == 0x1005 else str(x) for x in items) + "]"
    return vt, "(%d bytes)" % (end - off)


def property_set(data):
    count = struct.unpack_from("<I", data, 24)[0]
    for s in range(count):
        fmtid = uuid.UUID(bytes_le=data[28 + 20 * s:44 + 20 * s])
        base = struct.unpack_from("<I", data, 44 + 20 * s)[0]
        size, nprops = struct.unpack_from("<II", data, base)
        entries = sorted(struct.unpack_from("<II", data, base + 8 + 8 * i) for i in range(nprops))
        props = {pid: base + off for pid, off in entries}
        codepage = struct.unpack_from("<H", data, props[1] + 4)[0] if 1 in props else 1252
        names = {}
        if 0 in props:
            p = props[0] + 4
            for _ in range(struct.unpack_from("<I", data, props[0])[0]):
                pid, length = struct.unpack_from("<II", data, p)
                p += 8
                if codepage == 1200:
                    names[pid] = data[p:p + 2 * length].decode("utf-16-le").rstrip("\0")
                    p += (2 * length + 3) // 4 * 4
                else:
                    names[pid] = data[p:p + length].decode("cp%d" % codepage).rstrip("\0")
                    p += length
        print("    section {%s}" % str(fmtid).upper())
        offsets = sorted(set(props.values()) | {base + size})
        for pid, _ in entries:
            if pid in (0, 1) or pid >= 0x80000000:
                continue
            end = next(o for o in offsets if o > props[pid])
            vt, text = property_text(data, props[pid], end)
            print("    %s (0x%04X) = %s" % (names.get(pid, "-"), vt, text))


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
            elif kid.name.startswith("\x05"):
                property_set(data)


def main():
    ole = olefile.OleFileIO(sys.argv[1])
    walk(ole, ole.root, "")


if __name__ == "__main__":
    main()
