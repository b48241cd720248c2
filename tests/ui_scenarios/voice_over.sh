#!/bin/bash
# Voice over under Xvfb: "Voice over" opens the player window with the recorder bar; a take is
# recorded over SDL's disk capture while the project plays (its sound is the microphone file's),
# listed in the take list, and added to the scene after the window; the converter panel's
# "Export audio" writes the project's sound as WAV.
#
# usage: voice_over.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
T=$WORK
mkdir -p "$T/rec"

# The microphone: a 440 Hz sine as long as the project (the meters show it whenever the take is
# read, however late a loaded machine reads it), s16 stereo 48 kHz.
ffmpeg -v error -y -f lavfi -i "sine=f=440:r=48000:d=30" -ac 2 -f s16le "$T/mic.raw" || fail "mic.raw"
# SDL's disk driver reads and writes named pipes without its own pacing (one sleep per buffer,
# which falls behind real time on a loaded machine, and the microphone further than the player's
# sound): their other ends keep to the clock, as a sound card does, so the take lasts as long as
# the span the player's clock measured.
mkfifo "$T/mic.pipe" "$T/out.pipe"
PACED=$(dirname "$0")/../support/paced_audio.py
/usr/bin/python3 "$PACED" source "$T/mic.pipe" "$T/mic.raw" 192000 &
MIC=$!
/usr/bin/python3 "$PACED" sink "$T/out.pipe" 192000 &
SPEAKER=$!
trap 'cleanup; kill "$MIC" "$SPEAKER" 2>/dev/null' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILEIN=$T/mic.pipe \
    SDL_DISKAUDIOFILE=$T/out.pipe
# A 30 s project: the stop below comes long before its end, however slowly a loaded machine
# answers (at the end the recording stops by itself, and the record command would then start
# another take).
"$QCEXPORT" --make-fixture objects-30s "$WORK/data" >/dev/null || fail "fixture"
# A stored device no device has (the build offers the recording settings, whose page then
# takes the capture device the disk driver lists), the line, the folder and WAV (format 4).
seed_setting AudioRecorderDevice "No such microphone"
seed_setting AudioRecorderLine "Default"
seed_setting AudioRecorderFolder "$T/rec/"
jq '.keys["Software\\Tolvane\\Quillcut"].CurrentPirrotFormat = {"type":"REG_DWORD","data":4}' \
    "$HIVE" >"$HIVE.new" && mv "$HIVE.new" "$HIVE"

wait_player() {
    local i
    for i in $(seq 1 100); do
        P=$(drive dump ui | json '.player_window.id // empty')
        [ -n "$P" ] && return 0
    done
    return 1
}
recorder() { drive dump ui | json ".player_window.recorder.$1"; }
# The take's decoded PCM correlates with the start of mic.raw and lasts the span: correlates WAV MS
correlates() {
    /usr/bin/python3 - "$1" "$T/mic.raw" "$2" <<'PY'
import subprocess, sys
import numpy as np
raw = subprocess.run(["ffmpeg", "-v", "error", "-i", sys.argv[1], "-f", "s16le", "-ac", "2",
                      "-ar", "48000", "-"], capture_output=True, check=True).stdout
got = np.frombuffer(raw, dtype="<i2").astype(np.float64)[0::2]
mic = np.fromfile(sys.argv[2], dtype="<i2").astype(np.float64)[0::2]
n = min(len(got), len(mic))
if n < 4800:
    print("only %d samples" % n); sys.exit(1)
c = float(np.corrcoef(got[:n], mic[:n])[0, 1])
ms = len(got) * 1000.0 / 48000
span = float(sys.argv[3])
print("correlation %.4f, %.0f ms of %.0f" % (c, ms, span))
sys.exit(0 if c >= 0.99 and abs(ms - span) <= 100 else 1)
PY
}

# A later take holds the microphone's 440 Hz tone (phase aside: it may start anywhere in it) at
# the level of the first take (both at the recorder's volume) and lasts the span:
# a_tone WAV MS FIRST_WAV
a_tone() {
    /usr/bin/python3 - "$1" "$3" "$2" <<'PY'
import subprocess, sys
import numpy as np
def pcm(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2",
                          "-ar", "48000", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").astype(np.float64)[0::2]
got, first = pcm(sys.argv[1]), pcm(sys.argv[2])
if len(got) < 4800 or len(first) < 4800:
    print("only %d samples" % len(got)); sys.exit(1)
spectrum = np.abs(np.fft.rfft(got * np.hanning(len(got))))
peak = np.argmax(spectrum) * 48000.0 / len(got)
db = 20 * np.log10(np.sqrt(np.mean(got ** 2)) / np.sqrt(np.mean(first ** 2)))
ms = len(got) * 1000.0 / 48000
span = float(sys.argv[3])
print("%.1f Hz, %+.2f dB against the first take, %.0f ms of %.0f" % (peak, db, ms, span))
sys.exit(0 if abs(peak - 440) < 5 and abs(db) < 1 and abs(ms - span) <= 100 else 1)
PY
}

modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        modals | json '.[-1].class // empty' | grep -q "$1" && return 0
    done
    return 1
}

