#!/bin/bash
# The options dialog's device, account and keyboard pages under Xvfb: values answered on the
# player, acceleration and internet pages are stored (a proxy port out of range is refused, a map
# key kept only in protected form), the audio recording page is shown and looked at; a shortcut
# assigned on the "Keyboard shortcuts" page lands in the user's scheme and works at once; the page
# shown unanswered lists its commands (looked at, read by OCR), takes a typed combination, and
# Escape leaves the scheme file.
#
# usage: options_devices.sh QUILLCUT QCDRIVE QCEXPORT SOURCE_DIR
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 SOURCE_DIR=$4
. "$(dirname "$0")/lib.sh"
unset QUILLCUT_UNATTENDED
seed_setting CloudServiceHost 127.0.0.1:9
export SDL_AUDIODRIVER=dummy
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        modals | json '.[-1].class // empty' | grep -q "$1" && return 0
    done
    return 1
}
setting() { jq -r ".keys[\"Software\\\\Tolvane\\\\Quillcut\"].$1.data" "$HIVE"; }
kind() { jq -r ".keys[\"Software\\\\Tolvane\\\\Quillcut\"].$1.type" "$HIVE"; }
# Shows the dialog unanswered (it opens on the page remembered last), then a shot of it and its
# OCR text in $WORK/$1.png and $OCR.
shot_dialog() {
    drive command 34773 >"$WORK/$1.json" &
    OPENER=$!
    check "the dialog is listed ($1)" wait_modal CAppSettingsDlg
    drive settle >/dev/null
    screen
    read -r L T R B < <(drive dump ui | jq -r '[.windows[] | select(.text == "Options")][0].rect // empty | map(tostring) | join(" ")')
    if [ -n "${B:-}" ]; then
        crop "$WORK/$1.png" "$L" "$T" "$((R - L))" "$((B - T))"
    else
        cp "$WORK/screen.png" "$WORK/$1.png"
    fi
    OCR=$(ocr_text "$WORK/$1.png")
}

# The shipped scheme leaves Ctrl+Shift+K free.
DXML=$SOURCE_DIR/resources/Shortcuts/Default.dxml
check_eq "Ctrl+Shift+K is free in the shipped scheme" 0 \
    "$(xmllint --xpath 'count(//Shortcut[@Key="Ctrl+Shift+K"])' "$DXML")"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null

# Player and acceleration values answered on their pages.
drive answer modal CAppSettingsDlg 1 '{"page":"Player Options","set":{"VolumeBalance":-40,"PlaybackBufferSize":12,"PlaybackPriority":32,"HWDecoderType":5,"UseHWInDecoder":0}}' >/dev/null
check_eq "the command ran" true "$(drive command 34773 | json .ok)"
drive settle >/dev/null
# 32-bit values are kept as unsigned numbers.
check_eq "VolumeBalance stored" $(((-40) & 0xFFFFFFFF)) "$(setting VolumeBalance)"
check_eq "PlaybackBufferSize stored" 12 "$(setting PlaybackBufferSize)"
check_eq "PlaybackPriority stored" 32 "$(setting PlaybackPriority)"
check_eq "HWDecoderType stored" 5 "$(setting HWDecoderType)"
check_eq "the renderer decided on the first start" 1 "$(setting AudioRender)"
shot_dialog player
for words in "Audio renderer" "Audio balance" "-40 %" "Playback buffer size"; do
    check "OCR of the player page finds '$words'" grep -qi -- "$words" <<<"$OCR"
done
check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
wait "$OPENER"

# The acceleration page, looked at: both decoding boxes off disable the decoder lists.
drive answer modal CAppSettingsDlg 1 '{"page":"Acceleration Options","set":{"UseHWForStoryboard":0}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
shot_dialog acceleration
for words in "multi-core" "Hardware decoder type" "deinterlacing" "Aspect correction"; do
    check "OCR of the acceleration page finds '$words'" grep -qi "$words" <<<"$OCR"
done
PAGE='[.. | objects | select(.ctrl? == 288)][0]'
check_eq "decoder type disabled" false "$(drive dump ui | jq -r "$PAGE | .children[] | select(.ctrl == 2323) | .enabled")"
# The adapters probed at start-up: the software renderer makes a context, so start-up chose it
# and the list shows it without the not-usable mark.
ADAPTERS=$(drive dump ui | jq -r "$PAGE | .children[] | select(.ctrl == 2416) | .text")
echo "adapter shown: $ADAPTERS"
check "the chosen adapter is a start-up device" grep -q "EGL" <<<"$ADAPTERS"
check "the adapter reads usable on the page (OCR)" grep -q "EGL device" <<<"$OCR"
check "no adapter is marked not usable" test -z "$(grep -F "(not usable)" <<<"$ADAPTERS")"
check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
wait "$OPENER"

# The internet page: a refused port keeps the old one; the map key is stored protected only.
drive answer modal CAppSettingsDlg 1 '{"page":"Internet connection","set":{"UseProxy":1,"ProxyIP":"127.0.0.1","ProxyPort":"99999","APIKeyOSM":"osm-secret-4711"}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
check_eq "UseProxy stored" 1 "$(setting UseProxy)"
check_eq "ProxyIP stored" 127.0.0.1 "$(setting ProxyIP)"
check "port 99999 refused" test "$(setting ProxyPort)" != 99999
check "the map key is not in the settings in clear" test -z "$(grep -F osm-secret-4711 "$HIVE")"
check "the map key is stored" test "$(kind APIKeyOSM)" != null
drive answer modal CAppSettingsDlg 1 '{"page":"Internet connection","set":{"ProxyPort":"8080a"}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
check_eq "port 8080a stored as 8080" 8080 "$(setting ProxyPort)"
shot_dialog internet
for words in "Check for updates" "Proxy port" "8080" "Cloud credentials" "Map provider" "API key"; do
    check "OCR of the internet page finds '$words'" grep -qi "$words" <<<"$OCR"
