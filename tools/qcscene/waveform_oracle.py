#!/usr/bin/env python3
"""Independent model of the waveform peaks of a WAV file.

usage: waveform_oracle.py WAV PEAKS OBJECT_MS

The audio is cut into blocks of L frames, L = (rate // 172) with bit 0 cleared; for every complete
block and channel the stored value is the signed sample of largest magnitude (the earlier one of
two of equal magnitude). Only the first OBJECT_MS of the file count. Compares with PEAKS (16-bit
little-endian values) and prints the first difference; exit status 0 when equal.
"""
import array
import struct
import sys


def read_wav(path):
    """(rate, channels, samples) of a 16-bit PCM RIFF file, plain or extensible."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise SystemExit("not a WAV file")
    pos, rate, channels, bits, data = 12, 0, 0, 0, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos : pos + 4], struct.unpack("<I", raw[pos + 4 : pos + 8])[0]
        body = raw[pos + 8 : pos + 8 + size]
        if cid == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if bits != 16 or data is None:
        raise SystemExit("16-bit PCM expected")
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, channels, samples


def peaks(path, object_ms):
    rate, channels, data = read_wav(path)
    block = (rate // 172) & ~1
    # The object plays the file and is silent after its end (the default loop mode).
    frames = int(rate * object_ms / 1000.0 + 0.0001)
    data.extend([0] * max(0, frames * channels - len(data)))
    out = []
    for b in range(frames // block):
        base = b * block * channels
        for k in range(channels):
            best = 0
            for s in data[base + k : base + block * channels : channels]:
                if abs(s) > abs(best):
                    best = s
            out.append(best)
    return out


def main():
    wav, got_path, object_ms = sys.argv[1], sys.argv[2], float(sys.argv[3])
    want = peaks(wav, object_ms)
    got = array.array("h")
    with open(got_path, "rb") as f:
        got.frombytes(f.read())
    if sys.byteorder != "little":
        got.byteswap()
    got = list(got)
    if got == want:
        print(f"equal {len(got)}")
        return 0
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            print(f"differs at {i}: {a} != {b}")
            return 1
    print(f"lengths differ: {len(got)} != {len(want)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
