#!/bin/bash
# The scene preview under Xvfb: the play command starts the player in the canvas, the timeline's
# cursor and the scene's time move on while the clips move on the paper, a pause shows the frame
# the export has at that time, and the play command stops it again with the scene's time at the
# cursor; with a key-editor page open, a click in its ruler moves the playing position. The quit
# asked while the player window plays ends the program, and the trace holds no error line.
#
# usage: scene_preview.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export SDL_AUDIODRIVER=dummy

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
"$QCEXPORT" --project "$WORK/data/objects.vproj" --join \
    --profile "$ROOT/tools/qcexport/fixtures/ffv1-flac-25.xml" --out-folder "$WORK/out" \
    >/dev/null || fail "export"
EXPORTED=$(ls "$WORK"/out/* 2>/dev/null | head -1)

start "$WORK/data/objects.vproj"
canvas_at_full_size
paper() { # paper PNG: the paper's crop of a render of the canvas
    drive render "$WND" "$WORK/render.png" >/dev/null || fail "render $1"
    convert "$WORK/render.png" -crop "320x240+$OX+$OY" +repage -alpha off "$1"
}
check_eq "not playing" false "$(drive dump ui | json .scene_window.playing)"

drive command 7023 >/dev/null
check_eq "22022 in its playing look" playing "$(drive dump ui | json .play_command.look)"
check_eq "the scene window plays" true "$(drive dump ui | json .scene_window.playing)"
explorer_enabled() { drive dump ui | jq -r '[.. | objects | select(.ctrl? == 110)][0].enabled'; }
check_eq "the editor's panes disabled while it plays" false "$(explorer_enabled)"
check_eq "player state 1" 1 "$(drive player state | json .state)"

drive player wait 400 >/dev/null || fail "position 400 not reached"
paper "$WORK/s1.png"
C1=$(drive dump timeline | json .timeline.cursor)
T1=$(drive dump model | json .container.currentTime)
drive player wait 1200 >/dev/null || fail "position 1200 not reached"
# Paused at once: the scene is two seconds long.
check_eq "paused" 2 "$(drive player pause | json .state)"
# The time of the frame shown once the pause has settled (a frame on its way may still land).
drive settle >/dev/null
STATE=$(drive player state)
P=$(echo "$STATE" | json .presentedMs)
check "a frame was presented" test "$(echo "$STATE" | json .presented)" = true
# The player counts the frames it showed while playing, and those shown late or never shown.
check "frames counted ($(echo "$STATE" | json .frames))" above "$(echo "$STATE" | json .frames)" 0
check "late and dropped counted" test "$(echo "$STATE" | jq '(.late | type) + (.dropped | type)')" \
    = '"numbernumber"'
paper "$WORK/s2.png"
C2=$(drive dump timeline | json .timeline.cursor)
T2=$(drive dump model | json .container.currentTime)
check "the cursor moves on ($C1 → $C2)" above "$C2" "$C1"
check "the scene's time moves on ($T1 → $T2)" above "$T2" "$T1"
AE=$(compare -metric AE -fuzz 2% "$WORK/s1.png" "$WORK/s2.png" null: 2>&1)
check "the clips move on the paper (AE $AE)" above "$AE" 1000
paper "$WORK/s3.png"
F=$(awk -v p="$P" 'BEGIN { printf "%d", int(p * 25 / 1000 + 0.5) }')
# The preview's frame stamped F may show the picture the export has at F - 1 (the clips' preview
# reading runs one frame late), and a loaded machine may still show the frame before it: the
# closest of F - 3 ... F + 2 must match (neighbouring frames of the moving clips stay near 20 dB).
BEST=0 BESTN=
for N in $((F - 3)) $((F - 2)) $((F - 1)) "$F" $((F + 1)) $((F + 2)); do
    [ "$N" -lt 0 ] && continue
    ffmpeg -v error -y -i "$EXPORTED" -vf "select=eq(n\\,$N)" -frames:v 1 "$WORK/frame.png" ||
        fail "frame $N"
    PSNR=$(compare -metric PSNR "$WORK/s3.png" "$WORK/frame.png" null: 2>&1 | awk '{ print $1 }')
    [ "$PSNR" = inf ] && PSNR=100
    above "$PSNR" "$BEST" && BEST=$PSNR BESTN=$N
done
check "the paused paper is export frame $BESTN of $F (PSNR $BEST dB)" above "$BEST" 30

drive command 7023 >/dev/null
check_eq "stopped" false "$(drive dump ui | json .scene_window.playing)"
check_eq "the editor's panes enabled again" true "$(explorer_enabled)"
check_eq "22022 back to normal" normal "$(drive dump ui | json .play_command.look)"
check_eq "the scene's time is the cursor" "$(drive dump timeline | json .timeline.cursor)" \
    "$(drive dump model | json .container.currentTime)"
# Played again from the scene's start (a click at frame 0 of the timeline's ruler), so that the
# wait for 1.2 s cannot meet the scene's end at 2 s on a slow start.
TL=$(drive dump timeline)
read -r X Y < <(echo "$TL" | json '.timeline | "\(.trackRect[0] - .view[0] * .pixelsPerFrame + 1 | floor) \((.rulerRect[1] + .rulerRect[3]) / 2 | floor)"')
drive click "$(echo "$TL" | json .timeline.track)" "$X" "$Y" >/dev/null
drive idle-timers "$(echo "$TL" | json .timeline.window)" >/dev/null
drive settle >/dev/null
check_eq "the cursor at the start" 0 "$(drive dump timeline | json .timeline.cursor)"
# A key-editor page open while the scene plays: a click near the start of the page's ruler moves
# the playing position there (the scene window's deferred seek).
drive select 1 >/dev/null
drive settle >/dev/null
drive command 35250 >/dev/null || fail "crop effect"
drive settle >/dev/null
CROP=$(drive dump model | json '[.objects[] | select(.class == 1310)][0].id')
drive select "$CROP" >/dev/null || fail "select the crop effect"
drive settle >/dev/null
check "its Left page opened" test "$(drive grid button '".../Left"' 2 | json .ok)" = true
drive settle >/dev/null
RULER=$(drive dump ui | jq -r '[.. | objects | select(.class? == "CParameterSettings" and .visible) |
    .children[]? | select(.class == "XTPTrackControl")][0].id')
check "the page's ruler is shown ($RULER)" test -n "$RULER" -a "$RULER" != null
drive command 7023 >/dev/null
drive player wait 1200 >/dev/null || fail "position 1200 not reached again"
BEFORE=$(drive player state | json .positionMs)
drive click "$RULER" 40 45 >/dev/null || fail "click in the page's ruler"
# The seek lands a quarter of a second later: the position is watched until it goes back (playing
# only moves it on; the scene's end at 2 s would stop the player instead).
LAST=${BEFORE%.*} BACK=
for i in $(seq 1 40); do
    drive settle >/dev/null
    AT=$(drive player state | json .positionMs)
    [ "$(drive dump ui | json .scene_window.playing)" = true ] || break
    [ "${AT%.*}" -lt "$((LAST - 40))" ] && BACK=$AT && break
    LAST=${AT%.*}
done
check "the click moved the playing position back ($BEFORE ms, then $BACK)" test -n "$BACK"
drive command 7023 >/dev/null
check_eq "stopped again" false "$(drive dump ui | json .scene_window.playing)"
screen
# The player window's preview, playing when the program is asked to quit: the window closes and
# the program ends (the close ran under the window and the program stayed).
drive command 22023 >/dev/null &
OPENER=$!
for i in $(seq 1 100); do
    [ -n "$(drive dump ui | json '.player_window.id // empty')" ] && break
done
check "the player window opens" test -n "$(drive dump ui | json '.player_window.id // empty')"
drive player wait 400 >/dev/null || fail "the player window's position 400 not reached"
quit
wait "$OPENER"
check "no player creation failure" test -z "$(grep -rs 'Create interface fail' "$LOGS" "$WORK/out.log")"
# A preview that played as it should leaves no error line in the trace.
ERRORS=$(grep -a -h -E '^[0-9-]+ [0-9:.]+ [45] \[' "$LOGS"/*.trace)
check "no error line in the trace ($(echo "$ERRORS" | head -3))" test -z "$ERRORS"
scenario_end scene_preview
