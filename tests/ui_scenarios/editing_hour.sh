#!/bin/bash
# An hour's editing in one run of the program, step after step on one project of clips made by
# ffmpeg, each step starting from the program the one before it left:
#   trims        a Dissolve opens and closes clip B, a Cross fade opens C; B's end dragged in by
#                4 px and then its start by 12 px keep all three, each trim one undo step.
#   key_editor   with the key editor on a colour effect's "Temperature levels", a ruler click past
#                the effect's end moves the scene's time, the drawn cursor, the time code and the
#                status bar there; Split cuts the clip under the cursor at that frame, and a Split
#                with nothing under the cursor says why.
#   locked_layer a clip dragged onto a locked, hidden layer's row takes the layer's lock and
#                visibility in one undo step; Ctrl+Z puts it back.
#   title_text   a title typed on the canvas, Ctrl+Z and Ctrl+Y while typing; a double-clicked
#                word, End and typing append, while editing and after; one undo step per typed
#                character; the title read from the canvas.
#   reopened     the project saved and opened again: the canvas places the paper as for a new
#                project (inside the canvas, not scrolled), and the screenshot shows it whole.
#
# usage: editing_hour.sh QUILLCUT QCDRIVE QCTIMELINE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3 QCEXPORT=$4
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy

# ---- set-up: row K of three clips (red A 0-49, green B 60-99, blue C 110-179) and row M with a
# grey clip D (0-59); 320 x 240 at 25 fps.
mkdir -p "$WORK/hour"
for clip in "red a.mkv" "green b.mkv" "blue c.mkv" "gray d.mkv"; do
    set -- $clip
    ffmpeg -v error -y -f lavfi -i "color=c=$1:size=320x240:rate=25:duration=8" -c:v ffv1 \
        "$WORK/hour/$2" || fail "$2"
done
cat >"$WORK/hour/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 250,
 "layers": [{"title": "K", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 50},
    {"id": "B", "title": "B", "clip": "b.mkv", "start": 60, "duration": 40},
    {"id": "C", "title": "C", "clip": "c.mkv", "start": 110, "duration": 70}]},
   {"title": "M", "objects": [
    {"id": "D", "title": "D", "clip": "d.mkv", "start": 0, "duration": 60}]}]}
JSON
HOUR=$WORK/hour/hour.vproj
"$QCTIMELINE" make-project "$WORK/hour/scene.json" "$HOUR" || fail "make-project"
start "$HOUR"
drive settle >/dev/null

model() { drive dump model; }
undos() { model | json .container.undoCount; }
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
TLWND=$(echo "$TL" | json .timeline.window)
id_of() { echo "$TL" | json "[.timeline.rows[].blocks[]? | select(.title == \"$1\") | .object][0]"; }
A_ID=$(id_of A) B_ID=$(id_of B) C_ID=$(id_of C) D_ID=$(id_of D)
# The client point of frame F in row ROW: at ROW F
at() {
    drive dump timeline | json ".timeline as \$t | .timeline.rows[] | select(.name == \"$1\") |
        \"\\((\$t.trackRect[0] + ($2 - \$t.view[0]) * \$t.pixelsPerFrame + 0.5) | floor) \\(((.rect[1] + .rect[3]) / 2) | floor)\""
}
# The block rectangle of object ID: "L T R B"
block_rect() {
    drive dump timeline | json "[.timeline.rows[].blocks[]? | select(.object == $1)][0].rect |
        \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\""
}
# An object's "start+duration:mixin,mixout names": clip ID
clip() {
    model | json ".objects[] | select(.id == $1) |
        \"\(.start)+\(.duration):\(.mix[0]),\(.mix[1]) \(.mixNames | join(\",\"))\""
}
ruler_click() { # the cursor to frame F of the opened level, as a click on the ruler
    local x y
    read -r x y < <(drive dump timeline | json ".timeline |
        \"\((.trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5) | floor) \(((.rulerRect[1] + .rulerRect[3]) / 2) | floor)\"")
    drive click "$TRACK" "$x" "$y" >/dev/null
    drive idle-timers "$TLWND" >/dev/null
    drive settle >/dev/null
}
frame_of() { echo "$1" | awk -F'[:.]' '{ print ((($1 * 60 + $2) * 60 + $3) * 25 + $4) }'; }

