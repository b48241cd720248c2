#!/bin/bash
# Codec settings of the profile editor and the voice recorder's profiles editor under Xvfb: the AVI
# profile editor's "Configure..." for the XviD codec opens "MPEG4 settings" with five tabs; a
# profile and level chosen there and saved lands in the user's profile file. The options dialog's
# audio recording page opens the "Profiles editor" with "Edit profiles..."; a renamed profile with
# another bit rate, saved and applied, lands in the recorder's file; WMA gets the Windows Media
# editor. The Windows Media installer (which the converter offers only without Windows Media
# codecs, never with FFmpeg's) is shown through qcui on the real toolkit and looked at.
#
# usage: codec_settings.sh QUILLCUT QCDRIVE QCUI
QUILLCUT=$1 QCDRIVE=$2 QCUI=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
export SDL_AUDIODRIVER=dummy
SHOTS=${SCENARIO_SHOTS:-$WORK}
mkdir -p "$SHOTS"
converter() { drive dump ui | json ".converter | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
# The window whose caption is the text (0 when none is open).
window_of() {
    drive dump ui | jq -r --arg t "$1" \
        '[.windows[] | .. | objects | select(.text? == $t and .visible? and .id?) | .id] | first // 0'
}
wait_window() {
    local i w
    for i in $(seq 1 100); do
        w=$(window_of "$1")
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
# A shot of the titled X window as the screen shows it: x_shot TITLE PNG
x_shot() {
    local xid i
    for i in $(seq 1 30); do
        xid=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ { print $4 }')
        [ -n "$xid" ] && break
    done
    [ -n "$xid" ] && import -window "$xid" "$2"
}
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        modals | json '.[-1].class // empty' | grep -q "$1" && return 0
    done
    return 1
}

start
drive settle >/dev/null
drive command 24545 >"$WORK/open.json" &
OPENER=$!
check "the converter window opens" wait_form converter
W=$(converter .window)
drive command 25100 to "$W" >/dev/null || fail "AVI format"
check_eq "AVI is the converter's format" 0 "$(converter .format)"

drive control 1006 execute to "$W" >"$WORK/edit.json" &
EDITING=$!
D=$(wait_window "AVI profile editor")
check "the AVI profile editor opens" test "$D" != 0
PANEL=$(child "$D" 408)
PAGE=$(child "$D" 410)
check "the generic page is shown" test "$PAGE" != 0
# The codec list: the XviD codec's row (the list starts at the profile's codec when it is XviD).
XVID=
for i in $(seq 0 30); do
    drive control 2141 select "$i" to "$PAGE" >/dev/null 2>&1 || break
    if [ "$(drive control 2141 get to "$PAGE" | json .text)" = "XviD MPEG4 Codec (DivX compatible)" ]; then
        XVID=$i
        break
    fi
done
check "the page offers the XviD codec" test -n "$XVID"
check_eq "XviD is chosen" "XviD MPEG4 Codec (DivX compatible)" \
    "$(drive control 2141 get to "$PAGE" | json .text)"
check_eq "its Configure button is enabled" true "$(drive control 2136 get to "$PAGE" | json .enabled)"

drive control 2136 execute to "$PAGE" >"$WORK/configure.json" &
CONFIGURING=$!
X=$(wait_window "MPEG4 settings")
check "MPEG4 settings opens" test "$X" != 0
drive settle >/dev/null
drive dump ui >"$WORK/xvid.json"
PAGES=$(jq -c --argjson w "$X" '[.windows[] | .. | objects | select(.id? == $w)] | first
    | [.children[]? | select(.class? == "#32770") | .ctrl]' "$WORK/xvid.json")
check_eq "five pages under the tabs" "[425,426,427,428,429]" "$PAGES"
TABS=$(child "$X" 1005)
check "the tab row is shown" test "$TABS" != 0
for t in 1 2 3 4 0; do
    drive tab 1005 "$t" >/dev/null 2>&1 || drive tab "$TABS" "$t" >/dev/null 2>&1 || fail "tab $t"
done
drive tab 1005 5 >/dev/null 2>&1 && fail "a sixth tab"
# Each further page as the screen shows it.
for t in "1 motion" "2 quantization" "3 bvops" "4 optimization"; do
    set -- $t
    drive tab 1005 "$1" >/dev/null 2>&1 || drive tab "$TABS" "$1" >/dev/null 2>&1
    drive settle >/dev/null
    x_shot "MPEG4 settings" "$SHOTS/mpeg4_$2.png" || fail "shot of the $2 page"
    check "the $2 page is not blank" above "$(deviation "$SHOTS/mpeg4_$2.png")" 0.05
done
drive tab 1005 0 >/dev/null 2>&1 || drive tab "$TABS" 0 >/dev/null 2>&1
MAIN=$(child "$X" 425)
check "the Main page is shown" test "$MAIN" != 0
drive control 1028 select 9 to "$MAIN" >/dev/null || fail "choose the profile"
check_eq "the profile and level" "Advanced Simple @ L5" "$(drive control 1028 get to "$MAIN" | json .text)"
check_eq "the slider's end label" "8000 kbps" "$(drive control 1044 get to "$MAIN" | json .text)"
x_shot "MPEG4 settings" "$SHOTS/mpeg4_settings.png" || fail "shot of MPEG4 settings"
check "MPEG4 settings is not blank" above "$(deviation "$SHOTS/mpeg4_settings.png")" 0.05
convert "$SHOTS/mpeg4_settings.png" -resize 200% "$WORK/xvid_ocr.png"
OCR=$(tesseract "$WORK/xvid_ocr.png" - 2>/dev/null)
for words in "Profile @ Level" "Encoding Type" "Quarter pixel" "Restore Defaults"; do
    check "OCR of MPEG4 settings finds '$words'" grep -qi "$words" <<<"$OCR"
done
drive control 1002 execute to "$X" >/dev/null || fail "OK"
wait "$CONFIGURING"
check "MPEG4 settings closed" test "$(window_of "MPEG4 settings")" = 0

drive control 1147 execute to "$PANEL" >/dev/null || fail "save"
drive settle >/dev/null
FILE=$(find "$XDG_DATA_HOME" -name 'PC_AVIProfile.prop' -o -name 'AVIProfile.prop' | head -1)
check "the user file is written ($FILE)" test -f "$FILE"
check "the user file is well formed" xmllint --noout "$FILE"
cp "$FILE" "$SHOTS/avi_profile.prop" 2>/dev/null
check "the user file holds the profile and level 245" test \
    "$(xmllint --xpath "count(//*[@XviDProfileLevel='245'])" "$FILE")" -ge 1
drive control 1150 execute to "$PANEL" >/dev/null || fail "apply"
wait "$EDITING"
drive command 34829 to "$W" >/dev/null
check "the converter closed" wait_form export false
wait "$OPENER"

# The options dialog on the audio recording page (remembered from an answered run).
drive answer modal CAppSettingsDlg 1 '{"page":"Audio Recording Options"}' >/dev/null
drive command 34773 >/dev/null
drive command 34773 >"$WORK/options.json" &
OPENER=$!
check "the options dialog is listed" wait_modal CAppSettingsDlg
drive settle >/dev/null
REC=$(drive dump ui | jq -r '[.. | objects | select(.class? == "#32770" and .ctrl? == 298) | .id] | first // 0')
check "the audio recording page is shown" test "$REC" != 0
drive control 2260 execute to "$REC" >"$WORK/edit_profiles.json" &
EDITING=$!
E=$(wait_window "Profiles editor")
check "Edit profiles... opens the Profiles editor" test "$E" != 0
drive settle >/dev/null
drive dump ui >"$WORK/profiles_editor.json"
P=$(child "$E" 300)
check "its panel is shown" test "$P" != 0
A=$(child "$P" 302)
check "the audio editor is shown" test "$A" != 0
RCOUNT=$(drive control 1144 get to "$P" | json .text)
check "the count box shows the first of the factory list ($RCOUNT)" test "${RCOUNT%/*}" = 1 -a "${RCOUNT#*/}" -ge 3
drive control 1142 set-text "Interview voice" to "$P" >/dev/null || fail "rename"
CODEC=$(drive control 1151 get to "$A" | json .text)
check "the codec box shows the profile's codec ($CODEC)" test -n "$CODEC"
x_shot "Profiles editor" "$SHOTS/profiles_editor.png" || fail "shot of the Profiles editor"
check "the Profiles editor is not blank" above "$(deviation "$SHOTS/profiles_editor.png")" 0.05
convert "$SHOTS/profiles_editor.png" -resize 200% "$WORK/pe_ocr.png"
OCR=$(tesseract "$WORK/pe_ocr.png" - 2>/dev/null)
for words in "Interview voice" "Profile name" "Audio settings" "Apply profile"; do
    check "OCR of the Profiles editor finds '$words'" grep -qi "$words" <<<"$OCR"
done
drive control 1147 execute to "$P" >/dev/null || fail "save profiles"
drive control 1150 execute to "$P" >/dev/null || fail "apply profile"
wait "$EDITING"
check "the Profiles editor closed" test "$(window_of "Profiles editor")" = 0
RFILE=$(grep -l "Interview voice" "$XDG_DATA_HOME"/Tolvane/Pirrot/*.prop 2>/dev/null | head -1)
check "the recorder's file is written ($RFILE)" test -f "$RFILE"
check "it is well formed" xmllint --noout "$RFILE"
check "it holds the new name" test \
    "$(xmllint --xpath "count(//v[@n='ProfileName'][text()='Interview voice'])" "$RFILE")" = 1
# The WMA format (fifth in the list) gets the Windows Media editor.
drive control 2249 select 4 to "$REC" >/dev/null || fail "choose WMA"
check "WMA is chosen" grep -q "WMA" <<<"$(drive control 2249 get to "$REC" | json .text)"
drive control 2260 execute to "$REC" >"$WORK/edit_wma.json" &
EDITING=$!
E=$(wait_window "Profiles editor")
check "Edit profiles... opens the Profiles editor for WMA" test "$E" != 0
drive settle >/dev/null
P=$(child "$E" 300)
WM=$(child "$P" 299)
check "the Windows Media editor is shown" test "$WM" != 0
check_eq "the audio editor is hidden" false \
    "$(drive dump ui | jq -r --argjson p "$P" '[.. | objects | select(.id? == $p)] | first
        | [.children[]? | select(.ctrl? == 302) | .visible] | first // false')"
WMCODEC=$(drive control 1151 get to "$WM" | json .text)
check "the codec box shows a Windows Media codec ($WMCODEC)" test -n "$WMCODEC"
check "the format box shows a format" test -n "$(drive control 1055 get to "$WM" | json .text)"
x_shot "Profiles editor" "$SHOTS/profiles_editor_wma.png" || fail "shot of the WMA editor"
check "the WMA editor is not blank" above "$(deviation "$SHOTS/profiles_editor_wma.png")" 0.05
drive control 1150 execute to "$P" >/dev/null || fail "apply profile (WMA)"
wait "$EDITING"
check "the Profiles editor closed (WMA)" test "$(window_of "Profiles editor")" = 0
check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
wait "$OPENER"
check "no wx assertion" test -z "$(grep -l "wxAssert\|assert.*failed" "$WORK"/*.log 2>/dev/null)"

# The Windows Media installer: shown, then "Install WM" while offline (the message answered OK).
"$QCUI" run CWMInstaller --wx --args "{\"online\":false,\"install\":true,\"capture\":\"$SHOTS/wm_installer.png\"}" \
    --answers '{"task":1}' --dump >"$WORK/installer.json" 2>>"$WORK/out.log" || fail "qcui CWMInstaller"
check_eq "the installer was shown" true "$(json .members.captured <"$WORK/installer.json")"
check_eq "Close ended it" 2 "$(json .result <"$WORK/installer.json")"
check_eq "no download address by default" "" "$(json .members.url <"$WORK/installer.json")"
check_eq "Install WM is enabled again" true "$(json .members.installEnabled <"$WORK/installer.json")"
check "the installer is not blank" above "$(deviation "$SHOTS/wm_installer.png")" 0.05
convert "$SHOTS/wm_installer.png" -resize 200% "$WORK/wmi_ocr.png"
OCR=$(tesseract "$WORK/wmi_ocr.png" - 2>/dev/null)
for words in "Windows Media" "Install WM" "Close" "connected to the Internet"; do
    check "OCR of the installer finds '$words'" grep -qi "$words" <<<"$OCR"
done
cp "$WORK"/*.json "$SHOTS"/ 2>/dev/null; cp "$RFILE" "$SHOTS"/recorder.prop 2>/dev/null
quit
scenario_end codec_settings
