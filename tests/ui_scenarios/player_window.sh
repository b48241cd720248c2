#!/bin/bash
# The player window under Xvfb: the project preview opens it over the editor, plays the project's
# pictures and sound (checked against the export), pauses and plays on Space, goes full screen and
# back, and closes with the editor enabled again; the scene preview opens it on the scene; qcui
# plays a media file in it on its own.
#
# usage: player_window.sh QUILLCUT QCDRIVE QCEXPORT QCUI
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCUI=$4
. "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/sound.raw

# Two clips with a sine track each, the objects fixture over them and its export as the reference.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4" \
    -f lavfi -i "sine=f=440:r=48000:d=4" -c:v ffv1 -pix_fmt bgra -c:a flac -ac 2 \
    "$WORK/data/a.mkv" || fail "a.mkv"
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=4" \
    -f lavfi -i "sine=f=660:r=48000:d=4" -c:v ffv1 -pix_fmt bgra -c:a flac -ac 2 \
    "$WORK/data/b.mkv" || fail "b.mkv"
"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
"$QCEXPORT" --project "$WORK/data/objects.vproj" --join \
    --profile "$ROOT/tools/qcexport/fixtures/ffv1-flac-25.xml" --out-folder "$WORK/out" \
    >/dev/null || fail "export"
