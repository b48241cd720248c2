#!/bin/bash
# The equalizer curve and the gradient stops editor on the real toolkit under Xvfb, through qcui.
# The curve's capture, enlarged three times, shows the "1K" band label and the "+12 dB" row label
# by OCR, and band 3 (at +12 dB) is drawn pure red; the gradient editor's red-to-blue strip shows
# the linear mix in its lower half at 25, 50 and 75 % of its width.
#
# usage: gradient_controls.sh QCUI
QCUI=$1
. "$(dirname "$0")/lib.sh"
touch "$WORK/out.log"

# ---- the equalizer curve ----
"$QCUI" run EqualizerView --wx --args "{\"values\":[0,0,6,-6,12,0,0,0,0,0,0],\"png\":\"$WORK/eq.png\"}" \
    --dump >"$WORK/eq.json" 2>>"$WORK/out.log" || fail "qcui EqualizerView"
check_eq "curve captured" true "$(json .members.png <"$WORK/eq.json")"
convert "$WORK/eq.png" -resize 300% "$WORK/eq3.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/eq3.png" - 2>/dev/null >"$WORK/eq.txt"
check "band label 1K read" grep -q "1K" "$WORK/eq.txt"
# The row labels alone: the label column left of the grid (band 0's x less the dash).
A=$(json '.members.points[0][0] | floor' <"$WORK/eq.json")
convert "$WORK/eq3.png" -crop "$((3 * (A - A / 12 - 1)))x450+0+0" +repage -bordercolor white \
    -border 20 "$WORK/eq-rows.png"
OMP_THREAD_LIMIT=1 tesseract "$WORK/eq-rows.png" - --psm 6 2>/dev/null >"$WORK/eq-rows.txt"
check "row label +12 dB read" grep -q "+12 dB" "$WORK/eq-rows.txt"
read -r BX BY < <(json '.members.points[3] | "\(.[0] | floor) \(.[1] | floor)"' <"$WORK/eq.json")
read -r R G B < <(convert "$WORK/eq.png" -format "%[fx:round(255*p{$BX,$BY}.r)] %[fx:round(255*p{$BX,$BY}.g)] %[fx:round(255*p{$BX,$BY}.b)]" info:)
check "band 3's point pure red ($R $G $B)" test "$R" -ge 247 -a "$G" -le 8 -a "$B" -le 8

# ---- the gradient stops editor ----
"$QCUI" run GradientEditor --wx --args "{\"colors\":[[0,4278190335,0],[10000,4294901760,0]],\"png\":\"$WORK/grad.png\"}" \
    --dump >"$WORK/grad.json" 2>>"$WORK/out.log" || fail "qcui GradientEditor"
check_eq "editor captured" true "$(json .members.png <"$WORK/grad.json")"
read -r L T RR BB < <(json '.members.strip | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' <"$WORK/grad.json")
# The image starts at the strip's left edge and is its width plus one wide; x = 16 v + 8 in
# 1/16 pixel picks entry floor(v × 256 / (16 × width)) of 256 (red 255 − i, blue i).
IW=$((RR - L - 1))
Y=$((BB - 4))
for PCT in 25 50 75; do
    PX=$((IW * PCT / 100))
    I=$(((16 * PX + 8) * 256 / (16 * IW)))
    [ "$I" -gt 255 ] && I=255
    read -r R G B < <(convert "$WORK/grad.png" -format "%[fx:round(255*p{$((L + PX)),$Y}.r)] %[fx:round(255*p{$((L + PX)),$Y}.g)] %[fx:round(255*p{$((L + PX)),$Y}.b)]" info:)
    DR=$((R - (255 - I))) DB=$((B - I))
    check "strip at $PCT % ($R $G $B, model $((255 - I)) 0 $I)" \
        test "${DR#-}" -le 2 -a "${DB#-}" -le 2 -a "$G" -le 2
done
scenario_end gradient_controls
