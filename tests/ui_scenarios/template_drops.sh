#!/bin/bash
# Template drops in the running program under Xvfb, each by what the template is, with templates of
# the user's own folder: an effect template dropped on a clip's block gives that clip its effect
# (one undo step, no object more); a transition dropped on the overlap of two clips becomes their
# transition (the exported frames of the overlap go from one clip to the other, showing both
# apart, and the canvas draws the mix as the export does), dropped on a clip's start it becomes its opening one with the default length; a title
# dropped at a frame adds its text there (its place in the frame kept); a refused drop says why
# and answers no copy; Ctrl+Z undoes each.
#
# usage: template_drops.sh QUILLCUT QCDRIVE QCTEMPLATES QCTIMELINE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCTEMPLATES=$3 QCTIMELINE=$4 QCEXPORT=$5
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/lib.sh"

PIXELIZE=1204 PUSH=1502 FADE_IN=1400 TEXT=36
# Two clips of one colour each: P red, Q blue, overlapping over frames 50 to 59.
for clip in "red a.mkv" "blue b.mkv"; do
    set -- $clip
    ffmpeg -v error -y -f lavfi -i "color=c=$1:size=320x240:rate=25:duration=6" -c:v ffv1 \
        -pix_fmt bgra "$WORK/data/$2" || fail "$2"