start "$WORK/data/objects-30s.vproj"
drive settle >/dev/null
# Yes to "open the settings" (24084: the stored device is not found).
drive answer task 6 >/dev/null
drive command 22099 >"$T/voice.json" &
OPENER=$!
check "the recording settings are offered" wait_modal CAppSettingsDlg
PAGES=$(drive dump ui | jq -c '[.. | objects | select(.class? == "#32770" and (.ctrl == 298 or .ctrl == 282 or .ctrl == 327)) | .ctrl]')
check_eq "only the audio recording page" "[298]" "$PAGES"
# OK stores the listed device; the build tries again and finds it.
check_eq "OK pressed" true "$(drive answer modal CAppSettingsDlg 1 | json .pressed)"
check "the player window is listed" wait_player
check_eq "the page stored the disk driver's device" "System audio capture device" \
    "$(jq -r '.keys["Software\\Tolvane\\Quillcut"].AudioRecorderDevice.data' "$HIVE" 2>/dev/null || echo)"
check "it has the recorder bar" test -n "$(recorder id)"
check_eq "voice-over mode" true "$(drive dump ui | json .player_window.voice_over)"
drive answer task 1 >/dev/null
drive command 32858 to "$P" >/dev/null
check_eq "recording (state bit 0)" 1 "$(( $(recorder state) & 1 ))"
check_eq "the capture waits for Play" true "$(recorder capture_paused)"
START=$(drive dump ui | json .player_window.position)
drive command 1001 to "$P" >/dev/null
drive player wait 1500 >/dev/null || fail "position 1500 not reached"
# While recording: the meters show the sine's level (about -18 dB) once the worker has read the
# sound and a position notice has shown it: asked until then.
LEVEL_BY=$((SECONDS + 60))
drive settle >/dev/null
LEVEL=$(recorder left_level)
while ! above "$LEVEL" -30 && [ "$SECONDS" -lt "$LEVEL_BY" ]; do
    drive settle >/dev/null
    LEVEL=$(recorder left_level)
done
check "the left meter shows the input ($LEVEL dB)" above "$LEVEL" -30
# Pausing playback pauses the capture: the take's span is then fixed however long the screenshot
# takes on a loaded machine (the captured sound and the position stay together).
drive player pause >/dev/null || fail "pause"
check_eq "the capture pauses with playback" true "$(recorder capture_paused)"
read -r X Y W H < <(window_rect "$(drive dump ui | json .player_window.caption)")
screen
if [ -n "${W:-}" ]; then crop "$T/recording.png" "$X" "$Y" "$W" "$H"; fi
check_eq "still recording before the stop" 1 "$(( $(recorder state) & 1 ))"
drive command 32858 to "$P" >/dev/null
drive settle >/dev/null
# The stop ends once the recording's worker has written the take and ended: asked until then
# (for up to a minute: a loaded machine writes the take slowly).
STOP_BY=$((SECONDS + 60))
while [ "$SECONDS" -lt "$STOP_BY" ]; do
    [ $(( $(recorder state) & 1 )) = 0 ] && break
    drive settle >/dev/null
done
UI=$(drive dump ui)
echo "$UI" | jq .player_window >"$T/player.json"
check_eq "stopped" 0 "$(( $(echo "$UI" | json .player_window.recorder.state) & 1 ))"
TAKE=$T/rec/Record-000.wav
check "Record-000.wav was written" test -s "$TAKE"
TSTART=$(echo "$UI" | json '.player_window.recorder.takes[0].start')
TLEN=$(echo "$UI" | json '.player_window.recorder.takes[0].length')
check "the take ($TSTART + $TLEN ms) is the microphone's sound ($(correlates "$TAKE" "$TLEN"))" \
    correlates "$TAKE" "$TLEN"
check_eq "the take list's row" "1. Record-000" "$(echo "$UI" | json '.player_window.play_list[0].name')"
check "its duration is shown ($(echo "$UI" | json '.player_window.play_list[0].duration'))" \
    test -n "$(echo "$UI" | json '.player_window.play_list[0].duration')"