# ---- trims
# The Dissolve on B's first and last frames, the Cross fade on C's first.
for drop in "QC-STARTER-DISSOLVE 62" "QC-STARTER-DISSOLVE 97" "QC-STARTER-CROSS-FADE 112"; do
    set -- $drop
    read -r X Y < <(at K "$2")
    check_eq "$1 dropped at $2" 1 "$(drive templates drag "$1" to "$TRACK" "$X" "$Y" | json .effect)"
    drive settle >/dev/null
done
B0=$(clip "$B_ID") C0=$(clip "$C_ID")
check "B opens and closes with the Dissolve ($B0)" \
    grep -qE '^60\+40:[1-9][0-9]*,[1-9][0-9]* QC-STARTER-DISSOLVE,QC-STARTER-DISSOLVE$' <<<"$B0"
check "C opens with the Cross fade ($C0)" \
    grep -qE '^110\+70:[1-9][0-9]*,0 QC-STARTER-CROSS-FADE,$' <<<"$C0"
MIXES_B=${B0#*:} MIXES_C=${C0#*:}
PX=$(drive dump timeline | json '.timeline.pixelsPerFrame')
DX=4
# B's end, then its start, dragged in: B shorter by the frames they stand for, every transition
# kept.
trim() { # trim WHAT X0 X1 -> B's and C's clip lines after the drag, one undo step checked
    local u y
    u=$(undos)
    read -r _ y _ _ < <(block_rect "$B_ID")
    y=$((y + 6))
    drive drag "$TRACK" "$2" "$y" "$3" "$y" steps 4 >/dev/null
    drive idle-timers "$TLWND" >/dev/null
    drive settle >/dev/null
    check_eq "$1: one undo step" $((u + 1)) "$(undos)"
}
read -r L _ R _ < <(block_rect "$B_ID")
trim "B's end" $((R - 2)) $((R - 2 - DX))
B1=$(clip "$B_ID")
check "B's end trimmed ($B1)" test "${B1%%:*}" != "60+40"
check_eq "B's end trimmed: B keeps its transitions" "$MIXES_B" "${B1#*:}"
check_eq "B's end trimmed: C keeps its opening" "$MIXES_C" "$(clip "$C_ID" | cut -d: -f2-)"
read -r L _ R _ < <(block_rect "$B_ID")
trim "B's start" $((L + 1)) $((L + 1 + 3 * DX))
B2=$(clip "$B_ID")
check "B's start trimmed ($B2)" test "${B2%%+*}" -gt 60
check_eq "B's start trimmed: B keeps its transitions" "$MIXES_B" "${B2#*:}"
check_eq "B's start trimmed: C keeps its opening" "$MIXES_C" "$(clip "$C_ID" | cut -d: -f2-)"
drive key 0x5A ctrl >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "two Ctrl+Z: B as dropped" "$B0" "$(clip "$B_ID")"
screen
cp "$WORK/screen.png" "$WORK/editing_hour_trims.png"

# ---- key_editor
# Temperature on C (110-179), its "Temperature levels" in the key editor.
drive select "$C_ID" >/dev/null
drive command 35051 >/dev/null
drive settle >/dev/null
FX=$(model | json "[.objects[] | select(.class == 1112 and .parent == $C_ID) | .id][0]")
check "Temperature on C ($FX)" test -n "$FX" -a "$FX" != null
drive select "$FX" >/dev/null
drive settle >/dev/null
check_eq "the key editor opens on Temperature levels" true \
    "$(drive grid button '".../Temperature levels"' 2 | json .ok)"
drive settle >/dev/null
# A ruler click past the effect's span (C's level shows 0-79, the effect 0-69): the scene's time,
# the drawn cursor, the time code (as the dump has it and as it is painted) and the status bar
# all at the clicked frame.
C_START=$(model | json ".objects[] | select(.id == $C_ID) | .start")
ruler_click 75
TLD=$(drive dump timeline)
STATUS=$(drive dump ui | json '.status.panes[2].text')
check_eq "the status bar at the click" 75 "$(frame_of "$STATUS")"
check_eq "the scene's time at the click" $((C_START + 75)) "$(model | json .container.currentTime)"
check_eq "the drawn cursor at the click" 75 "$(echo "$TLD" | json .timeline.cursor)"
check_eq "the time code as the status bar" "$STATUS" "$(echo "$TLD" | json .timeline.timeCode.text)"
read -r WX WY _ _ < <(drive dump ui | jq -r --argjson w "$TRACK" \
    '[.. | objects | select(.id? == $w)][0].rect | map(tostring) | join(" ")')
read -r TX TY TR TB < <(echo "$TLD" | json '.timeline.timeCode.rect | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/editing_hour_key_editor.png"
crop "$WORK/time_code.png" $((WX + TX)) $((WY + TY)) $((TR - TX)) $((TB - TY))
PAINTED=$(ocr_text "$WORK/time_code.png" -resize 300% | grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}' | head -1)
check_eq "the painted time code as the status bar" "$STATUS" "$PAINTED"
# Split with the effect picked and the cursor past it: nothing to cut, and a message says why.
drive answer task 1 >/dev/null
drive command 24605 >/dev/null
drive settle >/dev/null
check "Split outside the effect says why" grep -qa 'Message answered with 1: .*not inside any of the selected objects' \
    <(cat "$LOGS"/*)
check_eq "nothing was cut" 1 "$(model | json "[.objects[] | select(.class == 1112)] | length")"
# Back inside the effect: Split cuts it at the clicked frame.
ruler_click 40
drive command 24605 >/dev/null
drive settle >/dev/null
check_eq "Split cuts the effect at the click" "0+40 40+30" "$(model | json "[.objects[] |
    select(.class == 1112 and .parent == $C_ID)] | sort_by(.start) | map(\"\(.start)+\(.duration)\") | join(\" \")")"
# The scene's tab: the timeline shows the scene again.
TABS=$(drive dump ui | json '[.. | objects | select(.ctrl? == 2015 and .visible == true)][0].id')
drive click "$TABS" 20 10 >/dev/null
drive settle >/dev/null
check_eq "the scene's tab shows the scene" -1 \
    "$(drive dump timeline | json '[.timeline.tabs[] | select(.selected)][0].data')"

# ---- locked_layer
# Row M locked and hidden from its cells; A dragged from row K onto it: A goes to M's layer and
# takes its lock and visibility, in one undo step; Ctrl+Z puts A back on K, shown and unlocked.
obj() { model | json ".objects[] | select(.id == $1) | $2"; }
layer_of() { model | json "[.container.layers[] | select(.objects | index($1)) | .title][0]"; }
m_cell() {
    drive dump timeline | json ".timeline as \$t | .timeline.rows[] | select(.name == \"M\") |
        \"\((((\$t.columns.$1[0] + \$t.columns.$1[1]) / 2) | floor)) \((((.rect[1] + .rect[3]) / 2) | floor))\""
}
for switch in lock visibility; do
    read -r X Y < <(m_cell "$switch")
    drive click "$TRACK" "$X" "$Y" >/dev/null
    drive settle >/dev/null
done
check_eq "M locked and hidden" "true false" \
    "$(model | json '.container.layers[] | select(.title == "M") | "\(.locked) \(.visible)"')"
U3=$(undos)
read -r AL AT AR AB < <(block_rect "$A_ID")
read -r _ MY < <(at M 20)
drive drag "$TRACK" $(((AL + AR) / 2)) $(((AT + AB) / 2)) $(((AL + AR) / 2)) "$MY" steps 6 >/dev/null
drive idle-timers "$TLWND" >/dev/null
drive settle >/dev/null
check_eq "A dropped on M's row goes to M" M "$(layer_of "$A_ID")"
check_eq "A takes M's lock and visibility" "true false" "$(obj "$A_ID" .locked) $(obj "$A_ID" .visible)"
check_eq "the drop is one undo step" $((U3 + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/editing_hour_locked_layer.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z: A back on K" K "$(layer_of "$A_ID")"
check_eq "Ctrl+Z: A shown and unlocked" "false true" "$(obj "$A_ID" .locked) $(obj "$A_ID" .visible)"

# ---- title_text
# A title drawn on the canvas at frame 0, "Take two" typed into it; "two" double-clicked, End
# and "!" typed: the text grows at its end. The same after editing ended: the double click edits
# again, End and "@" append. Each typed character is one undo step (as the text engine keeps
# them): two Ctrl+Z take "@" and "!" back.
ruler_click 0
CWND=$(drive dump canvas | json .canvas.window)
read -r OX OY < <(drive dump canvas | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
drive command 22160 >/dev/null
drive drag "$CWND" $((OX + 20)) $((OY + 20)) $((OX + 400)) $((OY + 160)) steps 4 >/dev/null
type_keys() { local k; for k in "$@"; do drive key $k to "$CWND" >/dev/null; done; }
type_keys "0x54 shift" 0x41 0x4B 0x45 0x20 0x54 0x57 0x4F
drive settle >/dev/null
TITLE=$(model | json '[.objects[] | select(.class == 36)] | max_by(.id) | .id')
title() { model | json ".objects[] | select(.id == $TITLE) | .text"; }
editing() { drive dump canvas | json ".canvas.objects[] | select(.id == $TITLE) | .editing"; }
check_eq "the title typed" "Take two" "$(title)"
# Ctrl+Z while typing takes back the last character, Ctrl+Y brings it again.
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z while typing" "Take tw" "$(title)"
drive key 0x59 ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Y while typing" "Take two" "$(title)"
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$TITLE" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# "two": the text's last word, 12 pt from the box's top-left at the canvas's zoom.
read -r WX WY < <(drive dump canvas | json ".canvas.zoom as \$z |
    \"\(($L + 44 * \$z) | floor) \(($T + 8 * \$z) | floor)\"")
drive click "$CWND" "$WX" "$WY" double >/dev/null
drive settle >/dev/null
type_keys 0x23 "0x31 shift"
drive settle >/dev/null
check_eq "a word double-clicked, End, \"!\": appended" "Take two!" "$(title)"
type_keys 0x1B
drive settle >/dev/null
check_eq "Escape ends editing" false "$(editing)"
U4=$(undos)
drive click "$CWND" "$WX" "$WY" double >/dev/null
drive settle >/dev/null
check_eq "a double click edits again" true "$(editing)"
drive key 0x23 >/dev/null
drive key 0x32 shift >/dev/null
drive settle >/dev/null
check_eq "End and \"@\" from the keyboard's focus: appended" "Take two!@" "$(title)"
read -r L T R B < <(drive dump canvas | jq -r --argjson id "$TITLE" \
    '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$CWND" "$WORK/canvas.png" >/dev/null
convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$WORK/editing_hour_title.png"
READ=$(ocr_text "$WORK/editing_hour_title.png" -bordercolor red -border 16 -resize 300% | tr -d "\n |")
check "the title reads ... two!@ (read: $READ)" grep -q "two!@" <<<"$READ"
type_keys 0x1B
drive settle >/dev/null
check_eq "one undo step for the typed character" $((U4 + 1)) "$(undos)"
drive key 0x5A ctrl >/dev/null
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "two Ctrl+Z take back \"@\" and \"!\"" "Take two" "$(title)"

# ---- reopened
# Saved, closed, a new project made and closed, the project opened again: its paper is placed as
# the new project's was, by the fit into the canvas (95 % of the smaller ratio), not scrolled and
# whole inside the canvas, in the dump and on the screen (the paper's red frame 0 cropped from the
# screenshot has canvas all round it).
placed() { # the fit, the paper inside the canvas and no scrolling: "ok" or what is wrong
    drive dump canvas | jq -r '.canvas | (.paper_origin[1] + .paper[1] * .zoom) as $bottom |
        ([(.client[0] * 95 / .paper[0] | floor), (.client[1] * 95 / .paper[1] | floor)] | min) as $fit |
        if (.zoom * 100 | round) != $fit then "zoom \(.zoom) for a fit of \($fit)"
        elif .vert.pos != 0 or .vert.enabled then "scrolled: \(.vert)"
        elif .paper_origin[1] < 0 or $bottom > .client[1] then "paper \(.paper_origin[1])-\($bottom) in \(.client[1])"
        else "ok" end'
}
check_eq "the project as first opened" ok "$(placed)"
drive command 22016 >/dev/null
drive settle >/dev/null
drive command 22014 >/dev/null
drive settle >/dev/null
check_eq "closed: the start page" start "$(drive dump ui | json .working)"
drive answer modal CWizardProjectSettingsDlg 1 >/dev/null
drive command 22012 >/dev/null
drive settle >/dev/null
check_eq "a new project" ok "$(placed)"
# (Closing the new project asks whether to save it: No.)
drive answer task 7 >/dev/null
drive command 22014 >/dev/null
drive settle >/dev/null
drive answer file "$HOUR" >/dev/null
drive command 22013 >/dev/null
drive settle >/dev/null
check_eq "the project opened again" "$HOUR" "$(model | json '.projects[0].path')"
check_eq "opened again: placed as new" ok "$(placed)"
read -r CL CT CR CB < <(drive dump ui | json '.scene_window.canvas | map(tostring) | join(" ")')
screen
cp "$WORK/screen.png" "$WORK/editing_hour_reopened.png"
crop "$WORK/reopened_canvas.png" "$CL" "$CT" $((CR - CL)) $((CB - CT))
# The red clip A fills the paper at frame 0: its box in the canvas.
read -r PW PH PX PY < <(convert "$WORK/reopened_canvas.png" -alpha off -fuzz 12% -fill black \
    +opaque red -fill white -opaque red -trim -format "%w %h %X %Y" info: | tr -d '+')
check "the paper whole on the screen (${PW}x$PH at $PX,$PY in $((CR - CL))x$((CB - CT)))" \
    test "$PY" -gt 0 -a $((PY + PH)) -lt $((CB - CT)) -a "$PX" -gt 0 -a $((PX + PW)) -lt $((CR - CL))

# --- player, voice-over and converter steps (below) ---

# ---- player: every time shown follows a paused seek
# The project's preview plays; Space pauses it and six Alt+Right move it 6 s on: the left time,
# the slider and the picture's position move with each seek (the label read on the screen too).
wait_player() {
    local i
    for i in $(seq 1 100); do
        P=$(drive dump ui | json '.player_window.id // empty')
        [ -n "$P" ] && return 0
    done
    return 1
}
pw() { drive dump ui | json ".player_window | $1"; }
mmss() { awk -v ms="$1" 'BEGIN { s = int(ms / 1000); printf "%02d:%02d", int(s / 60), s % 60 }'; }
ruler_click 0 # the preview starts at the scene's time
drive command 22023 >/dev/null &
OPENER=$!
check "the player window opens" wait_player
drive player wait 400 >/dev/null || fail "the preview did not play to 0.4 s"
drive key 32 to "$P" >/dev/null
check_eq "Space pauses" 2 "$(drive player state | json .state)"
AT=$(pw .position)
for _ in 1 2 3 4 5 6; do drive key 0x27 alt to "$P" >/dev/null; done
drive settle >/dev/null
PW=$(drive dump ui | jq -c .player_window)
POS=$(echo "$PW" | json .position)
check "six Alt+Right: 6 s on ($AT -> $POS)" awk -v a="$AT" -v b="$POS" 'BEGIN { exit !(b - a > 5990 && b - a < 6010) }'
check_eq "the left time follows the paused seeks" "$(mmss "$POS")" "$(echo "$PW" | json .left_time)"
check_eq "the slider follows them" "$(awk -v p="$POS" 'BEGIN { printf "%d", p }')" "$(echo "$PW" | json .slider)"
read -r X Y W H < <(window_rect "$(echo "$PW" | json .caption)")
screen
if [ -n "${W:-}" ]; then crop "$WORK/editing_hour_player.png" "$X" "$Y" "$W" "$H"; else cp "$WORK/screen.png" "$WORK/editing_hour_player.png"; fi
READ=$(ocr_text "$WORK/editing_hour_player.png" -resize 200% | tr '\n' ' ')
check "the label on the screen reads $(mmss "$POS") (read: $READ)" grep -q "$(mmss "$POS")" <<<"$READ"
# The picture is the one of the sought time: a clip the model has there, in its colour.
drive render "$(echo "$PW" | json .video_page)" "$WORK/player_video.png" >/dev/null || fail "render"
FRAME=$(awk -v ms="$POS" 'BEGIN { f = ms * 25 / 1000; printf "%d", (f == int(f)) ? f : int(f) + 1 }')
SHOWN=
for clip in $(model | json ".objects[] | select(.start <= $FRAME and $FRAME < .start + .duration) |
        .resource | split(\"/\") | last"); do
    case $clip in a.mkv) c='#ff0000' ;; b.mkv) c='#008000' ;; c.mkv) c='#0000ff' ;; *) c='#808080' ;; esac
    above "$(near "$WORK/player_video.png" "$c" 10%)" 5000 && SHOWN=$clip
done
check "the video page shows the clip of frame $FRAME (${SHOWN:-none})" test -n "$SHOWN"
drive command 34829 to "$P" >/dev/null
wait "$OPENER"

# ---- converter: the speed from the first reports, and a close at "Conversion was completed!"
converter() { drive dump ui | json ".converter | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
drive command 24545 >/dev/null &
OPENER=$!
check "the converter window opens" wait_form converter
CW=$(converter .window)
drive answer file "$WORK/hour/a.mkv" >/dev/null
drive command 25028 to "$CW" >/dev/null
check_eq "the clip is listed" 1 "$(converter .rows)"
drive command 25100 to "$CW" >/dev/null
# The run in the background; the window's close comes as soon as the run says it is done.
drive command 25037 to "$CW" >/dev/null &
RUN=$!
SPEED=
for _ in $(seq 1 600); do
    UI=$(drive dump ui)
    S=$(echo "$UI" | json '.converter.texts["21022"] // empty')
    [ "$(echo "$UI" | json '.converter.run.running')" = true ] && [ -n "$S" ] && [ "$S" != - ] && SPEED=$S
    grep -aqs "Conversion was completed" "$LOGS"/* && break
done
drive command 34829 to "$CW" >/dev/null
check "the speed showed while converting ($SPEED)" grep -Eq '[0-9] fps$' <<<"$SPEED"
check "the run told its completion" grep -aqs "Conversion was completed" "$LOGS"/*
wait "$RUN"
check "the converter closed" wait_form export false
wait "$OPENER"
check "no \"Conversion isn't complete!\" was asked" test -z \
    "$(cat "$LOGS"/* "$WORK/out.log" 2>/dev/null | grep -a "Conversion isn't complete")"

# ---- voice-over: two takes, the clicked one selected, the list's keys, Ctrl+I of the selected take
# Yes to choose a recording device (none is set): the settings page takes the device it lists and
# the takes' folder.
mkdir -p "$WORK/rec"
rec() { drive dump ui | json ".player_window.recorder.$1"; }
drive answer task 6 >/dev/null
drive answer modal CAppSettingsDlg 1 "{\"set\": {\"AudioRecorderFolder\": \"$WORK/rec/\"}}" >/dev/null
drive command 22099 >/dev/null &
OPENER=$!
check "the voice-over window opens" wait_player
check_eq "voice-over mode" true "$(pw .voice_over)"
for take in 0 1; do
    drive answer task 1 >/dev/null # "Recording will start only after you press 'Play'"
    drive command 32858 to "$P" >/dev/null
    AT=$(pw '.position | round')
    drive command 1001 to "$P" >/dev/null
    drive player wait "$((AT + 1000))" >/dev/null || fail "take $take: 1 s not reached"
    drive player pause >/dev/null
    drive command 32858 to "$P" >/dev/null
    for _ in $(seq 1 300); do [ $(( $(rec state) & 1 )) = 0 ] && break; drive settle >/dev/null; done
done
check_eq "two takes listed" "1. Record-000|2. Record-001" "$(pw '[.play_list[].name] | join("|")')"
drive command 32914 to "$P" >/dev/null
drive settle >/dev/null
LIST=$(pw .play_list_list)
# A click on the second take's row (below the column headers).
drive click "$LIST" 40 50 >/dev/null
check_eq "the clicked take is selected" "false true" "$(pw '[.play_list[].selected | tostring] | join(" ")')"
check_eq "the take list has the focus" true "$(pw .play_list_focused)"
VOLUME=$(pw .volume)
drive key 0x26 to "$LIST" >/dev/null
check_eq "Up selects the first take" "true false" "$(pw '[.play_list[].selected | tostring] | join(" ")')"
drive key 0x23 to "$LIST" >/dev/null
check_eq "End selects the last take" "false true" "$(pw '[.play_list[].selected | tostring] | join(" ")')"
check_eq "the keys left the volume" "$VOLUME" "$(pw .volume)"
read -r X Y W H < <(window_rect "$(pw .caption)")
screen
if [ -n "${W:-}" ]; then crop "$WORK/editing_hour_takes.png" "$X" "$Y" "$W" "$H"; else cp "$WORK/screen.png" "$WORK/editing_hour_takes.png"; fi
# The selected take's row is drawn in the selection's colour (the toolkit's, #15539e), across
# the list's width.
read -r LL LT LR LB < <(drive dump ui | jq -r --argjson l "$LIST" '[.. | objects | select(.id? == $l)][0].rect | map(tostring) | join(" ")')
crop "$WORK/editing_hour_take_list.png" "$LL" "$LT" $((LR - LL)) $((LB - LT))
SELECTED=$(near "$WORK/editing_hour_take_list.png" '#15539e' 10%)
check "the selected take shows as selected ($SELECTED pixels of the selection's colour)" \
    above "$SELECTED" 1000
# Ctrl+I tells of the selected take: its file.
drive key 0x49 ctrl to "$LIST" >/dev/null &
INFO=$!
INFO_TEXT=
for _ in $(seq 1 100); do
    INFO_TEXT=$(drive dump ui | jq -r '[.windows[] | select(.text == "File information") | .. | objects | select(.class? == "Edit") | .text][0] // empty')
    [ -n "$INFO_TEXT" ] && break
done
check "Ctrl+I tells of Record-001 ($(head -c 120 <<<"$INFO_TEXT"))" grep -q "/Record-001\." <<<"$INFO_TEXT"
drive answer modal CFileInfo2 1 >/dev/null
wait "$INFO"
# No to adding the takes to the scene; Exit closes the window.
drive answer task 7 >/dev/null
drive command 34829 to "$P" >/dev/null
wait "$OPENER"

# No to saving each modified project at the close.
for _ in $(seq 1 "$(model | json '[.projects[] | select(.modified)] | length')"); do
    drive answer task 7 >/dev/null
done
quit
scenario_end editing_hour
