#!/bin/bash
# The second time in one session for the tool windows, in one run of the program (beside
# second_time.sh: this run needs the recorder's sound devices from its start, and the two together
# would not keep within a minute on two loaded cores). Each section can be run on its own with
# SCENARIO_ONLY=<section name>.
#   converter          one converter window converts three times (MP4, AVI, MP4 again to a new
#                      name), each output right by ffprobe; a run made to fail leaves no partial
#                      file and the run after it is right.
#   voice_over_export  a voice-over take (the take added to the scene), the grading pane's LUT
#                      page visited, then the export of the working project: its sound as loud
#                      as the clips' (within 1 dB).
#
# usage: second_time_tools.sh QUILLCUT QCDRIVE QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCTIMELINE=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x

section() { [ -z "${SCENARIO_ONLY:-}" ] || [ "$SCENARIO_ONLY" = "$1" ]; }
converter() { drive dump ui | json ".converter | $1"; }
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }
# What ffprobe says of an output: "VCODEC WxH RATE ACODEC HZ CHANNELS"
streams() {
    local v a
    v=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate \
        -of csv=p=0 "$1" | awk -F, '{ print $1, $2 "x" $3, $4 }')
    a=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels \
        -of csv=p=0 "$1" | tr , ' ')
    echo "$v $a"
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
# The mean level of a file's sound in dB (ffmpeg's volumedetect): mean_db FILE
mean_db() { ffmpeg -v info -i "$1" -vn -af volumedetect -f null - 2>&1 | awk '/mean_volume/ { print $5 }'; }

# The microphone is silent (a take added to the scene adds nothing to the export's level), fed
# through SDL's disk driver by paced pipes as voice_over.sh does; the loudspeaker keeps to the clock.
head -c $((192000 * 30)) /dev/zero >"$WORK/mic.raw"
mkfifo "$WORK/mic.pipe" "$WORK/out.pipe"
PACED=$(dirname "$0")/../support/paced_audio.py
/usr/bin/python3 "$PACED" source "$WORK/mic.pipe" "$WORK/mic.raw" 192000 &
MIC=$!
/usr/bin/python3 "$PACED" sink "$WORK/out.pipe" 192000 &
SPEAKER=$!
MOUNTED=
trap 'kill "$MIC" "$SPEAKER" 2>/dev/null; [ -n "$MOUNTED" ] && umount -l "$MOUNTED"; cleanup' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILEIN=$WORK/mic.pipe \
    SDL_DISKAUDIOFILE=$WORK/out.pipe
mkdir -p "$WORK/rec" "$WORK/out"
seed_setting AudioRecorderDevice "System audio capture device"
seed_setting AudioRecorderLine "Default"
seed_setting AudioRecorderFolder "$WORK/rec/"
jq '.keys["Software\\Tolvane\\Quillcut"].CurrentPirrotFormat = {"type":"REG_DWORD","data":4}' \
    "$HIVE" >"$HIVE.new" && mv "$HIVE.new" "$HIVE"

# Two clips of 2 s (320 x 240, 25 fps) with a stereo tone each at one level, end to end in the
# working project.
for clip in "440 a" "660 b"; do
    set -- $clip
    ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
        -f lavfi -i "sine=frequency=$1:sample_rate=48000:duration=2" -ac 2 -c:v ffv1 -c:a flac \
        "$WORK/data/$2.mkv" || fail "clip $2"
done
cat >"$WORK/data/scene.json" <<'JSON'
{"frameRate": 25, "width": 320, "height": 240, "frames": 100,
 "layers": [{"title": "V", "objects": [
    {"id": "A", "title": "A", "clip": "a.mkv", "start": 0, "duration": 50},
    {"id": "B", "title": "B", "clip": "b.mkv", "start": 50, "duration": 50}]}]}
JSON
"$QCTIMELINE" make-project "$WORK/data/scene.json" "$WORK/data/tones.vproj" || fail "make-project"
start "$WORK/data/tones.vproj"
drive settle >/dev/null