# The take list shown beside the video, and the recorder bar: a screenshot to look at.
drive command 32914 to "$P" >/dev/null
drive settle >/dev/null
read -r X Y W H < <(window_rect "$(echo "$UI" | json .player_window.caption)")
screen
if [ -n "${W:-}" ]; then crop "$T/voice_over.png" "$X" "$Y" "$W" "$H"; else cp "$T/screen.png" "$T/voice_over.png"; fi
# Read as it is and negated (the take list is green on black).
: >"$T/ocr.txt"
for v in "" "-negate"; do
    convert "$T/voice_over.png" $v -colorspace gray -resize 300% "$T/ocr.png"
    OMP_THREAD_LIMIT=1 tesseract "$T/ocr.png" - 2>/dev/null >>"$T/ocr.txt"
done
check "the recorder bar reads 'Start recording' ($(tr '\n' ' ' <"$T/ocr.txt" | cut -c1-160))" \
    grep -qiE "start ?recording" "$T/ocr.txt"
LIST=$(drive dump ui | json .player_window.play_list_window)
check_eq "the take list is shown" true "$(drive dump ui | json .player_window.play_list_shown)"
drive render "$LIST" "$T/take_list.png" >/dev/null || fail "render of the take list"
convert "$T/take_list.png" -colorspace gray -negate -resize 200% -bordercolor white -border 20 \
    "$T/ocr.png"
TEXT=$(OMP_THREAD_LIMIT=1 tesseract "$T/ocr.png" - --psm 6 2>/dev/null | tr '\n' ' ')
check "the take list reads the take ($TEXT)" grep -qiE "1\. ?Reco.{1,2}-?0" <<<"$TEXT"

# A second take in the same window, from where the first ended: a file of its own with the
# microphone's sound, listed below the first.
drive answer task 1 >/dev/null
drive command 32858 to "$P" >/dev/null
check_eq "recording again" 1 "$(( $(recorder state) & 1 ))"
AT=$(drive dump ui | json '.player_window.position | round')
drive command 1001 to "$P" >/dev/null
drive player wait "$((AT + 1000))" >/dev/null || fail "the second take's 1000 ms not reached"
drive player pause >/dev/null || fail "pause"
drive command 32858 to "$P" >/dev/null
drive settle >/dev/null
STOP_BY=$((SECONDS + 60))
while [ "$SECONDS" -lt "$STOP_BY" ]; do
    [ $(( $(recorder state) & 1 )) = 0 ] && break
    drive settle >/dev/null
done
UI=$(drive dump ui)
check_eq "two takes" 2 "$(echo "$UI" | json '.player_window.recorder.takes | length')"
TAKE2=$T/rec/Record-001.wav
check_eq "the second take's file" "$TAKE2" "$(echo "$UI" | json '.player_window.recorder.takes[1].path')"
TLEN2=$(echo "$UI" | json '.player_window.recorder.takes[1].length')
check "the second take ($TLEN2 ms) is the microphone's tone ($(a_tone "$TAKE2" "$TLEN2" "$TAKE"))" \
    a_tone "$TAKE2" "$TLEN2" "$TAKE"
check "the first take is kept as it was" correlates "$TAKE" "$TLEN"
check_eq "the take list's rows" "1. Record-000|2. Record-001" \
    "$(echo "$UI" | json '[.player_window.play_list[].name] | join("|")')"

# Yes to 24088 adds the takes to the scene; Exit closes the window.
drive answer task 6 >/dev/null
drive command 34829 to "$P" >/dev/null
wait "$OPENER"
closed() { [ -z "$(drive dump ui | json '.player_window.id // empty')" ]; }
for i in $(seq 1 50); do closed && break; done
check "closed" closed
drive dump model >"$T/model.json"
OBJ=$(jq -c --arg f "$TAKE" '[.objects[] | select(.resource == $f)][0] // empty' "$T/model.json")
check "an object of the scene plays Record-000.wav" test -n "$OBJ"
check_eq "it is an audio object" Audio "$(echo "$OBJ" | json .type)"
# The take's start in frames of the 25 fps scene.
FRAME=$(awk -v ms="$TSTART" 'BEGIN { f = ms * 25 / 1000; printf "%d", (f == int(f)) ? f : int(f) + 1 }')
check_eq "it starts at the take's start" "$FRAME" "$(echo "$OBJ" | json .start)"
check_eq "the second take is an object of the scene too" Audio \
    "$(jq -r --arg f "$TAKE2" '[.objects[] | select(.resource == $f)][0].type // empty' "$T/model.json")"

