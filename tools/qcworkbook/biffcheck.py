#!/usr/bin/python3
"""Independent reader of a written workbook: olefile opens the compound file, the "Workbook"
stream is walked record by record, and the first worksheet's cells and the fonts are printed as
JSON. With --xlrd (when python3-xlrd is installed) xlrd reads the same file instead."""
import json
import struct
import sys

import olefile


def walk(data):
    at = 0
    while at + 4 <= len(data):
        rid, length = struct.unpack_from("<HH", data, at)
        if length > 8224 or at + 4 + length > len(data):
            raise ValueError("record 0x%04x at %d overruns" % (rid, at))
        yield at, rid, data[at + 4:at + 4 + length]
        at += 4 + length


def text(d, at, cch_size):
    n = d[at] if cch_size == 1 else struct.unpack_from("<H", d, at)[0]
    flags = d[at + cch_size]
    at += cch_size + 1
    if flags & 1:
        return d[at:at + 2 * n].decode("utf-16-le")
    return d[at:at + n].decode("latin-1")


def own(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    fonts, xfs, sheet_at, cells = [], [], None, {}
    for at, rid, d in walk(data):
        if rid == 0x0031:
            height, _, _, weight = struct.unpack_from("<HHHH", d, 0)
            fonts.append({"height": height, "weight": weight, "name": text(d, 14, 1)})
        elif rid == 0x00E0:
            xfs.append(struct.unpack_from("<H", d, 0)[0])
        elif rid == 0x0085 and sheet_at is None:
            sheet_at = struct.unpack_from("<I", d, 0)[0]
    if sheet_at is None:
        raise ValueError("no worksheet")
    for at, rid, d in walk(data[sheet_at:]):
        if rid in (0x0203, 0x0204):
            row, col, xf = struct.unpack_from("<HHH", d, 0)
            value = struct.unpack_from("<d", d, 6)[0] if rid == 0x0203 else text(d, 6, 2)
            font = xfs[xf] if xf < len(xfs) else -1
            font = font - 1 if font > 4 else font  # index 4 does not exist
            cells["%d,%d" % (row, col)] = {"value": value, "font": fonts[font]}
        if rid == 0x000A:
            break
    return {"streams": ["/".join(e) for e in ole.listdir()], "cells": cells}


def by_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sh = book.sheet_by_index(0)
    cells = {}
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            f = book.font_list[book.xf_list[cell.xf_index].font_index]
            cells["%d,%d" % (r, c)] = {"value": cell.value, "font": {
                "height": f.height, "weight": f.weight, "name": f.name}}
    return {"rows": sh.nrows, "cells": cells}


if __name__ == "__main__":
    if sys.argv[1] == "--xlrd":
        print(json.dumps(by_xlrd(sys.argv[2])))
    else:
        print(json.dumps(own(sys.argv[1])))
