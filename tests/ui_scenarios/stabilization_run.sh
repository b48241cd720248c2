#!/bin/bash
# The "Video stabilization" tool stabilises what it converts: a shaky clip (a still picture seen
# through a window that jumps by up to 20 pixels from frame to frame), converted from the tool's
# window, comes out with a mean frame-to-frame shift (phase correlation of consecutive frames,
# numpy) under a fifth of the input's. The tool once wrote an unstabilised copy: its run never
# asked the conversion driver to analyse and transform the frames. A second run in the same window
# stabilises the clip again, to another name.
#
# usage: stabilization_run.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}

# 3 s at 25 fps, 320 x 240: testsrc2's first frame, 400 x 300, cropped at a moving offset.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=400x300:rate=25:duration=0.04" \
    -vf "loop=loop=74:size=1:start=0,setpts=N/25/TB,crop=320:240:x='40+10*sin(n*2.1)+6*sin(n*0.7)':y='30+8*sin(n*1.3+1)'" \
    -c:v ffv1 -pix_fmt yuv420p "$WORK/data/shaky.mkv" || fail "shaky clip"

# The mean shift between consecutive frames of each file, in pixels.
cat >"$WORK/shift.py" <<'EOF'
import subprocess
import sys

import numpy as np


def frames(path):
    size = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=width,height", "-of", "csv=p=0", path],
                          capture_output=True, text=True, check=True).stdout
    w, h = map(int, size.strip().split(","))
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "gray", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w).astype(np.float64)


def shift(a, b):
    window = np.outer(np.hanning(a.shape[0]), np.hanning(a.shape[1]))
    fa = np.fft.fft2((a - a.mean()) * window)
    fb = np.fft.fft2((b - b.mean()) * window)
    cross = fa * np.conj(fb)
    peak = np.fft.ifft2(cross / (np.abs(cross) + 1e-9)).real
    y, x = np.unravel_index(np.argmax(peak), peak.shape)
    y = y - a.shape[0] if y > a.shape[0] // 2 else y
    x = x - a.shape[1] if x > a.shape[1] // 2 else x
    return np.hypot(x, y)


for path in sys.argv[1:]:
    f = frames(path)
    print(len(f), f"{np.mean([shift(f[i], f[i + 1]) for i in range(len(f) - 1)]):.3f}")
EOF

start
drive settle >/dev/null
drive command 24549 >"$WORK/open.json" &
OPENER=$!
check "the stabilisation window opens" wait_form stabilization
W=$(converter .window)
for i in $(seq 1 100); do
    [ "$(drive dump ui | json '.modals[-1].kind // empty')" = task ] && break
done
check "the stabilisation warning" grep -q "Stabiliz" <<<"$(drive dump ui | json '.modals[-1].text')"
drive answer task 1 >/dev/null
drive answer file "$WORK/data/shaky.mkv" >/dev/null
drive command 25028 to "$W" >/dev/null
check_eq "the clip is in the list" "$WORK/data/shaky.mkv" "$(converter '.files[0].path')"
drive answer task 1 >/dev/null # the completion message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/run.json" || fail "converter wait idle"
check_eq "the run ended well" 0 "$(json '.converter.run.result' <"$WORK/run.json")"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/run.json")
if [ -n "$OUT" ] && [ -f "$OUT" ]; then
    read -r IN_FRAMES IN_SHIFT <<<"$(/usr/bin/python3 "$WORK/shift.py" "$WORK/data/shaky.mkv" | head -1)"
    read -r OUT_FRAMES OUT_SHIFT <<<"$(/usr/bin/python3 "$WORK/shift.py" "$OUT")"
    check "the whole clip written ($OUT_FRAMES frames of $IN_FRAMES)" test "$OUT_FRAMES" -ge $((IN_FRAMES * 9 / 10))
    echo "mean frame-to-frame shift: input $IN_SHIFT px ($IN_FRAMES frames), output $OUT_SHIFT px ($OUT_FRAMES frames, $OUT)"
    check "the input shakes (mean shift $IN_SHIFT px)" above "$IN_SHIFT" 8
    check "the output's mean shift ($OUT_SHIFT px) is under a fifth of the input's ($IN_SHIFT px)" \
        awk -v o="$OUT_SHIFT" -v i="$IN_SHIFT" 'BEGIN { exit !(o < i / 5) }'
    ffmpeg -v error -y -i "$OUT" -vf "select=eq(n\,40)" -frames:v 1 "$WORK/stabilised_frame.png" ||
        fail "a frame of the output"
    check "the output's frame is a picture" above "$(deviation "$WORK/stabilised_frame.png")" 0.05
else
    fail "no output written ($OUT)"
fi
drive render "$W" "$WORK/stabilization_run.png" >/dev/null || fail "render"
# ---- the same window stabilises the clip a second time, to another name
SECOND="$WORK/data/second.${OUT##*.}"
drive control 1021 set-text "$SECOND" >/dev/null
drive answer task 1 >/dev/null # the completion message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/run2.json" || fail "converter wait idle (second run)"
check_eq "the second run ended well" 0 "$(json '.converter.run.result' <"$WORK/run2.json")"
check_eq "written to the other name" "$SECOND" "$(json '.converter.run.written[0] // empty' <"$WORK/run2.json")"
if [ -f "$SECOND" ]; then
    read -r SECOND_FRAMES SECOND_SHIFT <<<"$(/usr/bin/python3 "$WORK/shift.py" "$SECOND")"
    check "the second run wrote the whole clip ($SECOND_FRAMES frames)" test "$SECOND_FRAMES" -ge $((IN_FRAMES * 9 / 10))
    check "and stabilised it too ($SECOND_SHIFT px of $IN_SHIFT px)" \
        awk -v o="$SECOND_SHIFT" -v i="$IN_SHIFT" 'BEGIN { exit !(o < i / 5) }'
else
    fail "no second output ($SECOND)"
fi
drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
quit
scenario_end stabilization_run
