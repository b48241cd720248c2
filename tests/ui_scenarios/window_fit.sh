#!/bin/bash
# Windows open at a size that shows their controls, under Xvfb: the voice-over window at least as
# wide as its bars (not the 320 pixels of the project's video) with the recorder's bar inside it;
# the stabilisation window wide enough for every group of its ribbon, whose combos read their
# texts whole; the editor page with every pane shown, its Tools and Export tabs and the options
# dialog draw no lettered stand-in picture (the program logs each one it draws).
#
# usage: window_fit.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
WORDS=$(dirname "$0")/../fixtures/screen_words.py
keep() { [ -n "${SCENARIO_KEEP:-}" ] && cp "$1" "$SCENARIO_KEEP/"; return 0; }
modal_class() { drive dump ui | json '.modals[-1].class // empty'; }
rect_of() { # the screen rectangle "L T R B" of a window by id
    drive dump ui | jq -r --argjson w "$1" \
        '[.windows[] | .. | objects | select(.id? == $w and .rect? != null)][0].rect | map(tostring) | join(" ")'
}

"$QCEXPORT" --make-fixture objects-30s "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -v error -y -f lavfi -i "sine=f=440:r=48000:d=30" -ac 2 -f s16le "$WORK/mic.raw" || fail "mic"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=$WORK/mic.raw SDL_DISKAUDIOFILE=$WORK/out.raw
mkdir -p "$WORK/rec"
seed_setting AudioRecorderDevice "No such microphone"
seed_setting AudioRecorderLine "Default"
seed_setting AudioRecorderFolder "$WORK/rec/"

# ---- the stabilisation tool (its warning is a dialog an unattended run does not show)
export QUILLCUT_UNATTENDED=0
start
drive settle >/dev/null
drive command 24549 >"$WORK/stab.json" &
OPENER=$!
for _ in $(seq 1 100); do [ "$(drive dump ui | json '.converter.form')" = stabilization ] && break; done
W=$(drive dump ui | json .converter.window)
for _ in $(seq 1 100); do [ "$(drive dump ui | json '.modals[-1].kind // empty')" = task ] && break; done
drive answer task 1 >/dev/null
drive settle >/dev/null
drive render "$W" "$WORK/stabilization.png" >/dev/null || fail "render"
keep "$WORK/stabilization.png"
read -r SW SH < <(identify -format "%w %h" "$WORK/stabilization.png")
convert "$WORK/stabilization.png" -crop "${SW}x200+0+0" +repage "$WORK/stab_ribbon.png"
check "the stabilisation ribbon reads whole" /usr/bin/python3 "$WORDS" has "$WORK/stab_ribbon.png" \
    "Video stabilization settings" "Without smoothing" "Relative transforms" "Accurate method" \
    "Controls"
drive command 34829 to "$W" >/dev/null
for _ in $(seq 1 100); do [ "$(drive dump ui | json '.converter.visible')" != true ] && break; done
wait "$OPENER"
quit
export QUILLCUT_UNATTENDED=1

start "$WORK/data/objects-30s.vproj"
drive settle >/dev/null
# ---- the editor page with every pane, its Tools and Export tabs, the options
for pane in $(seq 110 121); do drive pane "$pane" show >/dev/null; done
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/editor.png"
keep "$WORK/editor.png"
for tab in 22130 22019; do
    check "tab $tab selected" drive tab "$tab" >/dev/null
    drive settle >/dev/null
    # The export list is made once the tab is shown: the look is taken with it there.
    if [ "$tab" = 22019 ]; then
        for _ in $(seq 1 100); do
            [ "$(drive update 25036 | json .enabled)" = true ] && break
            drive settle >/dev/null
        done
        check "the export list is there" test "$(drive update 25036 | json .enabled)" = true
    fi
    screen
    cp "$WORK/screen.png" "$WORK/tab_$tab.png"
    keep "$WORK/tab_$tab.png"
done
drive tab 22050 >/dev/null
drive command 34773 >/dev/null &
OPENER=$!
for _ in $(seq 1 100); do [ "$(modal_class)" = CAppSettingsDlg ] && break; done
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/options.png"
keep "$WORK/options.png"
check "the options' buttons read" /usr/bin/python3 "$WORDS" has "$WORK/options.png" \
    "Reset to defaults" "Import" "Export" "OK" "Cancel"
drive answer modal CAppSettingsDlg 2 >/dev/null
wait "$OPENER"

# ---- voice over: the recording settings first (the stored device is not found)
drive answer task 6 >/dev/null
drive command 22099 >"$WORK/voice.json" &
OPENER=$!
for _ in $(seq 1 100); do [ "$(modal_class)" = CAppSettingsDlg ] && break; done
check_eq "the recording settings taken" true "$(drive answer modal CAppSettingsDlg 1 | json .pressed)"
for _ in $(seq 1 100); do [ -n "$(drive dump ui | json '.player_window.id // empty')" ] && break; done
drive settle >/dev/null
PLAYER=$(drive dump ui | json .player_window)
read -r PL PT PR PB < <(echo "$PLAYER" | json '.rect | map(tostring) | join(" ")')
check "the voice-over window is wider than the video ($((PR - PL)) px)" test $((PR - PL)) -ge 560
read -r RL RT RR RB < <(rect_of "$(echo "$PLAYER" | json .recorder.id)")
check "the recorder's bar lies inside the window ($RL $RT $RR $RB in $PL $PT $PR $PB)" \
    test "${RB:-0}" -le "$PB" -a "${RT:-0}" -ge "$PT" -a $((RR - RL)) -ge $((PR - PL - 20))
screen
crop "$WORK/voice.png" "$PL" "$PT" $((PR - PL)) $((PB - PT))
keep "$WORK/voice.png"
check "the recorder's caption reads" /usr/bin/python3 "$WORDS" has "$WORK/voice.png" "Start recording"
drive command 34829 to "$(echo "$PLAYER" | json .id)" >/dev/null
wait "$OPENER"
for _ in $(seq 1 100); do [ -z "$(drive dump ui | json '.player_window.id // empty')" ] && break; done
check "the voice-over window closed" test -z "$(drive dump ui | json '.player_window.id // empty')"

quit

check "no lettered stand-in picture was drawn ($(grep -a -h -m3 'No picture for' "$LOGS"/* | tr '\n' ' '))" \
    test -z "$(grep -a -h 'No picture for' "$LOGS"/*)"
scenario_end window_fit