# The export window's conversion panel: "Export audio" as WAV (44 100 Hz stereo).
drive tab 22019 >/dev/null
check_eq "the export window" converter "$(drive dump ui | json .working)"
# The window lists the project once it has prepared it (later on a loaded machine); until then
# "Export audio" is disabled and does nothing.
PANEL=$(drive dump ui | json .converter.panel)
for i in $(seq 1 100); do
    [ "$(drive update 25046 to "$PANEL" | json .enabled)" = true ] && break
    drive settle >/dev/null
done
check_eq "Export audio is enabled" true "$(drive update 25046 to "$PANEL" | json .enabled)"
drive dump ui >"$T/converter.json"
audio() { drive dump ui | json ".audio_export.$1"; }
PANEL=$(json .converter.panel <"$T/converter.json")
drive command 25046 to "$PANEL" >"$T/export_audio.json" &
EXPORTER=$!
for i in $(seq 1 100); do A=$(audio id); [ -n "$A" ] && [ "$A" != null ] && break; done
check "CAudioExport is open" test -n "$A" -a "$A" != null
check_eq "MP3 is chosen first" true "$(audio 'radios[1].checked')"
drive command 1155 to "$A" >/dev/null
check_eq "the WAV radio" true "$(audio 'radios[0].checked')"
check_eq "no bitrate for WAV" false "$(audio bitrate.enabled)"
check_eq "44100 Hz" "44100 Hz" "$(drive dump ui | json '.audio_export.frequency | .items[.selected]')"
check_eq "Stereo" "Stereo" "$(drive dump ui | json '.audio_export.channels | .items[.selected]')"
OUT=$(audio output)
check "the output ends in .wav ($OUT)" grep -q '\.wav$' <<<"$OUT"
# The dialog as it shows, to look at.
read -r X Y W H < <(window_rect "$(audio caption)")
screen
if [ -n "${W:-}" ]; then crop "$T/audio_export.png" "$X" "$Y" "$W" "$H"; else cp "$T/screen.png" "$T/audio_export.png"; fi
drive answer task 1 >/dev/null
drive command 1136 to "$A" >/dev/null
# The export runs in the dialog's own loop: its result is asked until the run has ended.
EXPORT_BY=$((SECONDS + 120))
while [ "$(audio last_result)" = 0 ] && [ "$SECONDS" -lt "$EXPORT_BY" ]; do
    drive settle >/dev/null
done
check_eq "the export succeeded" 1 "$(audio last_result)"
check_eq "the format's bitrate" 176400 "$(audio last_bitrate)"
check "the output WAV was written" test -s "$OUT"
IFS=, read -r CODEC RATE CH < <(ffprobe -v error -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$OUT")
check_eq "pcm_s16le 44100 Hz 2 channels" "pcm_s16le 44100 2" "$CODEC $RATE $CH"
# The export after the takes has the project's sound: the takes' tone (the microphone's -18 dB
# sine at the recorder's 50 %) is there at its level, not a silent file.
PEAK=$(ffmpeg -v info -i "$OUT" -af volumedetect -f null - 2>&1 | awk '/max_volume/ { print $5 }')
check "the exported sound is not silent (peak ${PEAK:-?} dB)" above "${PEAK:--99}" -30
DUR=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUT")
# The project lasts as its longest object: the clips' 30 s (750 frames at 25 fps).
PROJ=$(jq '[.objects[] | (.start + .duration)] | max / 25' "$T/model.json")
check "its duration $DUR s is the project's $PROJ s" \
    awk -v a="$DUR" -v b="$PROJ" 'BEGIN { d = a - b; exit !(d < 0.05 && d > -0.05) }'
drive command 1167 to "$A" >/dev/null
wait "$EXPORTER"
check_eq "closed" "" "$(drive dump ui | json '.audio_export.id // empty')"

# The editor panel's "Export Audio..." opens the same dialog over the panel's descriptor.
drive answer modal CAudioExport 2 >/dev/null
drive command 25045 >/dev/null &
EDITOR=$!
for i in $(seq 1 100); do E=$(drive dump ui | json '.editor_panel.window // empty'); [ -n "$E" ] && break; done
check "the editor panel is open" test -n "$E"
drive command 1154 to "$E" >/dev/null
check "the panel's Export Audio... ran the dialog" grep -rqs "CAudioExport" "$LOGS"
drive answer modal CTessalonQuillcut 2 >/dev/null
wait "$EDITOR"

quit
scenario_end voice_over
