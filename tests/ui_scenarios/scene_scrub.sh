#!/bin/bash
# Scrubbing the scene preview under Xvfb, over a clip whose frames each carry their number (burnt
# in, and coded in the ground's colour): the timeline's cursor dragged along the ruler while the
# preview plays shows the frames of the positions it is dragged to, and frames of the positions a
# long drag passes while it goes on; a fast drag back across the scene ends on its last position
# (the latest seek wins over those it passed), and the preview plays on from there. Paused, the
# same: each drag shows the frame of its position, the timeline's time shows its time, and the
# player stays there (on the screen too, read back by colour and by tesseract); stopped, the
# cursor stays on that frame, and a drag in the editor shows the frame at the dragged cursor.
#
# usage: scene_scrub.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
RATE=25 FRAMES=750

# Frame n: the ground's red gives n / 25, its green n % 25, and the number is written in its
# middle. The ground is drawn small and scaled up (geq at full size takes seconds).
ffmpeg -v error -y -f lavfi -i "nullsrc=s=16x12:r=$RATE:d=$((FRAMES / RATE)),format=rgb24,
geq=r='20+8*floor(N/25)':g='20+9*mod(N\\,25)':b=128,scale=320:240:flags=neighbor,
drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf:text='%{frame_num}':
fontsize=72:fontcolor=white:box=1:boxcolor=black:x=(w-tw)/2:y=(h-th)/2" \
    -c:v ffv1 -pix_fmt bgra "$WORK/data/n.mkv" || fail "n.mkv"
