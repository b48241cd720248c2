#!/usr/bin/env python3
"""Independent model of the level strip's block peaks and checks on its picture.

usage: level_strip_oracle.py peaks WAV DUMP.json MIXING
       level_strip_oracle.py picture PNG ROOM_HALF [--aliased]

peaks: the WAV file is read with the wave module; from the reader's last seek the audio is cut into
the pieces the strip took (dropped_bytes), each piece into blocks of the block duration (the piece's
whole milliseconds: full blocks while one more fits strictly, then one block over the rest; a block
holds the frames from its start time to its end time, rounded down), and a block's peak is numpy's max |sample| over every sample (MIXING 256) or over one channel's. The
dumped peaks must equal them exactly, and the held peak the block maximum the strip keeps.

picture: a flat envelope (a steady tone): every column between the window edges is symmetric about
the centre row and its green coverage below the centre row
reaches ROOM_HALF +- 1 rows; the marker column
holds the marker colour over rows 0 .. room; --aliased: every alpha is 0 or 255.
"""
import json
import sys
import wave

import numpy as np


def model_peaks(wav, dump, mixing):
    with wave.open(wav, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int64)
    bd = dump["block_ms"]
    if mixing == 256:
        stride, offset = 1, 0
    else:
        stride, offset = max(channels, 1), max(0, min(channels - 1, mixing))
    pos = int(round(dump["seeks"][-1] * rate / 1000.0)) * channels
    peaks = []
    for nbytes in dump["dropped_bytes"]:
        n = nbytes // 2
        piece = samples[pos : pos + n]
        got = int(nbytes * 1000 // (channels * rate * 2))
        picked = piece[offset:]
        used = 0

        def block(from_ms, to_ms):
            # Whole frames from the block's start time to its end time (rounded down).
            part = picked[channels * (from_ms * rate // 1000) : channels * (to_ms * rate // 1000)]
            part = part[::stride]
            return int(np.max(np.abs(part))) if part.size else 0

        while used + bd < got:
            peaks.append(block(used, used + bd))
            used += bd
        if used < got:
            peaks.append(block(used, got))
        pos += n
    return peaks


def check_peaks(wav, dump_path, mixing):
    with open(dump_path) as f:
        dump = json.load(f)
    want = model_peaks(wav, dump, mixing)[: dump["count"]]
    got = [int(v) for v in dump["peaks"]]
    if got != want:
        first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        print(f"peaks differ at block {first} of {len(got)}/{len(want)}: "
              f"{got[first:first + 4]} vs {want[first:first + 4]}")
        return 1
    # The held peak: per piece the largest block (the first when equal) replaces the held one when
    # it has none or 1 - held / new reaches the threshold, in single precision.
    held = np.float32(-1)
    index = 0
    for nbytes in dump["dropped_bytes"]:
        blocks_in_piece = 0
        got_ms = int(nbytes * 1000 // (dump["channels"] * dump["rate"] * 2))
        used = 0
        while used + dump["block_ms"] < got_ms:
            blocks_in_piece += 1
            used += dump["block_ms"]
        if used < got_ms:
            blocks_in_piece += 1
        piece = want[index : index + blocks_in_piece]
        index += blocks_in_piece
        if not piece:
            continue
        best = np.float32(max(piece))
        ratio = np.float32(1) if best == 0 else np.float32(held / best)
        if np.float32(0.2) <= np.float32(1) - ratio or held < 0:
            held = best
    if float(held) != dump["peak_value"]:
        print(f"held peak {dump['peak_value']} vs {float(held)}")
        return 1
    print(f"{len(got)} blocks equal")
    return 0


def check_picture(png, room_half, aliased):
    from PIL import Image

    px = np.asarray(Image.open(png).convert("RGBA")).astype(np.int64)
    h, w = px.shape[:2]
    room = max(h - 2, 0)
    cy = (h + 1) // 2  # ceil(h / 2)
    cx = w // 2
    # The fill and the outline are both full green: green over the black background is coverage.
    fill = px[:, :, 1] / 255.0
    bad = []
    for x in range(2, w - 2):
        if abs(x - cx) <= 1:
            continue
        n = min(h - cy, cy)
        top = px[cy - n : cy][::-1, x]
        bottom = px[cy : cy + n, x]
        if not np.array_equal(top, bottom):
            bad.append(f"column {x} not mirrored")
            continue
        lit = float(fill[cy:, x].sum())
        if abs(lit - room_half) > 1:
            bad.append(f"column {x}: {lit} rows below the centre, wanted {room_half}")
    marker = px[0:room, cx]
    if not (np.all(marker[:, 0] == 0xFF) and np.all(marker[:, 1] == 0x40) and np.all(marker[:, 2] == 0)):
        bad.append(f"marker column {cx}: {marker[:3].tolist()}")
    if aliased and not np.all((px[:, :, 3] == 0) | (px[:, :, 3] == 255)):
        bad.append("partial alpha without anti-aliasing")
    for b in bad[:5]:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "peaks":
        sys.exit(check_peaks(sys.argv[2], sys.argv[3], int(sys.argv[4])))
    sys.exit(check_picture(sys.argv[2], float(sys.argv[3]), "--aliased" in sys.argv))
