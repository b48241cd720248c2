#!/bin/bash
# The second time in one session, in one run of the program: each step does again, or after
# something else, what a fresh start does right. Each section below starts from the program
# left by the one before it and can be run on its own with SCENARIO_ONLY=<section name>. The
# tool windows (the converter, the voice-over recorder) do theirs in second_time_tools.sh.
#   two_projects   two projects open, each exported while it is current (the second one handed
#                  over by a second start while the export view shows the first); each output's
#                  duration and a frame equal qcexport's export of the same saved file.
#   opened_level   an effect on a clip opens the clip's timeline tab; the other clip then picked
#                  on the canvas (the automation's select, and real clicks on the canvas and the
#                  timeline) takes the next effect, as the canvas and the timeline show it.
#   split_transition  a third project handed over: two clips end to end, the cross fade dropped
#                  on their junction; the first clip split at a ruler click keeps the next
#                  clip's mix, and qcexport's export of the saved project shows the fade's
#                  frames as before the split.
#   ruler_split    a ruler click, then Split on the second clip: the cut at the status bar's
#                  frame, which is the scene's time, the drawn cursor and the time code.
#
# usage: second_time.sh QUILLCUT QCDRIVE QCEXPORT QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCTIMELINE=$4
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy

# ---- shared set-up: two projects of clips made by ffmpeg (320 x 240, 25 fps), qcexport's
# exports of both, and the program started on the first.
section() { [ -z "${SCENARIO_ONLY:-}" ] || [ "$SCENARIO_ONLY" = "$1" ]; }
converter() { drive dump ui | json ".converter | $1"; }
current_title() { drive dump model | json '[.projects[] | select(.current)][0].title'; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
# The decoded picture at a time (seconds) as an MD5: frame_md5 FILE SECONDS
frame_md5() { ffmpeg -v error -ss "$2" -i "$1" -frames:v 1 -map 0:v -f rawvideo -pix_fmt rgb24 - | md5sum | cut -d' ' -f1; }
# The export view's run into a file: export_to PATH (the reply of the idle converter in $WORK/run.json)
export_to() {
    drive control 1021 set-text "$1" >/dev/null
    drive answer task 1 >/dev/null
    drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/run.json" || fail "converter wait idle ($1)"
}
# The tree of the projects explorer and a click on the root item titled TEXT.
pick_project() {
    local tree y
    tree=$(drive dump ui | json '[.. | objects | select(.class? == "SysTreeView32")][0].id')
    for y in $(seq 4 6 160); do
        drive click "$tree" 75 "$y" >/dev/null
        [ "$(current_title)" = "$1" ] && return 0
    done
    return 1
}

mkdir -p "$WORK/walk" "$WORK/snd" "$WORK/out" "$WORK/ref/walk" "$WORK/ref/snd"
for d in walk snd; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=8" -c:v ffv1 \
        -pix_fmt bgra "$WORK/$d/a.mkv" || fail "a.mkv"
    ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=8" -c:v ffv1 \
        -pix_fmt bgra "$WORK/$d/b.mkv" || fail "b.mkv"
done
# walk: 30 s of the two clips; snd: 2 s of them.
"$QCEXPORT" --make-fixture objects-30s "$WORK/walk" >/dev/null || fail "walk fixture"
"$QCEXPORT" --make-fixture objects "$WORK/snd" >/dev/null || fail "snd fixture"
WALK=$WORK/walk/objects-30s.vproj SND=$WORK/snd/objects.vproj
for d in walk snd; do
    P=$WORK/walk/objects-30s.vproj
    [ "$d" = snd ] && P=$SND
    "$QCEXPORT" --project "$P" --product Quillcut --group 0 --type 27 \
        --out-folder "$WORK/ref/$d" >"$WORK/ref/$d.txt" 2>"$WORK/ref/$d.err" ||
        fail "qcexport $d: $(cat "$WORK/ref/$d.err")"
done
REF_WALK=$(head -1 "$WORK/ref/walk.txt") REF_SND=$(head -1 "$WORK/ref/snd.txt")
check "qcexport wrote both references" test -f "$REF_WALK" -a -f "$REF_SND"

start "$WALK"
drive settle >/dev/null
WALK_TITLE=$(current_title)

# ---- two_projects
if section two_projects; then
    # The export view of walk; then snd, handed over by a second start, becomes current while the
    # view shows: the view lists snd's scene and writes snd.
    drive tab 22019 >/dev/null
    drive settle >/dev/null
    check_eq "the export view lists walk's scene" "Title: $WALK_TITLE - Objects" \
        "$(converter '[.export_rows[].path] | join(",")')"
    "$QUILLCUT" "$SND" >>"$WORK/out.log" 2>&1 || fail "the second start ended with $?"
    for _ in $(seq 1 50); do
        [ "$(drive dump model | json '.projects | length')" = 2 ] && break
        drive settle >/dev/null
    done
    drive settle >/dev/null
    SND_TITLE=$(current_title)
    check "snd is current" test "$SND_TITLE" != "$WALK_TITLE"
    check "the title bar names snd" grep -q '"Zarnik Video Editor - objects.vproj"' <(xwininfo -root -tree)
    check_eq "the export view shows" converter "$(drive dump ui | json .working)"
    check_eq "the export view lists snd's scene" "Title: $SND_TITLE - Objects" \
        "$(converter '[.export_rows[].path] | join(",")')"
    export_to "$WORK/out/snd.mp4"
    check_eq "snd's run ended well" 0 "$(json '.converter.run.result' <"$WORK/run.json")"
    check_eq "snd.mp4 has snd's frames" "$(frames "$REF_SND")" "$(frames "$WORK/out/snd.mp4")"
    check_eq "snd.mp4 lasts as qcexport's" "$(duration "$REF_SND")" "$(duration "$WORK/out/snd.mp4")"
    check_eq "snd.mp4's frame at 1 s is qcexport's" "$(frame_md5 "$REF_SND" 1)" \
        "$(frame_md5 "$WORK/out/snd.mp4" 1)"

    # The other way round: walk picked in the explorer, then the Export tab: walk's scene.
    drive tab 22050 >/dev/null
    check "walk picked in the explorer" pick_project "$WALK_TITLE"
    check "the title bar names walk" grep -q '"Zarnik Video Editor - objects-30s.vproj"' <(xwininfo -root -tree)
    drive tab 22019 >/dev/null
    drive settle >/dev/null
    check_eq "the export view lists walk's scene again" "Title: $WALK_TITLE - Objects" \
        "$(converter '[.export_rows[].path] | join(",")')"
    export_to "$WORK/out/walk.mp4"
    check_eq "walk's run ended well" 0 "$(json '.converter.run.result' <"$WORK/run.json")"
    check_eq "walk.mp4 has walk's frames" "$(frames "$REF_WALK")" "$(frames "$WORK/out/walk.mp4")"
    check_eq "walk.mp4 lasts as qcexport's" "$(duration "$REF_WALK")" "$(duration "$WORK/out/walk.mp4")"
    check_eq "walk.mp4's frame at 20 s is qcexport's" "$(frame_md5 "$REF_WALK" 20)" \
        "$(frame_md5 "$WORK/out/walk.mp4" 20)"
    screen
    cp "$WORK/screen.png" "$WORK/second_time_export.png"
    drive tab 22050 >/dev/null
    drive settle >/dev/null
fi

# ---- opened_level
if section opened_level; then
    # The current project's two clips: the full-frame one (A) and the small one over it (B).
    CANVAS=$(drive dump canvas)
    CWND=$(echo "$CANVAS" | json .canvas.window)
    A=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect == [0,0,320,240])][0].id')
    B=$(echo "$CANVAS" | json '[.canvas.objects[] | select(.rect == [80,60,240,180])][0].id')
    read -r AL AT _ _ < <(echo "$CANVAS" | jq -r --argjson id "$A" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    read -r BL BT BR BB < <(echo "$CANVAS" | jq -r --argjson id "$B" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    opened_tab() { drive dump timeline | json '[.timeline.tabs[] | select(.selected)][0].data'; }
    selection() { drive dump canvas | json '.canvas.selection | map(tostring) | join(",")'; }
    parent_of_last() { # the parent of the newest object of a class: parent_of_last CLASS
        drive dump model | jq -r --argjson c "$1" '[.objects[] | select(.class == $c)] | max_by(.id) | .parent'
    }
    wipe_on_b() {
        drive select "$B" >/dev/null
        drive command 35092 >/dev/null
        drive settle >/dev/null
        check_eq "a wipe on B opens B's tab ($1)" "$B" "$(opened_tab)"
    }

    # Picked through the automation.
    wipe_on_b "select"
    drive select "$A" >/dev/null
    drive settle >/dev/null
    check_eq "A picked: the canvas shows A" "$A" "$(selection)"
    check_eq "A picked: the timeline shows the scene" -1 "$(opened_tab)"
    check_eq "A picked: its block is the timeline's selection" "$A" \
        "$(drive dump timeline | json '[.timeline.rows[].blocks[]? | select(.selected) | .object | tostring] | join(",")')"
    drive command 35058 >/dev/null
    drive settle >/dev/null
    check_eq "Sepia goes to A, the clip shown selected" "$A" "$(parent_of_last 1119)"

    # Real clicks: on A's part of the canvas outside B (A cannot be picked while B is open), on
    # the timeline's scene tab, on A on the canvas, then Sepia.
    wipe_on_b "clicks"
    drive click "$CWND" $((AL + 10)) $((AT + 10)) >/dev/null
    drive settle >/dev/null
    check_eq "a click on A while B is open picks nothing" "" "$(selection)"
    TABS=$(drive dump ui | json '[.. | objects | select(.ctrl? == 2015 and .visible == true)][0].id')
    drive click "$TABS" 20 10 >/dev/null
    drive settle >/dev/null
    check_eq "the scene tab clicked: the timeline shows the scene" -1 "$(opened_tab)"
    check_eq "and the canvas shows B, the clip left" "$B" "$(selection)"
    drive click "$CWND" $((AL + 10)) $((AT + 10)) >/dev/null
    drive settle >/dev/null
    check_eq "a click on A picks A" "$A" "$(selection)"
    drive command 35058 >/dev/null
    drive settle >/dev/null
    check_eq "Sepia goes to A, clicked on the canvas" "$A" "$(parent_of_last 1119)"
    # On the timeline: Sepia opened A; back on the scene tab, B's block clicked, then Sepia goes
    # to B.
    check_eq "Sepia opened A's tab" "$A" "$(opened_tab)"
    drive click "$TABS" 20 10 >/dev/null
    drive settle >/dev/null
    check_eq "the scene tab clicked again" -1 "$(opened_tab)"
    TL=$(drive dump timeline)
    TRACK=$(echo "$TL" | json .timeline.track)
    read -r XL XT XR XB < <(echo "$TL" | jq -r --argjson id "$B" \
        '[.timeline.rows[].blocks[]? | select(.object == $id)][0].rect // empty | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
    if [ -n "${XB:-}" ]; then
        drive click "$TRACK" $(((XL + XR) / 2)) $(((XT + XB) / 2)) >/dev/null
        drive settle >/dev/null
        check_eq "B's block clicked: the canvas shows B" "$B" "$(selection)"
        drive command 35058 >/dev/null
        drive settle >/dev/null
        check_eq "Sepia goes to B, clicked on the timeline" "$B" "$(parent_of_last 1119)"
    else
        fail "no block of B on the timeline"
    fi
    screen
    cp "$WORK/screen.png" "$WORK/second_time_level.png"
fi

# ---- the split project (split_transition, ruler_split): row K of C (red, frames 0 to 69) and D
# (blue, 60 to 159), overlapping over frames 60 to 69 to mix, handed over by a second start and
# current from then on.
if section split_transition || section ruler_split; then
    mkdir -p "$WORK/split"
    for clip in "red c.mkv" "blue d.mkv"; do
        set -- $clip
        ffmpeg -v error -y -f lavfi -i "color=c=$1:size=320x240:rate=25:duration=7" -c:v ffv1 \
            "$WORK/split/$2" || fail "$2"
    done
    cat >"$WORK/split/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 200,
 "layers": [{"title": "K", "objects": [
    {"id": "C", "title": "C", "clip": "c.mkv", "start": 0, "duration": 70, "mixOut": 10},
    {"id": "D", "title": "D", "clip": "d.mkv", "start": 60, "duration": 100, "mixIn": 10}]}]}
JSON
    SPLIT=$WORK/split/split.vproj
    "$QCTIMELINE" make-project "$WORK/split/scene.json" "$SPLIT" || fail "make-project"
    OPEN=$(drive dump model | json '.projects | length')
    "$QUILLCUT" "$SPLIT" >>"$WORK/out.log" 2>&1 || fail "the split project's start ended with $?"
    for _ in $(seq 1 50); do
        [ "$(drive dump model | json '.projects | length')" = $((OPEN + 1)) ] && break
        drive settle >/dev/null
    done
    drive tab 22050 >/dev/null
    drive settle >/dev/null
    check "the title bar names the split project" grep -q '"Zarnik Video Editor - split.vproj"' \
        <(xwininfo -root -tree)
    TL=$(drive dump timeline)
    TRACK=$(echo "$TL" | json .timeline.track)
    TLWND=$(echo "$TL" | json .timeline.window)
    C_ID=$(echo "$TL" | json '.timeline.rows[].blocks[]? | select(.title == "C") | .object')
    D_ID=$(echo "$TL" | json '.timeline.rows[].blocks[]? | select(.title == "D") | .object')
    # The client point of frame F in row K: at F
    at() {
        echo "$TL" | json ".timeline as \$t | .timeline.rows[] | select(.name == \"K\") |
            \"\\((\$t.trackRect[0] + ($1 - \$t.view[0]) * \$t.pixelsPerFrame + 0.5) | floor) \\(((.rect[1] + .rect[3]) / 2) | floor)\""
    }
    # Every clip of row K by start, "start+duration:mixin,mixout", joined by spaces.
    row() {
        drive dump model | json '[.container.layers[] | select(.title == "K") | .objects[]] as $ids |
            [.objects[] | select(.id as $i | $ids | index($i))] | sort_by(.start) |
            map("\(.start)+\(.duration):\(.mix[0]),\(.mix[1])") | join(" ")'
    }
    mix_name() { drive dump model | json ".objects[] | select(.id == $1) | .mixNames[$2]"; }
    starting_at() { drive dump model | json "[.objects[] | select(.parent == null and .start == $1)][0].id"; }
    frame_of() { echo "$1" | awk -F'[:.]' '{ print ((($1 * 60 + $2) * 60 + $3) * 25 + $4) }'; }
    # A click on the block of object ID, then one on the ruler at FRAME: pick_and_ruler ID FRAME
    pick_and_ruler() {
        local bx by
        TL=$(drive dump timeline)
        read -r bx by < <(echo "$TL" | json ".timeline.rows[].blocks[]? | select(.object == $1) |
            \"\(((.rect[0] + .rect[2]) / 2) | floor) \(((.rect[1] + .rect[3]) / 2) | floor)\"")
        drive click "$TRACK" "$bx" "$by" >/dev/null
        drive settle >/dev/null
        read -r bx by < <(at "$2")
        drive click "$TRACK" "$bx" "$(echo "$TL" | json '.timeline | ((.rulerRect[1] + .rulerRect[3]) / 2 | floor)')" >/dev/null
        drive idle-timers "$TLWND" >/dev/null
    }
fi

# ---- split_transition
if section split_transition; then
    read -r X Y < <(at 65)
    check_eq "the cross fade's drop on the overlap answers a copy" 1 \
        "$(drive templates drag QC-STARTER-CROSS-FADE to "$TRACK" "$X" "$Y" | json .effect)"
    drive settle >/dev/null
    check_eq "C closes and D opens with the cross fade" \
        "QC-STARTER-CROSS-FADE QC-STARTER-CROSS-FADE" "$(mix_name "$C_ID" 1) $(mix_name "$D_ID" 0)"
    check_eq "row K before the split" "0+70:0,10 60+100:10,0" "$(row)"
    # The saved project exported by qcexport: the frames 50 to 95 (the fade and around it) as
    # MD5s, one a line, in out_NAME.md5: export_frames NAME
    export_frames() {
        drive command 22016 >/dev/null
        drive settle >/dev/null
        "$QCEXPORT" --project "$SPLIT" --out-folder "$WORK/split/out_$1" --force \
            >"$WORK/split/export_$1.log" 2>&1 || fail "export $1: $(tail -3 "$WORK/split/export_$1.log")"
        local out
        out=$(ls "$WORK/split/out_$1"/*.mp4 2>/dev/null | head -1)
        [ -f "$out" ] || fail "no export $1"
        [ -n "${SCENARIO_KEEP:-}" ] && cp "$out" "$SCENARIO_KEEP/second_time_split_$1.mp4"
        ffmpeg -v error -i "$out" -an -vf "select='between(n\,50\,95)'" -vsync 0 -pix_fmt rgb24 \
            -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }' >"$WORK/split/out_$1.md5"
    }
    export_frames before
    check_eq "46 frames of the fade before the split" 46 "$(wc -l <"$WORK/split/out_before.md5")"
    # C picked, the ruler clicked at 30, Split: C in two, its right part closing with the fade,
    # D's opening untouched.
    U0=$(drive dump model | json .container.undoCount)
    pick_and_ruler "$C_ID" 30
    drive command 24605 >/dev/null
    drive settle >/dev/null
    check_eq "C cut at 30, the mixes kept" "0+30:0,0 30+40:0,10 60+100:10,0" "$(row)"
    check_eq "C's right part closes and D opens with the cross fade" \
        "QC-STARTER-CROSS-FADE QC-STARTER-CROSS-FADE" \
        "$(mix_name "$(starting_at 30)" 1) $(mix_name "$D_ID" 0)"
    check_eq "one undo step" $((U0 + 1)) "$(drive dump model | json .container.undoCount)"
    export_frames after
    check_eq "the fade's exported frames as before the split" \
        "$(cat "$WORK/split/out_before.md5")" "$(cat "$WORK/split/out_after.md5")"
    OUT=$(ls "$WORK/split/out_after"/*.mp4 | head -1)
    read -r R G B < <(ffmpeg -v error -ss 2.6 -i "$OUT" -frames:v 1 -vf scale=1:1 -f image2pipe \
        -vcodec ppm - | convert - -format "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]" info:)
    check "frame 65 mixes red and blue ($R $G $B)" awk -v r="$R" -v b="$B" \
        'BEGIN { exit !(r > 40 && r < 215 && b > 40 && b < 215) }'
fi

# ---- ruler_split
if section ruler_split; then
    D_BEFORE=$(drive dump model | json ".objects[] | select(.id == $D_ID) | \"\(.start) \(.mix[0])\"")
    pick_and_ruler "$D_ID" 120
    STATUS=$(drive dump ui | json '.status.panes[2].text')
    AT=$(frame_of "$STATUS")
    check_eq "the status bar's frame is the click's" 120 "$AT"
    check_eq "the scene's time is the status bar's" "$AT" "$(drive dump model | json .container.currentTime)"
    TL=$(drive dump timeline)
    check_eq "the drawn cursor is there" "$AT" "$(echo "$TL" | json .timeline.cursor)"
    check_eq "the time code reads as the status bar" "$STATUS" "$(echo "$TL" | json .timeline.timeCode.text)"
    drive command 24605 >/dev/null
    drive settle >/dev/null
    RIGHT=$(starting_at "$AT")
    check "a part starts at the status bar's frame" test -n "$RIGHT" -a "$RIGHT" != null
    check_eq "D ends at the cut, its opening kept" "$D_BEFORE $((AT - 60))" \
        "$(drive dump model | json ".objects[] | select(.id == $D_ID) | \"\(.start) \(.mix[0]) \(.duration)\"")"
    check_eq "the part after the cut runs to D's end" "$((160 - AT))" \
        "$(drive dump model | json ".objects[] | select(.id == ${RIGHT:-0}) | .duration")"
    screen
    cp "$WORK/screen.png" "$WORK/second_time_split.png"
fi

# No to saving each modified project at the close.
for _ in $(seq 1 "$(drive dump model | json '[.projects[] | select(.modified)] | length')"); do
    drive answer task 7 >/dev/null
done
quit
scenario_end second_time
