#!/bin/bash
# The second time in one session, in one run of the program: each step does again, or after
# something else, what a fresh start does right. Each section below starts from the program
# left by the one before it and can be run on its own with SCENARIO_ONLY=<section name>.
#   two_projects   two projects open, each exported while it is current (the second one handed
#                  over by a second start while the export view shows the first); each output's
#                  duration and a frame equal qcexport's export of the same saved file.
#   opened_level   an effect on a clip opens the clip's timeline tab; the other clip then picked
#                  on the canvas (the automation's select, and real clicks on the canvas and the
#                  timeline) takes the next effect, as the canvas and the timeline show it.
#
# usage: second_time.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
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

drive answer task 7 >/dev/null
drive answer task 7 >/dev/null
quit
scenario_end second_time