# ---- converter
if section converter; then
    wait_form() {
        local i
        for i in $(seq 1 100); do
            [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
        done
        return 1
    }
    drive command 24545 >"$WORK/open.json" &
    OPENER=$!
    check "the converter window opens" wait_form converter
    W=$(converter .window)
    drive answer file "$WORK/data/a.mkv" >/dev/null
    drive command 25028 to "$W" >/dev/null
    check_eq "one file to convert" "$WORK/data/a.mkv" "$(converter '[.files[].path] | join(" ")')"
    # One run of the window into OUT (its reply in $WORK/run.json): convert_to OUT
    convert_to() {
        drive control 1021 set-text "$1" >/dev/null
        drive answer task 1 >/dev/null # the completion message
        drive command 25036 to "$W" >/dev/null
        drive converter wait idle >"$WORK/run.json" || fail "converter wait idle ($1)"
        drive answer clear >/dev/null
    }
    # The run into OUT ended well and wrote 2 s of the clip in the container and streams named:
    # converted OUT CONTAINER "STREAMS"
    converted() {
        check_eq "$(basename "$1"): the run ended well" 0 "$(json .converter.run.result <"$WORK/run.json")"
        check_eq "$(basename "$1"): written where asked" "$1" "$(json '.converter.run.written[0]' <"$WORK/run.json")"
        check_eq "$(basename "$1"): the container" "$2" \
            "$(ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 "$1")"
        check_eq "$(basename "$1"): its streams" "$3" "$(streams "$1")"
        check_eq "$(basename "$1"): the clip's 50 frames" 50 "$(frames "$1")"
        check "$(basename "$1"): lasts 2 s (within a frame: $(duration "$1"))" within "$(duration "$1")" 2.0 0.041
        check "$(basename "$1"): has the clip's sound" within "$(mean_db "$1")" "$(mean_db "$WORK/data/a.mkv")" 1
    }
    MP4=mov,mp4,m4a,3gp,3g2,mj2
    drive command 25108 to "$W" >/dev/null
    convert_to "$WORK/out/first.mp4"
    converted "$WORK/out/first.mp4" "$MP4" "h264 320x240 25/1 aac 48000 2"
    drive command 25150 to "$W" >/dev/null
    drive command 25100 to "$W" >/dev/null
    check_eq "AVI chosen" 0 "$(converter .format)"
    convert_to "$WORK/out/second.avi"
    converted "$WORK/out/second.avi" avi "mpeg4 320x240 25/1 mp3 44100 2"

    # A run made to fail: into a read-only folder, or as root (who writes there anyway) onto a
    # folder of the target's name. Nothing of it is left there.
    drive command 25108 to "$W" >/dev/null
    mkdir -p "$WORK/out/locked"
    if [ "$(id -u)" = 0 ]; then
        mkdir "$WORK/out/locked/third.mp4"
        drive answer task 6 >/dev/null # Yes, replace it
    else
        chmod a-w "$WORK/out/locked"
    fi
    BEFORE=$(ls -A "$WORK/out/locked")
    drive control 1021 set-text "$WORK/out/locked/third.mp4" >/dev/null
    drive answer task 1 >/dev/null # the error message
    drive command 25036 to "$W" >/dev/null
    drive converter wait idle >"$WORK/run.json" || fail "converter wait idle (the failing run)"
    drive answer clear >/dev/null
    check "the run made to fail failed" above "$(json .converter.run.result <"$WORK/run.json")" 0
    check_eq "and left nothing in the folder" "$BEFORE" "$(ls -A "$WORK/out/locked")"
    check_eq "nor a working file in the outputs' folders" "" "$(find "$WORK/out" -name 'quillcut_*.tmp')"
    chmod u+w "$WORK/out/locked"
    # As root, a run onto a full disk as well (a 16 KiB file system of its own, where the
    # scenario can mount one): "Disk is full" answered No while the disk stays full is asked
    # again, and Yes stops the run with nothing left on the disk.
    FULL=$WORK/out/full
    mkdir -p "$FULL"
    if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k tmpfs "$FULL" 2>/dev/null; then
        MOUNTED=$FULL
        drive control 1021 set-text "$FULL/third.mp4" >/dev/null
        drive answer task 7 >/dev/null
        drive answer task 6 >/dev/null
        drive command 25036 to "$W" >/dev/null
        drive converter wait idle >"$WORK/run.json" || fail "converter wait idle (the full disk)"
        drive answer clear >/dev/null
        check_eq "the full disk asked twice" 2 \
            "$(cat "$LOGS"/*.trace | grep -a -c "answered with [67]: Confirmation: Disk is full")"
        check "the run onto a full disk did not end well" above \
            "$(json .converter.run.result <"$WORK/run.json")" 0
        check_eq "and left nothing on it" "" "$(ls -A "$FULL")"
    fi
    convert_to "$WORK/out/third.mp4"
    converted "$WORK/out/third.mp4" "$MP4" "h264 320x240 25/1 aac 48000 2"
    read -r WX WY WW WH <<<"$(window_rect "$(converter .caption)")"
    import -window root -crop "${WW}x${WH}+${WX}+${WY}" +repage "$WORK/second_time_converter.png" ||
        fail "the converter's screenshot"
    drive command 34829 to "$W" >/dev/null
    check "the converter window closed" wait_form export false
    wait "$OPENER"
fi

# ---- voice_over_export
if section voice_over_export; then
    wait_player() {
        local i
        for i in $(seq 1 100); do
            P=$(drive dump ui | json '.player_window.id // empty')
            [ -n "$P" ] && return 0
        done
        return 1
    }
    recorder() { drive dump ui | json ".player_window.recorder.$1"; }
    drive command 22099 >"$WORK/voice.json" &
    OPENER=$!
    check "the voice-over window opens" wait_player
    check_eq "in voice-over mode" true "$(drive dump ui | json .player_window.voice_over)"
    drive answer task 1 >/dev/null
    drive command 32858 to "$P" >/dev/null
    check_eq "recording" 1 "$(($(recorder state) & 1))"
    drive command 1001 to "$P" >/dev/null
    drive player wait 1000 >/dev/null || fail "position 1000 not reached"
    drive player pause >/dev/null || fail "pause"
    drive command 32858 to "$P" >/dev/null
    drive settle >/dev/null
    STOP_BY=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$STOP_BY" ] && [ $(($(recorder state) & 1)) != 0 ]; do
        drive settle >/dev/null
    done
    check_eq "stopped" 0 "$(($(recorder state) & 1))"
    TAKE=$WORK/rec/Record-000.wav
    check "the take was written" test -s "$TAKE"
    # Yes, add the take to the scene; Exit.
    drive answer task 6 >/dev/null
    drive command 34829 to "$P" >/dev/null
    wait "$OPENER"
    # The take joins the scene once the window has gone: asked until then.
    take_object() { drive dump model | jq -r --arg f "$TAKE" '[.objects[] | select(.resource == $f)][0].type // empty'; }
    for _ in $(seq 1 50); do
        [ -n "$(take_object)" ] && break
        drive settle >/dev/null
    done
    check_eq "an audio object plays the take" Audio "$(take_object)"

    # The grading pane's LUT page over clip A.
    drive pane 118 show >/dev/null || fail "pane 118 show"
    drive settle >/dev/null
    A=$(drive dump canvas | json '[.canvas.objects[] | select(.class == 33) | .id][0]')
    drive select "$A" >/dev/null || fail "select A"
    grading() { drive dump ui | jq -c ".grading_pane | $1"; }
    for _ in $(seq 1 50); do
        [ "$(grading .object)" = "$A" ] && break
        drive settle >/dev/null
    done
    check_eq "A is the grading pane's" "$A" "$(grading .object)"
    BUTTON=2567
    [ "$(grading .wide)" = true ] && BUTTON=2569
    drive click "$(grading "[.buttons[] | select(.id == $BUTTON)][0].window")" 5 5 >/dev/null
    drive settle >/dev/null
    check "the LUT page shown" grep -q 6 <<<"$(grading '[.pages[] | select(.visible) | .index] | join(",")')"
    screen
    cp "$WORK/screen.png" "$WORK/second_time_lut.png"

    # The export of the working project: 4 s with the clips' sound at their level.
    drive tab 22019 >/dev/null
    drive settle >/dev/null
    drive command 25108 >/dev/null
    OUT=$WORK/out/tones.mp4
    drive control 1021 set-text "$OUT" >/dev/null
    drive answer task 1 >/dev/null
    drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/run.json" || fail "converter wait idle (export)"
    drive answer clear >/dev/null
    check_eq "the export ended well" 0 "$(json .converter.run.result <"$WORK/run.json")"
    check "the export lasts the project's 4 s" within "$(duration "$OUT")" 4.0 0.05
    SOURCE=$(mean_db "$WORK/data/a.mkv") LEVEL=$(mean_db "$OUT")
    check "the export's sound ($LEVEL dB) is the clips' ($SOURCE dB) within 1 dB" \
        within "${LEVEL:--99}" "$SOURCE" 1
    drive tab 22050 >/dev/null
    drive settle >/dev/null
fi

for _ in $(seq 1 "$(drive dump model | json '[.projects[] | select(.modified)] | length')"); do
    drive answer task 7 >/dev/null
done
quit
scenario_end second_time_tools