done
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 150,
 "layers": [
  {"title": "J", "objects": [
    {"id": "P", "title": "P", "clip": "a.mkv", "start": 0, "duration": 60, "mixOut": 10},
    {"id": "Q", "title": "Q", "clip": "b.mkv", "start": 50, "duration": 50, "mixIn": 10}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/drops.vproj" || fail "make-project"

# The user's templates: an effect (one rectangle carrying a pixelation), a transition (two
# rectangles pushing) and a title (a text at the bottom left of a 1280 x 720 frame, fading in).
UT=$XDG_DATA_HOME/Tolvane/Quillcut/Templates
mkdir -p "$UT/Effects" "$UT/Transitions" "$UT/Titles"
cat >"$WORK/fx.json" <<JSON
{"width": 1280, "height": 720, "frameRate": 25, "uid": "fx-scene", "type": 3, "title": "Pixels",
 "objects": [{"class": 11, "duration": 100, "effects": [{"class": $PIXELIZE}]}]}
JSON
cat >"$WORK/tr.json" <<JSON
{"width": 1280, "height": 720, "frameRate": 25, "uid": "tr-scene", "type": 2, "title": "Push",
 "objects": [{"class": 11, "duration": 25, "effects": [{"class": $PUSH, "duration": 25}]},
             {"class": 11, "duration": 25, "effects": [{"class": $PUSH, "duration": 25}]}]}
JSON
cat >"$WORK/title.json" <<JSON
{"width": 1280, "height": 720, "frameRate": 25, "uid": "title-scene", "type": 3, "title": "Lower third",
 "objects": [{"class": $TEXT, "rect": [80, 540, 720, 640], "duration": 50,
              "effects": [{"class": $FADE_IN, "duration": 10}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/fx.json" "$UT/Effects/FX.vproj" || fail "FX"
"$QCTEMPLATES" make-template "$WORK/tr.json" "$UT/Transitions/TR.vproj" || fail "TR"
"$QCTEMPLATES" make-template "$WORK/title.json" "$UT/Titles/TITLE.vproj" || fail "TITLE"
cat >"$WORK/catalogue.json" <<JSON
{"removed": [], "children": [
  {"node": "fx", "names": {"en": "Effects"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "FX", "names": {"en": "Pixels"}, "uid": "fx-scene", "type": 3, "cid": $PIXELIZE,
     "state": 1, "ptype": 1, "version": 1, "path": ".\\\\Effects\\\\FX.vproj", "user": false}]},
  {"node": "tr", "names": {"en": "Transitions"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "TR", "names": {"en": "Push"}, "uid": "tr-scene", "type": 2, "transition": true,
     "state": 1, "ptype": 1, "version": 1, "path": ".\\\\Transitions\\\\TR.vproj", "user": false},
    {"node": "QC-STARTER-WIPE", "names": {"en": "Wipe"}, "uid": "starter-wipe", "type": 2,
     "transition": true, "fin": 1, "fout": 1, "state": 1, "ptype": 0, "version": 1,
     "path": ".\\\\Transitions\\\\Wipe.vproj", "user": false},
    {"node": "QC-STARTER-CROSS-FADE", "names": {"en": "Cross fade"}, "uid": "starter-cross-fade",
     "type": 2, "transition": true, "fin": 1, "fout": 1, "state": 1, "ptype": 0, "version": 2,
     "path": ".\\\\Transitions\\\\Cross fade.vproj", "user": false}]},
  {"node": "ti", "names": {"en": "Titles"}, "type": 0, "expanded": true, "user": false, "children": [
    {"node": "TITLE", "names": {"en": "Lower third"}, "uid": "title-scene", "type": 3,
     "cid": $TEXT, "duration": false, "state": 1, "ptype": 1, "version": 1,
     "path": ".\\\\Titles\\\\TITLE.vproj", "user": false}]}]}
JSON
"$QCTEMPLATES" save "$WORK/catalogue.json" "$UT" >/dev/null || fail "catalogue"

start "$WORK/data/drops.vproj"
drive settle >/dev/null
drive pane 116 show >/dev/null
drive settle >/dev/null
check_eq "the three templates are listed" "FX,TITLE,TR" \
    "$(drive dump templates | jq -r '[.templates.rows[] | select(.node | IN("FX","TR","TITLE")) | .node] | sort | join(",")')"

undos() { drive dump model | json .container.undoCount; }
objects() { drive dump model | json '[.objects[] | select(.parent == null)] | length'; }
object() { drive dump model | json ".objects[] | select(.title == \"$1\")"; }
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
# The client point of frame F in row J: at F
at() {
    echo "$TL" | json ".timeline as \$t | .timeline.rows[] | select(.name == \"J\") |
        \"\\((\$t.trackRect[0] + ($1 - \$t.view[0]) * \$t.pixelsPerFrame) | floor) \\(((.rect[1] + .rect[3]) / 2) | floor)\""
}
drag() { # drag NODE FRAME -> the drop's effect
    local x y
    read -r x y < <(at "$2")
    drive templates drag "$1" to "$TRACK" "$x" "$y" | json .effect
}

# The effect on P's block (frame 20): P carries the pixelation, one step, no object more.
N0=$(objects)
U0=$(undos)
check_eq "the effect's drop answers a copy" 1 "$(drag FX 20)"
drive settle >/dev/null
object P >"$WORK/p_effect.json"
check_eq "P carries the effect" "$PIXELIZE" "$(jq -r '[.children[].classId] | join(",")' "$WORK/p_effect.json")"
check_eq "over the whole of P" "0 60" "$(jq -r '.children[0] | "\(.start) \(.duration)"' "$WORK/p_effect.json")"
check_eq "no object more" "$N0" "$(objects)"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
check "no keep-aspect box" test -z "$(grep 'keeps its aspect ratio' "$LOGS"/* 2>/dev/null)"
screen
cp "$WORK/screen.png" "$WORK/effect_drop.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes the effect off P" "" "$(object P | json '[.children[].classId] | join(",")')"
check_eq "and the step" "$U0" "$(undos)"

# The program's export of the scene (Export project, the project's changes not saved) as frames
# NAME-NNN.png of the overlap and around it.
export_frames() {
    drive tab 22019 >/dev/null
    # The window lists the scene once it has shown.
    local _
    for _ in $(seq 1 50); do
        [ "$(drive dump ui | json '.converter.export_rows | length')" = 1 ] && break
        drive settle >/dev/null
    done
    check_eq "the export lists the scene" 1 "$(drive dump ui | json '.converter.export_rows | length')"
    drive answer task 7 >/dev/null
    drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/idle_$1.json" || fail "export $1: $(cat "$WORK/idle_$1.json")"
    local out
    out=$(json '.converter.run.written[0] // empty' <"$WORK/idle_$1.json")
    [ -n "$out" ] && [ -f "$out" ] || fail "no export of $1 ($out)"
    mv "$out" "$WORK/$1.mp4"
    drive tab 22050 >/dev/null
    drive settle >/dev/null
    ffmpeg -v error -y -i "$WORK/$1.mp4" -vf "select='between(n\,40\,69)'" -vsync 0 \
        -start_number 40 "$WORK/$1-%03d.png" || fail "frames of $1"
}
# The canvas's paper at frame F (the cursor put there by a click on the ruler): canvas_at F PNG
canvas_at() {
    local x y canvas px py pw ph
    read -r x y < <(drive dump timeline | json ".timeline |
        \"\((.trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5) | floor) \(((.rulerRect[1] + .rulerRect[3]) / 2) | floor)\"")
    drive click "$TRACK" "$x" "$y" >/dev/null
    drive idle-timers "$(drive dump timeline | json .timeline.window)" >/dev/null
    drive settle >/dev/null
    canvas=$(drive dump canvas)
    read -r px py pw ph < <(echo "$canvas" | json '.canvas | "\(.paper_origin[0] | ceil) \(.paper_origin[1] | ceil) \((.paper[0] * .zoom) | floor) \((.paper[1] * .zoom) | floor)"')
    drive render "$(echo "$canvas" | json .canvas.window)" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((pw - 2))x$((ph - 2))+$((px + 1))+$((py + 1))" +repage "$2"
}
ffmpeg -v error -y -f lavfi -i color=c=red:size=320x240 -frames:v 1 "$WORK/red.png"
ffmpeg -v error -y -f lavfi -i color=c=blue:size=320x240 -frames:v 1 "$WORK/blue.png"
# Mean absolute difference of two pictures (0 to 1).
diff_of() { compare -metric MAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
# Share of a picture's pixels near a colour.
share() {
    convert "$1" -alpha off -fuzz 25% -fill white -opaque "$2" -fill black +opaque white \
        -colorspace gray -format "%[fx:mean]" info:
}

# The transition on the overlap (frame 55): P's closing and Q's opening transition, one step.
U1=$(undos)
check_eq "the transition's drop answers a copy" 1 "$(drag TR 55)"
drive settle >/dev/null
check_eq "P's mix-out and Q's mix-in are TR" "TR TR" \
    "$(echo "$(object P | json '.mixNames[1]') $(object Q | json '.mixNames[0]')")"
check_eq "one undo step for the transition" $((U1 + 1)) "$(undos)"
check_eq "no object more" "$N0" "$(objects)"
screen
cp "$WORK/screen.png" "$WORK/transition_drop.png"
export_frames pushed
# Outside the overlap each clip as it is; inside it neither clip: P pushed out while Q comes in,
# each frame with less of P and more of Q, one of the middle ones with both apart (a plain mix of
# the two would show neither colour).
check "frame 45 is P" awk -v d="$(diff_of "$WORK/pushed-045.png" "$WORK/red.png")" 'BEGIN { exit !(d < 0.03) }'
check "frame 65 is Q" awk -v d="$(diff_of "$WORK/pushed-065.png" "$WORK/blue.png")" 'BEGIN { exit !(d < 0.03) }'
RED0=1 BLUE0=0
for f in 052 053 054 055 056 057 058; do
    dp=$(diff_of "$WORK/pushed-$f.png" "$WORK/red.png")
    dq=$(diff_of "$WORK/pushed-$f.png" "$WORK/blue.png")
    check "frame $f differs from P ($dp) and Q ($dq)" \
        awk -v p="$dp" -v q="$dq" 'BEGIN { exit !(p > 0.05 && q > 0.05) }'
    r=$(share "$WORK/pushed-$f.png" red)
    b=$(share "$WORK/pushed-$f.png" blue)
    check "frame $f: less of P ($RED0 -> $r), more of Q ($BLUE0 -> $b)" \
        awk -v r="$r" -v b="$b" -v r0="$RED0" -v b0="$BLUE0" 'BEGIN { exit !(r <= r0 + 0.01 && b >= b0 - 0.01) }'
    RED0=$r BLUE0=$b
done
BOTH=
for f in 053 054 055 056 057; do
    r=$(share "$WORK/pushed-$f.png" red)
    b=$(share "$WORK/pushed-$f.png" blue)
    awk -v r="$r" -v b="$b" 'BEGIN { exit !(r > 0.05 && b > 0.05) }' && BOTH="$BOTH $f"
done
check "a frame of the middle shows P and Q apart" test -n "$BOTH"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK"/pushed-05?.png "$SCENARIO_KEEP/"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes the transition off both" " " \
    "$(echo "$(object P | json '.mixNames[1]') $(object Q | json '.mixNames[0]')")"

# The program's own wipe on the overlap: the export wipes P away over Q (the middle frame shows
# each over part of the picture).
check_eq "the wipe's drop answers a copy" 1 "$(drag QC-STARTER-WIPE 55)"
drive settle >/dev/null
check_eq "P's mix-out and Q's mix-in are the wipe" "QC-STARTER-WIPE QC-STARTER-WIPE" \
    "$(echo "$(object P | json '.mixNames[1]') $(object Q | json '.mixNames[0]')")"
export_frames wiped
r=$(share "$WORK/wiped-055.png" red)
b=$(share "$WORK/wiped-055.png" blue)
check "the wipe's middle frame shows P ($r) and Q ($b) in part" \
    awk -v r="$r" -v b="$b" 'BEGIN { exit !(r > 0.1 && r < 0.9 && b > 0.1 && b < 0.9) }'
check "frame 45 is P, 65 is Q" awk -v p="$(diff_of "$WORK/wiped-045.png" "$WORK/red.png")" \
    -v q="$(diff_of "$WORK/wiped-065.png" "$WORK/blue.png")" 'BEGIN { exit !(p < 0.03 && q < 0.03) }'
# The canvas at the middle frame draws the wipe as the export does: its paper holds P and Q in
# the export's shares (within the encoder's loss).
canvas_at 55 "$WORK/wiped-canvas.png"
check_eq "the scene's time at the middle frame" 55 "$(drive dump model | json .container.currentTime)"
cr=$(share "$WORK/wiped-canvas.png" red)
cb=$(share "$WORK/wiped-canvas.png" blue)
check "the canvas's middle frame shows P ($cr) and Q ($cb) as the export ($r, $b)" \
    awk -v r="$r" -v b="$b" -v cr="$cr" -v cb="$cb" \
    'BEGIN { d = r - cr; e = b - cb; exit !(d < 0.05 && d > -0.05 && e < 0.05 && e > -0.05) }'
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/wiped-canvas.png" "$SCENARIO_KEEP/"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes the wipe off both" " " \
    "$(echo "$(object P | json '.mixNames[1]') $(object Q | json '.mixNames[0]')")"

# The transition on P's start (frame 10): P's opening transition, with the default length (1 s).
U2=$(undos)
check_eq "the start's drop answers a copy" 1 "$(drag TR 10)"
drive settle >/dev/null
check_eq "P's mix-in is TR, 25 frames long" "TR 25" "$(object P | json '"\(.mixNames[0]) \(.mix[0])"')"
check_eq "one undo step for the start" $((U2 + 1)) "$(undos)"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes it away, length and all" " 0" "$(object P | json '"\(.mixNames[0]) \(.mix[0])"')"

# The shipped cross fade on P's start, with no clip before P: P's opening of the default length
# fades P in over the whole mix from its first frame (not black), in the export and on the canvas.
check_eq "the cross fade's drop on P's start answers a copy" 1 "$(drag QC-STARTER-CROSS-FADE 10)"
drive settle >/dev/null
check_eq "P's mix-in is the cross fade, 25 frames long" "QC-STARTER-CROSS-FADE 25" \
    "$(object P | json '"\(.mixNames[0]) \(.mix[0])"')"
export_frames faded
ffmpeg -v error -y -i "$WORK/faded.mp4" -vf "select='lt(n\,25)'" -vsync 0 -start_number 0 \
    "$WORK/faded-%03d.png" || fail "the opening's frames"
red_mean() { convert "$1" -format "%[fx:mean.r]" info:; }
r0=$(red_mean "$WORK/faded-000.png")
r12=$(red_mean "$WORK/faded-012.png")
check "the opening's first frame shows P ($r0)" above "$r0" 0.02
check "its middle frame shows P in part ($r12)" \
    awk -v r="$r12" 'BEGIN { exit !(r > 0.1 && r < 0.9) }'
canvas_at 12 "$WORK/faded-canvas.png"
c12=$(red_mean "$WORK/faded-canvas.png")
check "the canvas at frame 12 fades P as the export ($c12, $r12)" \
    awk -v c="$c12" -v r="$r12" 'BEGIN { d = c - r; exit !(d < 0.05 && d > -0.05) }'
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes the cross fade away" " 0" "$(object P | json '"\(.mixNames[0]) \(.mix[0])"')"

# The title at frame 110 (after the clips): one text object from frame 110 on row J, at the bottom
# left of the frame.
U3=$(undos)
check_eq "the title's drop answers a copy" 1 "$(drag TITLE 110)"
drive settle >/dev/null
M=$(drive dump model)
echo "$M" >"$WORK/model_title.json"
TITLE=$(echo "$M" | jq -c "[.objects[] | select(.parent == null and .class == $TEXT)][0]")
check "a text object was added ($TITLE)" test "$TITLE" != null
check_eq "one object more" $((N0 + 1)) "$(objects)"
check_eq "it starts at the drop's frame" 110 "$(echo "$TITLE" | jq -r .start)"
check_eq "for its own 50 frames" 50 "$(echo "$TITLE" | jq -r .duration)"
check_eq "its fade from its start" "$FADE_IN 0" "$(echo "$TITLE" | jq -r '.children[0] | "\(.classId) \(.start)"')"
# 1280 x 720 into 320 x 240 with the aspect kept: a quarter, below a letterbox of 30.
check_eq "at the bottom left of the frame" "20 165 180 190" \
    "$(echo "$TITLE" | jq -r '.rect | map(round) | join(" ")')"
check_eq "on row J, which has room there" J \
    "$(drive dump timeline | json ".timeline.rows[] | select(any(.blocks[]; .object == $(echo "$TITLE" | jq .id))) | .name")"
check_eq "one undo step for the title" $((U3 + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/title_drop.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z removes the title" "$N0" "$(objects)"

# Refusals: the effect off the clips (frame 120) and the transition on the canvas say why, add
# nothing and answer no copy.
U4=$(undos)
drive answer task 1 >/dev/null
check_eq "the effect off the clips answers no copy" 0 "$(drag FX 120)"
drive settle >/dev/null
check "it says why" grep -q 'Message answered with 1: .*An effect template goes on a clip' <(cat "$LOGS"/*)
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
drive select "$(echo "$CANVAS" | json '[.canvas.objects[] | select(.title == "P") | .id][0]')" >/dev/null
drive settle >/dev/null
drive answer task 1 >/dev/null
check_eq "the transition on the canvas answers no copy" 0 \
    "$(drive templates drag TR to "$CWND" 40 40 | json .effect)"
drive settle >/dev/null
check "it says why" grep -q 'Message answered with 1: .*A transition goes on the start or the end' <(cat "$LOGS"/*)
check_eq "nothing was added" "$N0 $U4" "$(objects) $(undos)"
# The effect on the canvas with P selected: P carries it, one step.
check_eq "the effect on the canvas answers a copy" 1 \
    "$(drive templates drag FX to "$CWND" 40 40 | json .effect)"
drive settle >/dev/null
check_eq "P carries the effect from the canvas" "$PIXELIZE" "$(object P | json '[.children[].classId] | join(",")')"
check_eq "one step for the canvas" $((U4 + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/canvas_effect.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z takes it off" "" "$(object P | json '[.children[].classId] | join(",")')"
quit
scenario_end template_drops