EXPORTED=$(ls "$WORK"/out/* 2>/dev/null | head -1)
IFS=, read -r FW FH < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
    -of csv=p=0 "$EXPORTED")
ffmpeg -v error -y -i "$EXPORTED" -vn -f s16le -ac 2 -ar 48000 "$WORK/reference.raw" ||
    fail "reference sound"

# Waits (by asking, at most 100 times) until dump ui lists the player window; sets P.
wait_player() {
    local i
    for i in $(seq 1 100); do
        P=$(drive dump ui | json '.player_window.id // empty')
        [ -n "$P" ] && return 0
    done
    return 1
}
# Sound of the player: at least a second of it not silent, and some one-second window of it
# correlating (normalised) with the reference at some offset.
sound_matches() { # sound_matches RAW REFERENCE
    /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
import numpy as np
got = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float64)[0::2]
ref = np.fromfile(sys.argv[2], dtype="<i2").astype(np.float64)[0::2]
loud = np.nonzero(np.abs(got) > 300)[0]
if len(loud) < 48000:
    print("only %d loud samples" % len(loud)); sys.exit(1)
n = 48000
if len(ref) < n:
    ref = np.tile(ref, n // max(1, len(ref)) + 2)
# Windowed sums of the reference give each offset's mean and deviation.
c1 = np.concatenate(([0.0], np.cumsum(ref)))
c2 = np.concatenate(([0.0], np.cumsum(ref * ref)))
mean = (c1[n:] - c1[:-n]) / n
std = np.sqrt(np.maximum((c2[n:] - c2[:-n]) / n - mean * mean, 0.0))
size = 1 << int(np.ceil(np.log2(len(ref) + n)))
R = np.fft.rfft(ref, size)
best = 0.0
for start in range(loud[0], loud[-1] - n, 4800):
    w = got[start:start + n]
    w = (w - w.mean()) / (w.std() + 1e-9)
    corr = np.fft.irfft(R * np.conj(np.fft.rfft(w, size)), size)[:len(mean)]
    c = np.where(std > 1, corr / (n * np.maximum(std, 1e-9)), 0.0)
    best = max(best, float(c.max()))
    if best >= 0.99:
        break
print("correlation %.4f" % best)
sys.exit(0 if best >= 0.99 else 1)
PY
}

# The video page shows the export's frame of the presented position (the best of a few frames
# around it, by PSNR): sets BEST, BESTN and F.
shown_frame_matches() {
    local pms vw vh cw ch cx cy n psnr
    STATE=$(drive player state)
    pms=$(echo "$STATE" | json .presentedMs)
    check "a frame was presented" test "$(echo "$STATE" | json .presented)" = true
    VIEW=$(drive dump ui | json .player_window.video_page)
    drive render "$VIEW" "$WORK/video.png" >/dev/null || fail "render of the video page"
    read -r vw vh < <(identify -format "%w %h" "$WORK/video.png")
    # The frame fitted into the page, centred.
    read -r cw ch cx cy < <(awk -v vw="$vw" -v vh="$vh" -v fw="$FW" -v fh="$FH" 'BEGIN {
        s = vw / fw; if (vh / fh < s) s = vh / fh
        w = int(fw * s + 0.5); h = int(fh * s + 0.5)
        printf "%d %d %d %d", w, h, int((vw - w) / 2), int((vh - h) / 2) }')
    convert "$WORK/video.png" -crop "$((cw - 4))x$((ch - 4))+$((cx + 2))+$((cy + 2))" +repage \
        -alpha off "$WORK/frame_area.png"
    F=$(awk -v p="$pms" 'BEGIN { printf "%d", int(p * 25 / 1000 + 0.5) }')
    BEST=0 BESTN=
    for n in $((F - 3)) $((F - 2)) $((F - 1)) "$F" $((F + 1)) $((F + 2)); do
        [ "$n" -lt 0 ] && continue
        ffmpeg -v error -y -i "$EXPORTED" -vf "select=eq(n\\,$n),scale=${cw}:${ch}:flags=neighbor" \
            -frames:v 1 "$WORK/ref.png" || fail "frame $n"
        convert "$WORK/ref.png" -crop "$((cw - 4))x$((ch - 4))+2+2" +repage -alpha off "$WORK/ref_crop.png"
        psnr=$(compare -metric PSNR "$WORK/frame_area.png" "$WORK/ref_crop.png" null: 2>&1 | awk '{ print $1 }')
        [ "$psnr" = inf ] && psnr=100
        above "$psnr" "$BEST" && BEST=$psnr BESTN=$n
    done
}

start "$WORK/data/objects.vproj"
drive settle >/dev/null
PROJECT_TITLE=$(drive dump model | json '.projects[0].title')
drive command 22023 >"$WORK/preview.json" &
OPENER=$!
check "the player window is listed" wait_player
UI=$(drive dump ui)
check_eq "its caption" "$PROJECT_TITLE" "$(echo "$UI" | json .player_window.caption)"
check_eq "windowed" false "$(echo "$UI" | json .player_window.full_screen)"
check_eq "playing" 1 "$(drive player state | json .state)"
# The main window (the top-level window of the main title) is disabled while the player is open.
main_enabled() { drive dump ui | jq -r '. as $u | [.windows[] | select(.text == $u.title)][0].enabled'; }
check_eq "the editor is disabled under it" false "$(main_enabled)"
drive player wait 1500 >/dev/null || fail "position 1500 not reached"
check_eq "paused" 2 "$(drive player pause | json .state)"
drive settle >/dev/null
shown_frame_matches
check "the video page shows export frame $BESTN of $F (PSNR $BEST dB)" above "$BEST" 30
check "the project's sound was played ($(sound_matches "$WORK/sound.raw" "$WORK/reference.raw"))" \
    sound_matches "$WORK/sound.raw" "$WORK/reference.raw"
screen
cp "$WORK/screen.png" "$WORK/player_windowed.png"

# Space plays and pauses.
drive key 32 to "$P" >/dev/null
check_eq "Space plays" 1 "$(drive player state | json .state)"
drive key 32 to "$P" >/dev/null
check_eq "Space pauses" 2 "$(drive player state | json .state)"
# Alt+Left a second back, Alt+Right a second on, on the paused player (the project lasts 2 s).
AT=$(drive player state | json '.positionMs | round')
drive key 0x25 alt to "$P" >/dev/null
check_eq "Alt+Left: 1 s back" "$((AT - 1000))" "$(drive player state | json '.positionMs | round')"
drive key 0x27 alt to "$P" >/dev/null
check_eq "Alt+Right: 1 s on" "$AT" "$(drive player state | json '.positionMs | round')"
# Played a second time in the same window: Ctrl+S goes back to the start, Space plays the
# project again, and the page shows its frames again.
drive key 0x53 ctrl to "$P" >/dev/null
check_eq "Ctrl+S: back at the start" "2 0" "$(drive player state | json '"\(.state) \(.positionMs | round)"')"
drive key 32 to "$P" >/dev/null
check_eq "Space plays again" 1 "$(drive player state | json .state)"
drive player wait 1000 >/dev/null || fail "the second play did not reach 1000"
check_eq "paused again" 2 "$(drive player pause | json .state)"
drive settle >/dev/null
shown_frame_matches
check "the second play shows export frame $BESTN of $F (PSNR $BEST dB)" above "$BEST" 30
# Full screen and back.
drive command 32916 to "$P" >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "full screen" true "$(echo "$UI" | json .player_window.full_screen)"
check_eq "over the screen" "0 0 1920 1080" "$(echo "$UI" | json '.player_window.rect | map(tostring) | join(" ")')"
screen
cp "$WORK/screen.png" "$WORK/player_fullscreen.png"
drive key 27 to "$P" >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "windowed again" false "$(echo "$UI" | json .player_window.full_screen)"
check_eq "still open" "$P" "$(echo "$UI" | json .player_window.id)"
# Exit closes it; the command that opened it gets its reply.
drive command 34829 to "$P" >/dev/null
wait "$OPENER"
check_eq "the preview command got its reply" true "$(json .ok <"$WORK/preview.json")"
UI=$(drive dump ui)
check_eq "closed" "" "$(echo "$UI" | json '.player_window.id // empty')"
check_eq "the editor is enabled again" true "$(main_enabled)"
check "the log holds the window's start" grep -rqs "CMediaPlayerDlg OnInitDialog: done" "$LOGS"
check "no stand-in" test -z "$(grep -rs 'Player window not available' "$LOGS")"

# The scene preview opens it on the current scene; Esc closes a windowed preview.
SCENE_TITLE=$(drive dump model | json '.scenes[0].name')
drive command 22018 >"$WORK/scene.json" &
OPENER=$!
check "the player window is listed for the scene" wait_player
check "its caption names the scene ($(drive dump ui | json .player_window.caption))" \
    grep -qF "$SCENE_TITLE" <<<"$(drive dump ui | json .player_window.caption)"
# One scene plays: the timeline's cursor moves with it.
drive player wait 1000 >/dev/null || fail "the scene's position 1000 not reached"
CURSOR=$(drive dump timeline | json .timeline.cursor)
check "the timeline's cursor follows the scene ($CURSOR)" above "$CURSOR" 20
drive key 27 to "$P" >/dev/null
wait "$OPENER"
check_eq "Esc closed it" "" "$(drive dump ui | json '.player_window.id // empty')"
quit

# qcui plays a media file in the window on its own; it is ended by its id if it does not close.
rm -f "$WORK/sound.raw"
ffmpeg -v error -y -i "$WORK/data/a.mkv" -vn -f s16le -ac 2 -ar 48000 "$WORK/sine.raw" || fail "sine"
# The window takes a screenshot of itself once 2.5 s have played, and closes.
"$QCUI" run CMediaPlayerDlg --wx --dump --args "{\"file\": \"$WORK/data/a.mkv\", \"play\": true, \
    \"until\": 2500, \"capture\": \"$WORK/player_qcui.png\"}" >"$WORK/qcui.json" 2>"$WORK/qcui.log" &
QPID=$!
timeout 30 tail --pid="$QPID" -f /dev/null
kill "$QPID" 2>/dev/null && fail "qcui's player window still open after 30 s"
wait "$QPID" 2>/dev/null
check_eq "qcui's window reached 2.5 s" true "$(json .members.reached <"$WORK/qcui.json")"
check "qcui's player window played the clip's sine ($(sound_matches "$WORK/sound.raw" "$WORK/sine.raw"))" \
    sound_matches "$WORK/sound.raw" "$WORK/sine.raw"
scenario_end player_window
