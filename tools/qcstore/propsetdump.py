#!/usr/bin/python3
"""Decodes a property-set stream of a compound file from the format's layout alone (olefile only for the bytes).

Usage: propsetdump.py FILE FMTID [STORAGE]
Finds the FMTID's stream by the format's naming rule (in the sub-storage STORAGE, "A/B", when given), prints "stream NAME", "version N", then per section "section FMTID codepage N" and one line per property:
"  id NAME 0xTYPE VALUE" (NAME from the dictionary, "-" when unnamed).
"""
import struct
import sys
import uuid

import olefile


def value_text(data, off, end):
    vt = struct.unpack_from("<H", data, off)[0]
    p = off + 4
    scalars = {0x02: "<h", 0x03: "<i", 0x05: "<d", 0x10: "<b", 0x11: "<B", 0x13: "<I", 0x14: "<q", 0x15: "<Q"}
    if vt in scalars:
        return vt, repr(struct.unpack_from(scalars[vt], data, p)[0])
    if vt == 0x1F:
        n = struct.unpack_from("<I", data, p)[0]
        if p + 4 + 2 * n > end:
            raise ValueError("string beyond the section")
        return vt, repr(data[p + 4:p + 4 + 2 * n].decode("utf-16-le").rstrip("\0"))
    elements = {0x10: "b", 0x11: "B", 0x03: "i", 0x13: "I", 0x05: "d", 0x15: "Q"}
    if vt & 0x1000:
        n = struct.unpack_from("<I", data, p)[0]
        fmt = elements[vt & 0xFFF]
        size = struct.calcsize(fmt)
        if p + 4 + n * size > end:
            raise ValueError("vector beyond the section")
        return vt, repr(list(struct.unpack_from("<%d%s" % (n, fmt), data, p + 4)))
    if vt & 0x2000:
        # Array header: the element type, the dimension count, then (size, first index) each.
        etype, dims = struct.unpack_from("<II", data, p)
        if etype != vt & 0xFFF or not 1 <= dims <= 31:
            raise ValueError("array header damaged")
        n = 1
        for d in range(dims):
            n *= struct.unpack_from("<I", data, p + 8 + 8 * d)[0]
        fmt = elements[vt & 0xFFF]
        first = p + 8 + 8 * dims
        if first + n * struct.calcsize(fmt) > end:
            raise ValueError("array beyond the section")
        return vt, repr(list(struct.unpack_from("<%d%s" % (n, fmt), data, first)))
    return vt, "?"


def stream_name(fmtid):
    # The 128-bit FMTID (little-endian bytes) five bits at a time from the lowest: a-z, then 0-5.
    value = int.from_bytes(uuid.UUID(fmtid).bytes_le, "little")
    alphabet = "abcdefghijklmnopqrstuvwxyz012345"
    return "\x05" + "".join(alphabet[(value >> (5 * i)) & 31] for i in range(26))


def main():
    ole = olefile.OleFileIO(sys.argv[1])
    name = stream_name(sys.argv[2])
    print("stream %s" % name[1:].lower())
    path = sys.argv[3].strip("/").split("/") + [name] if len(sys.argv) > 3 else name
    data = ole.openstream(path).read()
    order, version, _sysid = struct.unpack_from("<HHI", data, 0)
    assert order == 0xFFFE, "byte order"
    print("version %d" % version)
    count = struct.unpack_from("<I", data, 24)[0]
    for s in range(count):
        fmtid = uuid.UUID(bytes_le=data[28 + 20 * s:44 + 20 * s])
        base = struct.unpack_from("<I", data, 44 + 20 * s)[0]
        size, nprops = struct.unpack_from("<II", data, base)
        ids = [struct.unpack_from("<II", data, base + 8 + 8 * i) for i in range(nprops)]
        props = {pid: base + off for pid, off in ids}
        codepage = struct.unpack_from("<h", data, props[1] + 4)[0] & 0xFFFF if 1 in props else None
        print("section {%s} codepage %s" % (str(fmtid).upper(), codepage))
        names = {}
        if 0 in props:
            p = props[0]
            n = struct.unpack_from("<I", data, p)[0]
            p += 4
            for _ in range(n):
                pid, length = struct.unpack_from("<II", data, p)
                p += 8
                if codepage == 1200:
                    names[pid] = data[p:p + 2 * length].decode("utf-16-le").rstrip("\0")
                    p += (2 * length + 3) // 4 * 4
                else:
                    names[pid] = data[p:p + length].decode("cp1252").rstrip("\0")
                    p += length
        for pid, _ in sorted(ids):
            if pid in (0, 1):
                continue
            vt, text = value_text(data, props[pid], base + size)
            print("  %d %s 0x%04X %s" % (pid, names.get(pid, "-"), vt, text))


if __name__ == "__main__":
    main()
