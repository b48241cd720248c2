#!/bin/bash
# The converter's profile editor under Xvfb: "Edit profile..." of the conversion panel opens the
# editor for the PC group's MP4 format (the factory list) with its profile tree and the generic
# page, every control with an id of its own; a copy switched to HEVC with a quality typed into the
# page is saved to the user's profile file and applied (its name made anew from what it writes),
# and the next conversion writes HEVC (ffprobe); "Restore defaults" brings back the factory list
# and deletes the user file.
#
# usage: profile_editor.sh QUILLCUT QCDRIVE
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
# The window whose caption is the text (0 when none is open).
editor_window() {
    drive dump ui | jq -r --arg t "$1" \
        '[.windows[] | select(.text == $t and .visible) | .id] | first // 0'
}
wait_editor() {
    local i w
    for i in $(seq 1 100); do
        w=$(editor_window "$1")
        [ "$w" != 0 ] && { echo "$w"; return 0; }
    done
    echo 0
    return 1
}
# A descendant of the window with the control id: its handle.
child() {
    drive dump ui | jq -r --argjson w "$1" --argjson c "$2" \
        '[.windows[] | .. | objects | select(.id? == $w)] | first
         | [.children[]? | .. | objects | select(.ctrl? == $c) | .id] | first // 0'
}
# The text a combo box of the window shows.
shown() { drive control "$1" get to "$2" | json .text; }

start
drive settle >/dev/null
drive command 24545 >"$WORK/open.json" &
OPENER=$!
check "the converter window opens" wait_form converter
W=$(converter .window)
check_eq "MP4 is the PC's format" 27 "$(converter .format)"
# The factory list: H.264 at the source's size and rate first.
check "the converter lists the factory MP4 profiles" test "$(converter '.profiles.items | length')" -ge 8
check "the first is H.264 at the original size" grep -q "^H.264 - original size" \
    <<<"$(converter '.profiles.items[0]')"

drive control 1006 execute to "$W" >"$WORK/edit.json" &
EDITING=$!
D=$(wait_editor "MP4 profile editor")
check "the MP4 profile editor opens" test "$D" != 0
PANEL=$(child "$D" 408)
PAGE=$(child "$D" 410)
check "the panel is shown" test "$PANEL" != 0
check "the generic page is shown" test "$PAGE" != 0
drive dump ui >"$WORK/editor.json"
check "the profile tree lists a group and a profile" test \
    "$(jq --argjson p "$PANEL" '[.windows[] | .. | objects | select(.id? == $p)] | first
        | [.. | objects | select(.ctrl? == 1315)] | length' "$WORK/editor.json")" -ge 1
# Every control of the editor has an id of its own.
check_eq "no id twice in the editor" "" \
    "$(jq -r --argjson d "$D" '[.windows[] | .. | objects | select(.id? == $d)] | first
        | [.. | objects | .ctrl? // empty | select(. > 0)] | group_by(.) | map(select(length > 1)
        | .[0]) | map(tostring) | join(" ")' "$WORK/editor.json")"
check_eq "the panel's title" "Profile editor for PC" \
    "$(drive control 1141 get to "$PANEL" | json .text)"
check "the codec combo shows the profile's codec ($(shown 2141 "$PAGE"))" grep -q "264" \
    <<<"$(shown 2141 "$PAGE")"
check "the size combo shows the original size ($(shown 2143 "$PAGE"))" grep -q "Original" \
    <<<"$(shown 2143 "$PAGE")"
