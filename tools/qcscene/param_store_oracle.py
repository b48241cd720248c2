"""Independent check of a parameter file written by `qcscene param-roundtrip`.

Usage: param_store_oracle.py FILE KIND KEYS MODE

Lists the file with olefile; from 30000 keys on, extracts the binary key stream of the parameter's
sub-storage and decodes it with struct, comparing every record with the key pattern the command
writes: position i/(n-1), values in a saw pattern, run settings by index. Prints "ok N" or fails.
"""
import struct
import sys

import olefile

path, kind, n, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
names = ['/'.join(e) for e in olefile.OleFileIO(path).listdir()]
stream = {'long': 'ComplexLong', 'double': 'ComplexDouble', 'color': 'ComplexColor',
          'bool': 'ComplexBool'}[kind]
if n < 30000:
    assert 'Param0/' + stream not in names, names
    print('ok no stream')
    sys.exit(0)
data = olefile.OleFileIO(path).openstream(['Param0', stream]).read()
handles = mode == 4 and kind != 'bool'


def saw(i):
    return i % 101 * 7 - 300


def expected_value(i):
    j = 0 if (mode == 0 and i == n - 1) else i  # a constant parameter has equal ends
    if kind == 'long':
        return saw(j)
    if kind == 'double':
        return saw(j) / 4
    if kind == 'color':
        return (j * 0x010203) & 0xFFFFFF
    return j % 3 != 2


if kind == 'bool':
    assert len(data) == 2 + 8 * n + (n + 7) // 8, len(data)
    assert data[0] == 1 and data[1] == 0
    off = 2
    group = 0
    for i in range(n):
        (pos,) = struct.unpack_from('<d', data, off)
        off += 8
        if i % 8 == 0:
            group = data[off]
            off += 1
        assert pos == i / (n - 1), (i, pos)
        assert bool(group >> (i % 8) & 1) == expected_value(i), i
        if i % 8 == 0 and i + 8 > n:
            assert group >> (n - i) == 0xFF >> (n - i), 'bits past the last key are 1'
    print('ok', n)
    sys.exit(0)

layout = {'long': ('<dii iii', 28, 64), 'double': ('<ddi iii', 32, 68), 'color': ('<dI', 12, 48)}[kind]
fmt, size, size_h = layout
fmt = fmt.replace(' ', '')
record = size_h if handles else size
assert len(data) == 2 + record * n, (len(data), record)
assert data[0] == 1 and data[1] == (1 if handles else 0)
for i in range(n):
    off = 2 + i * record
    fields = struct.unpack_from(fmt, data, off)
    assert fields[0] == i / (n - 1), (i, fields[0])
    assert fields[1] == expected_value(i), (i, fields[1], expected_value(i))
    if kind != 'color':
        smooth, curve, prev, nxt = fields[2:]
        assert smooth == (1 if i % 4 == 0 else 0), i
        assert curve == (2 if i % 3 == 0 else 3), i
        assert (prev, nxt) == (i % 16, i // 16 % 16), i
    if handles:
        flags, h1x, h1y, h2x, h2y = struct.unpack_from('<idddd', data, off + size)
        assert flags & 0x06 == 0x06, (i, flags)
        assert h1x <= 0 <= h2x, (i, h1x, h2x)
print('ok', n)