cat >"$WORK/data/scene.json" <<JSON
{"frameRate": $RATE, "width": 320, "height": 240, "frames": $FRAMES,
 "layers": [{"title": "Layer 1", "objects": [{"id": "n", "title": "n", "clip": "n.mkv", "start": 0,
  "duration": $FRAMES}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/scrub.vproj" || fail "make-project"

start "$WORK/data/scrub.vproj"
canvas_at_full_size
# The frame number of a picture of the paper, read from the ground's colour in its corner.
colour_frame() { # colour_frame PNG
    convert "$1" -crop 32x32+4+4 +repage -alpha off -scale 1x1 \
        -format '%[fx:255*r] %[fx:255*g]' info: |
        awk '{ printf "%d", int(($1 - 20) / 8 + 0.5) * 25 + int(($2 - 20) / 9 + 0.5) }'
}
# The number written on a picture of the paper: its white glyphs alone, black on white, read by
# tesseract.
written_frame() { # written_frame PNG
    convert "$1" -crop 200x90+60+75 +repage -alpha off -fuzz 25% -fill black +opaque white \
        -negate -resize 200% "$WORK/number.png"
    tesseract "$WORK/number.png" - --psm 7 -c tessedit_char_whitelist=0123456789 2>/dev/null |
        tr -dc 0-9
}
# The frame number the canvas shows (a rendering of its window).
shown_frame() {
    drive render "$WND" "$WORK/render.png" >/dev/null || fail "render"
    convert "$WORK/render.png" -crop "320x240+$OX+$OY" +repage -alpha off "$WORK/paper.png"
    colour_frame "$WORK/paper.png"
}
TRACK=$(drive dump timeline | json .timeline.track)
# The ruler's x of a frame (the view may have moved to follow the playing cursor).
ruler_x() {
    drive dump timeline | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor"
}
RULER_Y=$(drive dump timeline | json '.timeline | (.rulerRect[1] + .rulerRect[3]) / 2 | floor')
# A drag of the cursor along the ruler from one frame to another.
scrub() { # scrub FROM TO STEPS
    drive drag "$TRACK" "$(ruler_x "$1")" "$RULER_Y" "$(ruler_x "$2")" "$RULER_Y" steps "$3" \
        >/dev/null || fail "drag $1 → $2"
}
# The timeline's time of a frame: hours, minutes, seconds and frames.
time_code() {
    printf '%02d:%02d:%02d.%02d' $(($1 / RATE / 3600)) $(($1 / RATE / 60 % 60)) $(($1 / RATE % 60)) \
        $(($1 % RATE))
}
ms_frame() { awk -v p="$1" -v r="$RATE" 'BEGIN { printf "%d", int(p * r / 1000 + 0.5) }'; }
# Asks for the player's state until the frame it presented is within FROM .. TO (at most 400
# times); sets STATE and AT (the presented frame).
presented_in() { # presented_in FROM TO
    local i
    for i in $(seq 1 400); do
        STATE=$(drive player state)
        AT=$(ms_frame "$(echo "$STATE" | json .presentedMs)")
        [ "$(echo "$STATE" | json .presented)" = true ] && [ "$AT" -ge "$1" ] && [ "$AT" -le "$2" ] &&
            return 0
    done
    return 1
}
# A long drag of the cursor, the player's presented frames asked for while it goes on: sets
# INSIDE to the count of those presented strictly within FROM .. TO, 10 frames in from each end.
sampled_scrub() { # sampled_scrub FROM TO STEPS
    rm -f "$WORK/dragged"
    (
        : >"$WORK/samples"
        while [ ! -e "$WORK/dragged" ]; do
            drive player state | json .presentedMs >>"$WORK/samples"
        done
    ) &
    local sampler=$! lo=$(($1 < $2 ? $1 : $2)) hi=$(($1 < $2 ? $2 : $1))
    scrub "$1" "$2" "$3"
    touch "$WORK/dragged"
    wait "$sampler"
    INSIDE=$(awk -v r="$RATE" -v lo=$((lo + 10)) -v hi=$((hi - 10)) \
        '{ f = int($1 * r / 1000 + 0.5) } f > lo && f < hi { print f }' "$WORK/samples" |
        sort -u | wc -l)
}
# The frame on the canvas lies between the presented frames before and after its rendering.
check_shown() { # check_shown WHAT
    local before after n
    before=$(ms_frame "$(drive player state | json .presentedMs)")
    n=$(shown_frame)
    after=$(ms_frame "$(drive player state | json .presentedMs)")
    check "$1: the canvas shows frame $n (presented $before .. $after)" \
        test "$n" -ge $((before - 2)) -a "$n" -le $((after + 2))
}

# Playing, the cursor dragged to frames away from where it plays: each one's frame is shown, and
# the preview plays on from it.
drive command 7023 >/dev/null
check_eq "the scene window plays" true "$(drive dump ui | json .scene_window.playing)"
drive player wait 1000 >/dev/null || fail "position 1000 not reached"
# Each is pressed 60 frames past it and moved there at once: the press's frames play on away
# from it, so that one in TO .. TO + 50 is the position's own.
for TO in 400 225 550 125; do
    scrub $((TO + 60)) "$TO" 1
    presented_in "$TO" $((TO + 50)) || fail "playing, dragged to $TO: frame $TO not shown (last $AT)"
    check_shown "playing at $TO"
done

# One drag in a thousand moves: frames of the positions it passes show while it goes on.
sampled_scrub 100 600 1000
check "playing, frames shown while the cursor moves ($INSIDE within 110 .. 590)" above "$INSIDE" 1

# A fast drag back across most of the scene, 50 frames a move: the preview ends on its last
# position, with the positions passed on the way given up, and plays on from there.
scrub 700 100 12
presented_in 100 140 || fail "the fast drag does not end on frame 100 (last $AT)"
LANDED=$(echo "$STATE" | json .positionMs)
WAIT=$(drive player wait "$(awk -v p="$LANDED" 'BEGIN { print int(p + 400) }')") ||
    fail "the preview does not play on from frame 100"
AFTER=$(echo "$WAIT" | json .positionMs)
check "it plays on from frame 100 ($LANDED ms, then $AFTER ms)" \
    awk -v a="$AFTER" -v l="$LANDED" 'BEGIN { exit !(a > l + 400 && a < l + 1500) }'
check_shown "played on from 100"
CURSOR=$(drive dump timeline | json .timeline.cursor)
check "the timeline's cursor follows ($CURSOR)" test "$CURSOR" -ge 100 -a "$CURSOR" -le 175

# Paused: each drag shows the frame of its last position and its time, and the player stays
# there.
check_eq "paused" 2 "$(drive player pause | json .state)"
# Paused, each move waits for its frame to be drawn: a drag of 200 moves (3 frames a move).
sampled_scrub 700 100 200
check "paused, frames shown while the cursor moves ($INSIDE within 110 .. 690)" above "$INSIDE" 1
for TO in 300 200 640; do
    scrub $((TO - 40)) "$TO" 8
    presented_in "$TO" "$TO" || fail "paused, dragged to $TO: frame $TO not shown (last $AT)"
    drive settle >/dev/null
    check_eq "paused at $TO: the canvas" "$TO" "$(shown_frame)"
    check_eq "paused at $TO: still paused" 2 "$(drive player state | json .state)"
    check_eq "paused at $TO: the timeline's time" "$(time_code "$TO")" \
        "$(drive dump timeline | json .timeline.timeCode.text)"
done
# On the screen, the paused paper shows the last dragged frame and its number.
screen
read -r WX WY < <(drive dump ui | jq -r --argjson w "$WND" \
    '[.. | objects | select(.id? == $w)][0].rect | "\(.[0]) \(.[1])"')
crop "$WORK/scrub_paused.png" $((WX + OX)) $((WY + OY)) 320 240
check_eq "the paused screen's ground" 640 "$(colour_frame "$WORK/scrub_paused.png")"
check_eq "the paused screen's number" 640 "$(written_frame "$WORK/scrub_paused.png")"

# Stopped: the cursor dragged in the editor moves the scene's time, and the canvas shows its
# frame.
drive command 7023 >/dev/null
check_eq "stopped" false "$(drive dump ui | json .scene_window.playing)"
drive settle >/dev/null
check_eq "stopped on the paused frame: the cursor" 640 "$(drive dump timeline | json .timeline.cursor)"
check_eq "stopped on the paused frame: the scene's time" 640 \
    "$(drive dump model | json .container.currentTime)"
check_eq "stopped on the paused frame: the canvas" 640 "$(shown_frame)"
scrub 420 480 8
drive idle-timers "$(drive dump timeline | json .timeline.window)" >/dev/null
drive settle >/dev/null
check_eq "stopped: the cursor" 480 "$(drive dump timeline | json .timeline.cursor)"
check_eq "stopped: the timeline's time" "$(time_code 480)" \
    "$(drive dump timeline | json .timeline.timeCode.text)"
check_eq "stopped: the scene's time" 480 "$(drive dump model | json .container.currentTime)"
check_eq "stopped: the canvas" 480 "$(shown_frame)"
cp "$WORK/paper.png" "$WORK/scrub_stopped.png"
check_eq "the stopped canvas's number" 480 "$(written_frame "$WORK/scrub_stopped.png")"
quit
scenario_end scene_scrub
