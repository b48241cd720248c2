#!/bin/bash
# The converter's profile editor under Xvfb: "Edit profile..." of the conversion panel opens the
# editor for the PC group's MP4 format with its profile tree and the generic page; a bit rate typed
# into the page, "Save profiles" and "Apply profile" write the user's profile file and close it.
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
check_eq "the panel's title" "Profile editor for PC" \
    "$(drive control 1141 get to "$PANEL" | json .text)"
CODEC=$(shown 1141 "$PAGE")
check "the codec combo shows the profile's codec ($CODEC)" test -n "$CODEC"
SIZE=$(shown 1143 "$PAGE")
check "the size combo shows the profile's size ($SIZE)" grep -q "pixels\|Custom" <<<"$SIZE"
check_eq "the count box" "1/1" "$(drive control 1144 get to "$PANEL" | json .text)"
check_eq "the converter lists one profile" 1 "$(converter '.profiles.items | length')"
drive control 1145 execute to "$PANEL" >/dev/null || fail "add profile"
check_eq "Add profile adds a copy, the count box follows" "2/2" \
    "$(drive control 1144 get to "$PANEL" | json .text)"
PAGE=$(child "$D" 410)

# Into the field as a user types: a click gives it the focus.
R=$(drive click "$(child "$PAGE" 1142)" 5 5 2>&1) || fail "click the bit rate: $R"
drive control 1142 set-text 900 to "$PAGE" >/dev/null || fail "set-text"
check_eq "the field shows the typed bit rate" 900 "$(drive control 1142 get to "$PAGE" | json .text)"
drive render "$D" "$WORK/editor.png" >/dev/null || fail "render"
check "the dialog is not blank" above "$(deviation "$WORK/editor.png")" 0.05
drive control 1147 execute to "$PANEL" >/dev/null || fail "save"
drive settle >/dev/null
FILE="$XDG_DATA_HOME/Tolvane/Tessalon/Profiles/PC_MP4Profile.prop"
[ -f "$FILE" ] || FILE=$(find "$XDG_DATA_HOME" -name PC_MP4Profile.prop | head -1)
check "the user file is written ($FILE)" test -f "$FILE"
check "the user file is well formed" xmllint --noout "$FILE"
check "it holds the typed bit rate" grep -q "900000" "$FILE"
drive control 1150 execute to "$PANEL" >/dev/null || fail "apply"
wait "$EDITING"
check "the editor closed" test "$(editor_window "MP4 profile editor")" = 0
check_eq "the converter's profile combo shows the edited list" 2 \
    "$(converter '.profiles.items | length')"
check_eq "the new profile is the converter's current one" 1 "$(converter '.profiles.selected')"
check "the user file holds both profiles" test \
    "$(xmllint --xpath "count(/ProfileList/bag[@n='Profile'])" "$FILE")" = 2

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