COUNT=$(drive control 1144 get to "$PANEL" | json .text)
N=${COUNT#*/}
check "the count box shows the first of the factory list ($COUNT)" test "${COUNT%/*}" = 1 -a "$N" -ge 8
drive control 1145 execute to "$PANEL" >/dev/null || fail "add profile"
check "Add profile adds a copy, the count box follows" grep -q "/$((N + 1))$" \
    <<<"$(drive control 1144 get to "$PANEL" | json .text)"
PAGE=$(child "$D" 410)

# The copy's codec switched to HEVC through its combo box, its quality typed as a user does.
for i in $(seq 0 40); do
    drive control 2141 select "$i" to "$PAGE" >/dev/null 2>&1 || break
    grep -q "HEVC" <<<"$(shown 2141 "$PAGE")" && break
done
check_eq "the codec combo shows HEVC" "H.265 / HEVC" "$(shown 2141 "$PAGE")"
R=$(drive click "$(child "$PAGE" 2148)" 5 5 2>&1) || fail "click the quality: $R"
drive control 2148 set-text 65 to "$PAGE" >/dev/null || fail "set-text"
check "the field shows the typed quality" grep -q "^65" \
    <<<"$(drive control 2148 get to "$PAGE" | json .text)"
# The copy's name, made from what the H.264 profile wrote, says what it writes now.
COPY_NAME=$(drive control 1142 get to "$PANEL" | json .text)
check "the copy's name follows the edit ($COPY_NAME)" grep -q "^HEVC - original size - " \
    <<<"$COPY_NAME"
drive render "$D" "$WORK/editor.png" >/dev/null || fail "render"
check "the dialog is not blank" above "$(deviation "$WORK/editor.png")" 0.05
drive control 1147 execute to "$PANEL" >/dev/null || fail "save"
drive settle >/dev/null
FILE="$XDG_DATA_HOME/Tolvane/Tessalon/Profiles/PC_MP4Profile.prop"
[ -f "$FILE" ] || FILE=$(find "$XDG_DATA_HOME" -name PC_MP4Profile.prop | head -1)
check "the user file is written ($FILE)" test -f "$FILE"
check "the user file is well formed" xmllint --noout "$FILE"
check "it holds the HEVC copy with the quality's rate factor" grep -q 'CodecId="179"' "$FILE"
check "its encoder is asked factor 18" grep -q "crf=18" "$FILE"
check "the file names the copy so" grep -qF "$COPY_NAME" "$FILE"
drive control 1150 execute to "$PANEL" >/dev/null || fail "apply"
wait "$EDITING"
check "the editor closed" test "$(editor_window "MP4 profile editor")" = 0
check "the user file holds the factory list and the copy" test \
    "$(xmllint --xpath "count(/ProfileList/bag[@n='Profile'])" "$FILE")" = "$((N + 1))"
check_eq "the copy is the converter's current profile" \
    "$(($(converter '.profiles.items | length') - 1))" "$(converter '.profiles.selected')"

# The next conversion writes HEVC.
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:v ffv1 -c:a flac \
    "$WORK/data/a.mkv" || fail "clip"
drive answer file "$WORK/data/a.mkv" >/dev/null
drive command 25028 to "$W" >/dev/null
check_eq "one row" 1 "$(converter .rows)"
drive answer task 1 >/dev/null # the completion message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/run.json" || fail "converter wait idle"
OUT=$(json '.converter.run.written[0] // empty' <"$WORK/run.json")
check "the output is written ($OUT)" test -n "$OUT" -a -f "$OUT"
check_eq "ffprobe says hevc" "hevc,320,240,25/1" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate \
        -of csv=p=0 "$OUT")"
check_eq "with AAC" aac \
    "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$OUT")"

# Restore defaults: the factory list again, the user file gone.
drive control 1006 execute to "$W" >"$WORK/edit2.json" &
EDITING=$!
D=$(wait_editor "MP4 profile editor")
check "the editor opens again" test "$D" != 0
PANEL=$(child "$D" 408)
drive answer task 6 >/dev/null
drive control 1151 execute to "$PANEL" >/dev/null || fail "restore defaults"
check_eq "Restore defaults brings back the factory list" "1/$N" \
    "$(drive control 1144 get to "$PANEL" | json .text)"
check "the user file is deleted" test ! -f "$FILE"
drive control 1150 execute to "$PANEL" >/dev/null || fail "apply after restoring"
wait "$EDITING"
check "the first is H.264 at the original size again" grep -q "^H.264 - original size" \
    <<<"$(converter '.profiles.items[.profiles.selected]')"

# The Windows Media and Real Media formats get their own pages; Cancel closes the editor.
for f in "25105 WMV 411" "25106 RM 417"; do
    set -- $f
    drive command "$1" to "$W" >/dev/null
    drive control 1006 execute to "$W" >"$WORK/edit_$2.json" &
    EDITING=$!
    D=$(wait_editor "$2 profile editor")
    check "the $2 profile editor opens" test "$D" != 0
    check "its page $3 is shown" test "$(child "$D" "$3")" != 0
    drive render "$D" "$WORK/editor_$2.png" >/dev/null || fail "render $2"
    check "the $2 editor is not blank" above "$(deviation "$WORK/editor_$2.png")" 0.05
    drive control 2 execute to "$(child "$D" 408)" >/dev/null || fail "cancel $2"
    wait "$EDITING"
    check "the $2 editor closed" test "$(editor_window "$2 profile editor")" = 0
done
drive command 34829 to "$W" >/dev/null
check "the converter closed" wait_form export false
wait "$OPENER"
check "no wx assertion" test -z "$(grep -l "wxAssert\|assert.*failed" "$WORK"/*.log 2>/dev/null)"
quit
scenario_end profile_editor
