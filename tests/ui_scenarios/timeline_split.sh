#!/bin/bash
# Splits and the one current time under Xvfb: a ruler click moves the scene's time, the drawn
# cursor, the ruler's time code and the status bar together, and Split cuts the selected clip at
# the status bar's frame. Splits beside a transition keep every mix, each twice and through undo
# and redo: beside the cross fade dropped on the overlap of two clips (the export's frames of the
# fade, by qcexport of the saved project, stay as they were before the splits) and beside a clip's
# opening cross fade, dropped on the junction of two clips end to end. A chart made at the cursor
# with no place named lies on top of the opaque clip there, its row scrolled into view, and the
# canvas shows it.
#
# usage: timeline_split.sh QUILLCUT QCDRIVE QCTIMELINE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3 QCEXPORT=$4
. "$(dirname "$0")/lib.sh"

for clip in "red a.mkv" "blue b.mkv"; do
    set -- $clip
    ffmpeg -v error -y -f lavfi -i "color=c=$1:size=320x240:rate=25:duration=16" -c:v ffv1 \
        "$WORK/data/$2" || fail "$2"
done
# Row J: A red and B blue, overlapping over frames 100 to 109. Row K: C and D end to end, and
# room to click after them. Rows F1 to F6 below, more rows than the timeline shows.
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 400,
 "layers": [
  {"title": "F1", "objects": [{"id": "F1", "title": "F1", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "F2", "objects": [{"id": "F2", "title": "F2", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "F3", "objects": [{"id": "F3", "title": "F3", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "F4", "objects": [{"id": "F4", "title": "F4", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "F5", "objects": [{"id": "F5", "title": "F5", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "F6", "objects": [{"id": "F6", "title": "F6", "clip": "a.mkv", "start": 0, "duration": 10}]},
  {"title": "K", "objects": [
    {"id": "C", "title": "C", "clip": "a.mkv", "start": 0, "duration": 60},
    {"id": "D", "title": "D", "clip": "b.mkv", "start": 60, "duration": 100}]},
  {"title": "J", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 110, "mixOut": 10},
    {"id": "B", "title": "B", "clip": "b.mkv", "start": 100, "duration": 300, "mixIn": 10}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/split.vproj" || fail "make-project"
start "$WORK/data/split.vproj"
drive settle >/dev/null

TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
WINDOW=$(echo "$TL" | json .timeline.window)
id_of() { echo "$TL" | json ".timeline.rows[].blocks[] | select(.title == \"$1\") | .object"; }
A_ID=$(id_of A) B_ID=$(id_of B) C_ID=$(id_of C) D_ID=$(id_of D)
# The client point of frame F in row R: at F R
at() {
    echo "$TL" | json ".timeline as \$t | .timeline.rows[] | select(.name == \"$2\") |
        \"\\((\$t.trackRect[0] + ($1 - \$t.view[0]) * \$t.pixelsPerFrame + 0.5) | floor) \\(((.rect[1] + .rect[3]) / 2) | floor)\""
}
ruler_y() { echo "$TL" | json '.timeline | ((.rulerRect[1] + .rulerRect[3]) / 2 | floor)'; }
model() { drive dump model; }
undos() { model | json .container.undoCount; }
mix_name() { model | json ".objects[] | select(.id == $1) | .mixNames[$2]"; }
# Every clip of a row by start, "start+duration:mixin,mixout", joined by spaces: row NAME
row() {
    model | json "[.container.layers[] | select(.title == \"$1\") | .objects[]] as \$ids |
        [.objects[] | select(.id as \$i | \$ids | index(\$i))] | sort_by(.start) |
        map(\"\\(.start)+\\(.duration):\\(.mix[0]),\\(.mix[1])\") | join(\" \")"
}
# The top-level clip starting at a frame
starting_at() { model | json "[.objects[] | select(.parent == null and .start == $1)][0].id"; }
# hh:mm:ss.ff at 25 frames a second as a frame number.
frame_of() { echo "$1" | awk -F'[:.]' '{ print ((($1 * 60 + $2) * 60 + $3) * 25 + $4) }'; }
status_time() { drive dump ui | json '.status.panes[2].text'; }
drop_fade() { # drop_fade FRAME ROW
    TL=$(drive dump timeline)
    read -r X Y < <(at "$1" "$2")
    check_eq "the cross fade's drop at $1 answers a copy" 1 \
        "$(drive templates drag QC-STARTER-CROSS-FADE to "$TRACK" "$X" "$Y" | json .effect)"
    drive settle >/dev/null
}

# The cross fade on the overlap: A's mix-out and B's mix-in; on D's start: D's opening.
drop_fade 105 J
check_eq "A closes and B opens with the cross fade" "QC-STARTER-CROSS-FADE QC-STARTER-CROSS-FADE" \
    "$(mix_name "$A_ID" 1) $(mix_name "$B_ID" 0)"
drop_fade 63 K
check_eq "D opens with the cross fade" "QC-STARTER-CROSS-FADE" "$(mix_name "$D_ID" 0)"
J0=$(row J) K0=$(row K)
check_eq "row J before the splits" "0+110:0,10 100+300:10,0" "$J0"
check_eq "row K before the splits" "0+60:0,0 60+100:25,0" "$K0"

# The saved project exported by qcexport: frames 95 to 130 as out_NAME/f-NNN.png.
export_frames() { # export_frames NAME
    drive command 22016 >/dev/null
    drive settle >/dev/null
    "$QCEXPORT" --project "$WORK/data/split.vproj" --out-folder "$WORK/out_$1" --force \
        >"$WORK/export_$1.log" 2>&1 || fail "export $1: $(tail -3 "$WORK/export_$1.log")"
    local out
    out=$(ls "$WORK/out_$1"/*.mp4 2>/dev/null | head -1)
    [ -f "$out" ] || fail "no export of $1"
    ffmpeg -v error -y -i "$out" -vf "select='between(n\,95\,130)'" -vsync 0 -start_number 95 \
        "$WORK/out_$1/f-%03d.png" || fail "frames of $1"
}
export_frames before

# The clip selected by a click on its block, a ruler click at FRAME: the scene's time, the
# cursor, the time code and the status bar agree; then Split. split_at FRAME CLIP-ID
split_at() {
    TL=$(drive dump timeline)
    local bx by tl status
    read -r bx by < <(echo "$TL" | json ".timeline.rows[].blocks[] | select(.object == $2) |
        \"\(((.rect[0] + .rect[2]) / 2) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)\"")
    drive click "$TRACK" "$bx" "$by" >/dev/null
    read -r X Y < <(at "$1" J)
    drive click "$TRACK" "$X" "$(ruler_y)" >/dev/null
    drive idle-timers "$WINDOW" >/dev/null
    tl=$(drive dump timeline)
    status=$(status_time)
    check_eq "ruler at $1: the status bar's frame" "$1" "$(frame_of "$status")"
    check_eq "ruler at $1: the scene's time" "$1" "$(model | json .container.currentTime)"
    check_eq "ruler at $1: the cursor" "$1" "$(echo "$tl" | json .timeline.cursor)"
    check_eq "ruler at $1: the time code as the status bar" "$status" \
        "$(echo "$tl" | json .timeline.timeCode.text)"
    drive command 24605 >/dev/null
    drive settle >/dev/null
}
undo_redo() { # undo_redo BEFORE AFTER ROW
    drive key 0x5A ctrl >/dev/null
    drive settle >/dev/null
    check_eq "Ctrl+Z on row $3" "$1" "$(row "$3")"
    drive key 0x59 ctrl >/dev/null
    drive settle >/dev/null
    check_eq "Ctrl+Y on row $3" "$2" "$(row "$3")"
}

# A cut at 50 (the status bar's frame), B's mix kept and A's mix-out with its right part; then
# the right part cut again at 75.
U0=$(undos)
split_at 50 "$A_ID"
J1=$(row J)
check_eq "A cut at 50" "0+50:0,0 50+60:0,10 100+300:10,0" "$J1"
check_eq "one undo step" $((U0 + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/split_ruler.png"
undo_redo "$J0" "$J1" J
split_at 75 "$(starting_at 50)"
J2=$(row J)
check_eq "A's right part cut at 75" "0+50:0,0 50+25:0,0 75+35:0,10 100+300:10,0" "$J2"
check_eq "the part before B closes with the cross fade" "QC-STARTER-CROSS-FADE" \
    "$(mix_name "$(starting_at 75)" 1)"
check_eq "B still opens with it" "QC-STARTER-CROSS-FADE" "$(mix_name "$B_ID" 0)"
# B past its mix, twice: its first part keeps the opening.
split_at 200 "$B_ID"
split_at 300 "$(starting_at 200)"
J3=$(row J)
check_eq "B cut at 200 and 300" \
    "0+50:0,0 50+25:0,0 75+35:0,10 100+100:10,0 200+100:0,0 300+100:0,0" "$J3"
undo_redo "0+50:0,0 50+25:0,0 75+35:0,10 100+100:10,0 200+200:0,0" "$J3" J

# C cut before D's opening, twice: D's mix kept.
split_at 30 "$C_ID"
K1=$(row K)
check_eq "C cut at 30, D's opening kept" "0+30:0,0 30+30:0,0 60+100:25,0" "$K1"
undo_redo "$K0" "$K1" K
split_at 45 "$(model | json "[.objects[] | select(.parent == null and .start == 30 and .id != $A_ID)][0].id")"
check_eq "C's right part cut at 45, D's opening kept" "0+30:0,0 30+15:0,0 45+15:0,0 60+100:25,0" \
    "$(row K)"
check_eq "D still opens with the cross fade" "QC-STARTER-CROSS-FADE" "$(mix_name "$D_ID" 0)"

# The fade's frames (and those around them) as exported before the splits; inside the overlap
# the fade shows red and blue together.
export_frames after
for f in $(seq 95 130); do
    n=$(printf %03d "$f")
    d=$(compare -metric MAE "$WORK/out_before/f-$n.png" "$WORK/out_after/f-$n.png" null: 2>&1 |
        sed 's/.*(\(.*\))/\1/')
    check "exported frame $f as before the splits ($d)" awk -v d="$d" 'BEGIN { exit !(d < 0.01) }'
done
read -r R G B < <(convert "$WORK/out_after/f-105.png" -scale 1x1\! -format \
    "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:)
check "frame 105 mixes red and blue ($R $G $B)" awk -v r="$R" -v b="$B" \
    'BEGIN { exit !(r > 60 && r < 200 && b > 60 && b < 200) }'

# A chart at frame 300 with nothing selected (a click on row K's free room): a new layer on top
# of the stack, its row in view after the rows were scrolled down (Ctrl+wheel), the canvas
# showing the chart over B's blue.
TL=$(drive dump timeline)
read -r X Y < <(at 300 K)
drive click "$TRACK" "$X" "$Y" >/dev/null
drive settle >/dev/null
drive wheel "$TRACK" 400 "$Y" -720 ctrl >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
check_eq "the rows scrolled down: J out of view" "true" \
    "$(echo "$TL" | json '.timeline as $t | .timeline.rows[] | select(.name == "J") |
        (.rect[3] <= $t.trackRect[1] or .rect[3] == .rect[1])')"
read -r X Y < <(at 300 J)
drive click "$TRACK" "$X" "$(ruler_y)" >/dev/null
drive idle-timers "$WINDOW" >/dev/null
check_eq "no block selected" 0 \
    "$(drive dump timeline | json '[.timeline.rows[].blocks[] | select(.selected)] | length')"
drive command 22166 >/dev/null
drive settle >/dev/null
CHART=$(model | json '[.objects[] | select(.parent == null and .class == 35)][0]')
check_eq "the chart starts at the cursor" 300 "$(echo "$CHART" | json .start)"
CHART_ID=$(echo "$CHART" | json .id)
check_eq "its layer is the last, drawn on top" "true" \
    "$(model | json "[.container.layers[]][-1].objects | index($CHART_ID) != null")"
check_eq "its row is in view" "true" \
    "$(drive dump timeline | json ".timeline as \$t | .timeline.rows[] |
        select(any(.blocks[]; .object == $CHART_ID)) |
        (.rect[1] >= \$t.trackRect[1] and .rect[3] <= \$t.trackRect[3] and .rect[3] > .rect[1])")"
CANVAS=$(drive dump canvas)
CWND=$(echo "$CANVAS" | json .canvas.window)
drive render "$CWND" "$WORK/chart_canvas.png" >/dev/null || fail "render the canvas"
read -r PL PT PR PB < <(echo "$CANVAS" | json ".canvas.objects[] | select(.id == $CHART_ID) |
    .client | \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\"")
convert "$WORK/chart_canvas.png" -crop "$((PR - PL))x$((PB - PT))+$PL+$PT" +repage "$WORK/chart_box.png"
BLUE=$(near "$WORK/chart_box.png" '#0000ff' 20%)
TOTAL=$(convert "$WORK/chart_box.png" -format "%[fx:w*h]" info:)
check "the chart covers B's blue ($BLUE of $TOTAL pixels blue)" \
    awk -v b="$BLUE" -v t="$TOTAL" 'BEGIN { exit !(t > 0 && b < t / 10) }'
check "the chart is drawn (not a blank box)" \
    awk -v d="$(deviation "$WORK/chart_box.png")" 'BEGIN { exit !(d > 0.05) }'
screen
cp "$WORK/screen.png" "$WORK/chart_on_top.png"
quit
scenario_end timeline_split