done
check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
wait "$OPENER"

# The audio recording page, looked at.
drive answer modal CAppSettingsDlg 1 '{"page":"Audio Recording Options","set":{"AudioRecorderVolume":35}}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
check_eq "AudioRecorderVolume stored" 35 "$(setting AudioRecorderVolume)"
check_eq "the WAV profile choice is kept" 0 "$(setting UsedPirrotProfile_4)"
shot_dialog recorder
for words in "Player Options" "Formats" "Output folder" "Audio volume" "35"; do
    check "OCR of the recording page finds '$words'" grep -qi "$words" <<<"$OCR"
done
check_eq "cancelled" true "$(drive answer modal CAppSettingsDlg 2 | json .pressed)"
wait "$OPENER"

# A shortcut for "add scene" (22032) on the keyboard page lands in the user's scheme.
drive answer modal CAppSettingsDlg 1 '{"page":"Keyboard shortcuts","shortcuts":[{"group":"Main","command":22032,"keys":"Ctrl+Shift+K"}]}' >/dev/null
drive command 34773 >/dev/null
drive settle >/dev/null
USER_XML=$(find "$WORK/home" -path '*/Shortcuts/Default.xml' | head -1)
check "the user's scheme is written" test -n "$USER_XML"
check_eq "it holds the new entry" 1 \
    "$(xmllint --xpath 'count(/Shortcuts/Main/Shortcut[@Id="22032" and @Key="Ctrl+Shift+K"])' "$USER_XML" 2>/dev/null)"
check "no backup twin is left after OK" test -z "$(find "$WORK/home" -name '*.orig')"
check_eq "the remembered page is the keyboard page" 12 "$(setting DefaultOptionsPage)"

# The new combination works at once.
SCENES=$(drive dump model | json '.scenes | length')
drive key 75 ctrl shift >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Shift+K added a scene" "$((SCENES + 1))" "$(drive dump model | json '.scenes | length')"

# The keyboard page unanswered: looked at and read; Cancel leaves the scheme file.
cp "$USER_XML" "$WORK/scheme_before.xml"
shot_dialog shortcuts
# The fields under the dark list are read from their own strip.
OCR="$OCR
$(ocr_text "$WORK/shortcuts.png" -gravity south -crop 100%x28%+0+0 +repage -resize 200%)"
for words in "Keyboard scheme" "Shortcuts filter" "Press shortcut keys" "currently used by"; do
    check "OCR of the keyboard page finds '$words'" grep -qi "$words" <<<"$OCR"
done
check "OCR finds a bracketed section title" grep -qE '\[[A-Za-z]+' <<<"$OCR"
check "the page keeps a twin while open" test -n "$(find "$WORK/home" -name 'Default.xml.orig')"
# Driven as a user: a click on a command row, combinations typed into the capture edit (the
# conflict named), Assign; Cancel then leaves the scheme file.
PAGE='[.. | objects | select(.ctrl? == 327)][0]'
child() { drive dump ui | jq -r "$PAGE | .children[] | select(.ctrl == $1) | .$2"; }
drive click "$(child 100 id)" 120 70 >/dev/null
drive settle >/dev/null
check "a command row is selected: the capture edit is enabled" test "$(child 2246 enabled)" = true
drive key 78 ctrl to "$(child 2246 id)" >/dev/null
drive settle >/dev/null
check_eq "Ctrl+N typed" Ctrl+N "$(child 2246 text)"
check "the conflict names the command holding Ctrl+N" grep -q "New project" <<<"$(child 2247 text)"
drive key 76 ctrl shift to "$(child 2246 id)" >/dev/null
drive settle >/dev/null
check_eq "no conflict for Ctrl+Shift+L" "" "$(child 2247 text)"
check_eq "Assign enabled" true "$(child 2262 enabled)"
drive click "$(child 2262 id)" 10 10 >/dev/null
drive settle >/dev/null
check_eq "the new shortcut is listed for the command" Ctrl+Shift+L "$(child 2251 text)"
# Escape typed into the capture edit is captured there (the page lets the main window's shortcuts
# take a plain Escape); in the list it closes the dialog as Cancel.
drive key 27 to "$(child 2246 id)" >/dev/null
drive settle >/dev/null
check "Escape is captured" test -n "$(child 2246 text)"
check_eq "the dialog stays open" 1 "$(modals | json 'length')"
check_eq "Escape may be assigned" true "$(child 2262 enabled)"
# Escape in the list closes the dialog as Cancel.
drive key 27 to "$(child 100 id)" >/dev/null
wait "$OPENER"
check_eq "Escape closed the dialog" 0 "$(modals | json 'length')"
check "Cancel left the scheme file" cmp -s "$WORK/scheme_before.xml" "$USER_XML"
check "the twin is gone after Cancel" test -z "$(find "$WORK/home" -name '*.orig')"

# The device the recorder page stored is usable: a voice-over build opens the player window in
# voice-over mode at once (the settings offered for a device that is not found are checked by
# voice_over.sh); Exit closes it.
drive command 22099 >"$WORK/voice.json" &
OPENER=$!
player_id() { drive dump ui | json '.player_window.id // empty'; }
for i in $(seq 1 100); do P=$(player_id); [ -n "$P" ] && break; done
check "the voice-over window opened" test -n "$P"
check_eq "with its recorder" true "$(drive dump ui | json '.player_window.recorder.id > 0')"
drive command 34829 to "$P" >/dev/null
wait "$OPENER"

stop
scenario_end options_devices
