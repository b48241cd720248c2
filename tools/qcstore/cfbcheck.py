#!/usr/bin/python3
"""Checks a compound file: olefile in strict mode, then every sibling tree as a red-black tree.

Usage: cfbcheck.py FILE   (exit 0 when the file passes, 1 with the reason otherwise)
"""
import sys

import olefile

RED, BLACK = 0, 1


def key(name):
    # Shorter names first, then by upper-cased UTF-16 units.
    units = name.encode("utf-16-le")
    units = [int.from_bytes(units[i:i + 2], "little") for i in range(0, len(units), 2)]
    return (len(units), [ord(chr(u).upper()) if len(chr(u).upper()) == 1 and ord(chr(u).upper()) <= 0xFFFF
                         else u for u in units])


def check_tree(ole, root_sid, where):
    entries = ole.direntries
    if root_sid == olefile.NOSTREAM:
        return
    if entries[root_sid].color != BLACK:
        raise ValueError(f"{where}: tree root {entries[root_sid].name!r} is red")

    def walk(sid, lo, hi):
        if sid == olefile.NOSTREAM:
            return 1
        e = entries[sid]
        k = key(e.name)
        if (lo is not None and not lo < k) or (hi is not None and not k < hi):
            raise ValueError(f"{where}: {e.name!r} out of order")
        for child in (e.sid_left, e.sid_right):
            if child != olefile.NOSTREAM and e.color == RED and entries[child].color == RED:
                raise ValueError(f"{where}: red {e.name!r} has a red child")
        left = walk(e.sid_left, lo, k)
        right = walk(e.sid_right, k, hi)
        if left != right:
            raise ValueError(f"{where}: black heights differ under {e.name!r}")
        return left + (1 if e.color == BLACK else 0)

    walk(root_sid, None, None)


def main():
    path = sys.argv[1]
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    pending = [(0, "/")]
    while pending:
        sid, where = pending.pop()
        e = ole.direntries[sid]
        check_tree(ole, e.sid_child, where)
        for kid in e.kids:
            if kid.entry_type == olefile.STGTY_STORAGE:
                pending.append((kid.sid, where + kid.name + "/"))
    for stream in ole.listdir(streams=True, storages=False):
        ole.openstream(stream).read()
    print(f"{path}: ok (version {ole.dll_version}, sector size {ole.sector_size})")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as exc:  # any defect olefile raises, or a tree fault
        print(f"{sys.argv[1]}: {exc}")
        sys.exit(1)
