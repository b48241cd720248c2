#!/bin/bash
# Multicam editing under Xvfb: two clips (red and blue, each with a tone) made into a multicam clip
# from the resources pane through its settings dialog; the clip dropped on the scene; the source
# viewer's multicam page shows one tile per camera (red and blue in a rendering of the canvas);
# a click on the blue tile highlights it and cuts the scene's object at the cursor to the blue
# camera. The clip's settings dialog reorders its cameras by a dragged row, and its preview plays
# the default audio track chosen for a camera (the red camera's second track, an octave higher).
#
# usage: multicam.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
# The sound played goes to a file: the preview's tone is read from it.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.raw"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
# The red camera has a second audio track at 880 Hz.
for n in "red 440 880" "blue 660"; do
    set -- $n
    second=()
    [ -n "${3:-}" ] && second=(-f lavfi -i "sine=frequency=$3:duration=2" -map 0:v -map 1:a -map 2:a)
    ffmpeg -loglevel error -f lavfi -i "color=c=$1:size=320x240:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=$2:duration=2" "${second[@]}" -c:v libx264 -pix_fmt yuv420p \
        -c:a aac -shortest "$WORK/$1.mp4" || fail "ffmpeg $1"
done

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive settle >/dev/null
PANE=$(drive dump ui | json .resources_pane.window)
LIST=$(drive dump ui | json .resources_pane.list)
drive answer file "$WORK/red.mp4" "$WORK/blue.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "command 35020"
drive settle >/dev/null
rows() { drive dump ui | jq -c '[.resources_pane.groups[].rows[]]'; }
# The files are read on the library's own thread: asked until both are listed.
for i in $(seq 1 100); do [ "$(rows | jq length)" = 2 ] && break; drive settle >/dev/null; done
check_eq "two rows" 2 "$(rows | jq length)"
# click_row TITLE-PREFIX [ctrl]: a click in the middle of the row's Title cell.
click_row() {
    local UI X Y OX OY
    UI=$(drive dump ui)
    read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
    read -r X Y < <(echo "$UI" | json "[.resources_pane.groups[].rows[] | select(.cells.Title | startswith(\"$1\"))][0].rect | \"\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)\"")
    drive click "$LIST" $((X - OX)) $((Y - OY)) left ${2:-} >/dev/null
}
click_row red.mp4
click_row blue.mp4 ctrl
check_eq "both selected" 2 "$(rows | jq '[.[] | select(.selected)] | length')"

# "Create a multicam clip": the settings dialog answers OK (its own checks and the sync run).
drive answer modal CMulticamSettingsDlg 1 >/dev/null
drive command 35686 to "$PANE" >/dev/null || fail "command 35686"
drive settle >/dev/null
MODEL=$(drive dump model)
echo "$MODEL" | jq '.resources' >"$WORK/resources.json"
RED=$(echo "$MODEL" | json '[.resources[] | select(.name | startswith("red"))][0].id')
BLUE=$(echo "$MODEL" | json '[.resources[] | select(.name | startswith("blue"))][0].id')
CLIP=$(echo "$MODEL" | json '[.resources[] | select(.kind == 6)][0]')
check "a multicam clip ($CLIP)" test "$(echo "$CLIP" | json .id)" != null
check_eq "its cameras" "$RED,$BLUE" "$(echo "$CLIP" | json '[.cameras[].resource] | map(tostring) | join(",")')"
CLIPNAME=$(echo "$CLIP" | json .name)
check "the clip spans its cameras" test "$(drive dump ui | json "[.resources_pane.groups[].rows[] | select(.cells.Title | contains(\"$CLIPNAME\"))][0].cells.Duration")" = "00:00:02.000"

# The clip's settings dialog from its row (35685): shown, looked at, cancelled.
UI=$(drive dump ui)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r RX RY < <(echo "$UI" | json "[.resources_pane.groups[].rows[] | select(.cells.Title | contains(\"$CLIPNAME\"))][0].rect | \"\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)\"")
drive click "$LIST" $((RX - OX)) $((RY - OY)) >/dev/null || fail "click on the clip"
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}
drive command 35685 to "$PANE" >/dev/null &
OPENER=$!
check "the settings dialog" wait_modal dialog
check "it is the multicam dialog ($(modals | json '.[-1].class'))" grep -q CMulticamSettingsDlg <<<"$(modals | json '.[-1].class')"
check "its title ($(modals | json '.[-1].title'))" test "$(modals | json '.[-1].title')" = "Multicam settings"
sleep 1
screen
cp "$WORK/screen.png" "$WORK/settings.png"
convert "$WORK/settings.png" -resize 200% -colorspace gray "$WORK/settings_ocr.png"
tesseract "$WORK/settings_ocr.png" "$WORK/settings" >/dev/null 2>&1
for word in "Sync mode" "Camera name" "Clip order"; do
    check "the dialog reads \"$word\"" grep -q "$word" "$WORK/settings.txt"
done
# The dialog's player: the first camera (red) is cued; Play, then Pause after 0.8 s.
PSTATE=$(drive player state) || fail "no player in the dialog"
check_eq "the dialog's embedded player" true "$(json .embedded <<<"$PSTATE")"
PW=$(json .window <<<"$PSTATE")
check_eq "on its first audio track" 0 "$(json .audio_track <<<"$PSTATE")"
sound_size() { stat -c %s "$WORK/sound.raw" 2>/dev/null || echo 0; }
# The tone of the sound written between two byte offsets, in upward crossings per 1000 16-bit
# samples (silence has none).
tone() {
    python3 - "$WORK/sound.raw" "$1" "$2" <<'PY'
import array, sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]) // 2 * 2:int(sys.argv[3]) // 2 * 2]
s = array.array("h", data)
ups = [i for i in range(1, len(s)) if s[i - 1] < 0 <= s[i]]
print(0 if len(ups) < 3 else round(1000 * (len(ups) - 1) / (ups[-1] - ups[0]), 2))
PY
}
drive control 1001 execute to "$PW" >/dev/null || fail "Play"
drive player wait 800 >/dev/null || fail "the camera did not play to 0.8 s"
drive control 1001 execute to "$PW" >/dev/null || fail "Pause"
LOW=$(tone 0 "$(sound_size)")
check_eq "paused" 2 "$(drive player state | json .state)"
check_eq "a picture shown" true "$(drive player state | json .presented)"
screen
cp "$WORK/screen.png" "$WORK/settings_playing.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/settings_playing.png" "$SCENARIO_KEEP/"
read -r VX VY VR VB < <(drive player state | json '.video_rect | map(tostring) | join(" ")')
crop "$WORK/settings_video.png" "$VX" "$VY" "$((VR - VX))" "$((VB - VY))"
check "the preview shows the red camera" above "$(near "$WORK/settings_video.png" '#ff0000' 10%)" \
    $(((VR - VX) * (VB - VY) / 2))
# The second default track: the preview is loaded again, cued at 0, and plays the 880 Hz track.
drive control 2251 select 1 >/dev/null || fail "the default track box"
PSTATE=$(drive player state)
check_eq "on the second audio track" 1 "$(json .audio_track <<<"$PSTATE")"
POS=$(json .positionMs <<<"$PSTATE")
check "cued at the start ($POS)" above 50 "$POS"
C=$(sound_size)
drive control 1001 execute to "$PW" >/dev/null || fail "Play"
drive player wait 800 >/dev/null || fail "the second track did not play to 0.8 s"
drive control 1001 execute to "$PW" >/dev/null || fail "Pause"
D=$(sound_size)
# Each loading of the preview opens the sound device again, which starts the file anew.
[ "$C" -le "$D" ] || C=0
HIGH=$(tone "$C" "$D")
check "a tone on the first track ($LOW)" above "$LOW" 0
RATIO=$(awk -v l="$LOW" -v h="$HIGH" 'BEGIN { print (l > 0 ? h / l : 0) }')
check "the second track an octave higher ($LOW, $HIGH)" above "$RATIO" 1.8
check "and no more ($RATIO)" above 2.2 "$RATIO"
drive control 2 execute >/dev/null || fail "Cancel"
wait "$OPENER"
drive settle >/dev/null

# The clip dropped on the scene canvas.
UI=$(drive dump ui)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r RX RY < <(echo "$UI" | json "[.resources_pane.groups[].rows[] | select(.cells.Title | contains(\"$CLIPNAME\"))][0].rect | \"\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)\"")
SCANVAS=$(drive dump canvas)
CWND=$(echo "$SCANVAS" | json .canvas.window)
read -r CW CH < <(echo "$SCANVAS" | json '.canvas.client | "\(.[0] / 2 | floor) \(.[1] / 2 | floor)"')
DROP=$(drive drag-drop "$LIST" $((RX - OX)) $((RY - OY)) "$CWND" "$CW" "$CH")
check "drop taken ($DROP)" test "$(echo "$DROP" | json .effect)" != 0
drive settle >/dev/null
drive dump model | jq '.objects' >"$WORK/objects.json"
VIDEO=$(drive dump model | json '[.objects[] | select(.class == 33)][-1]')
check "a video object of the clip ($(echo "$VIDEO" | json .id))" test "$(echo "$VIDEO" | json .id)" != null
check_eq "the dropped clip shows the multicam tab at once" true \
    "$(drive dump ui | json '[.ribbon.tabs[] | select(.id == 22450)][0].visible')"

# The viewer's multicam page (page menu 23122).
drive pane 119 show >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
PAGE=$(echo "$UI" | json .source_viewer.buttons.page_id)
drive answer menu 23122 >/dev/null
drive click "$PAGE" 5 5 >/dev/null || fail "page button"
drive settle >/dev/null
UI=$(drive dump ui)
echo "$UI" | jq '.multicam_pane' >"$WORK/multicam_pane.json"
check_eq "the multicam page" multicam "$(echo "$UI" | json .source_viewer.page)"
check_eq "two tiles" 2 "$(echo "$UI" | json '.multicam_pane.tiles | length')"
CANVAS=$(echo "$UI" | json .source_viewer.canvas)
read -r PL PT PR PB < <(echo "$UI" | json '.source_viewer.paper | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive render "$CANVAS" "$WORK/canvas.png" >/dev/null || fail "render"
# A tile's picture: its video area (under the 60 px label band) mapped from paper to client.
tile_mean() { # tile_mean INDEX -> "r g b"
    local l t r b x0 y0 x1 y1
    read -r l t r b < <(echo "$UI" | json ".multicam_pane.tiles[$1].rect | \"\(.[0]) \(.[1]) \(.[2]) \(.[3])\"")
    local cx=$(((l + r) / 2)) cy=$(((t + 40 + b - 40) / 2)) hw=$(((r - l) / 4)) hh=$(((b - t - 80) / 4))
    x0=$((PL + (cx - hw) * (PR - PL) / 640)); x1=$((PL + (cx + hw) * (PR - PL) / 640))
    y0=$((PT + (cy - hh) * (PB - PT) / 560)); y1=$((PT + (cy + hh) * (PB - PT) / 560))
    convert "$WORK/canvas.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -alpha off \
        -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:
}
within() { # within "r g b" R G B (each within 0.15)
    awk -v m="$1" -v r="$2" -v g="$3" -v b="$4" 'BEGIN { split(m, a, " ")
        exit !((a[1]-r)^2 < 0.0225 && (a[2]-g)^2 < 0.0225 && (a[3]-b)^2 < 0.0225) }'
}
M0=$(tile_mean 0); M1=$(tile_mean 1)
check "first tile red ($M0)" within "$M0" 1 0 0
check "second tile blue ($M1)" within "$M1" 0 0 1
# The labels: the clip's name over the camera's name.
check_eq "labels" "$CLIPNAME\rAngle 0|$CLIPNAME\rAngle 1" "$(echo "$UI" | jq -r '[.multicam_pane.tiles[].label] | join("|")' | sed 's/\r/\\r/g')"

# A click on the blue tile: highlighted, and the object at the cursor plays the blue camera.
read -r l t r b < <(echo "$UI" | json '.multicam_pane.tiles[1].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
drive click "$CANVAS" $((PL + (l + r) / 2 * (PR - PL) / 640)) $((PT + (t + b) / 2 * (PB - PT) / 560)) >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "blue tile highlighted" true "$(echo "$UI" | json '.multicam_pane.tiles[] | select(.camera == 1) | .highlighted' | head -1)"
check_eq "red tile not" false "$(echo "$UI" | json '.multicam_pane.tiles[] | select(.camera == 0) | .highlighted' | head -1)"
drive dump model | jq '.objects' >"$WORK/objects_after.json"
check "the video at the cursor plays the blue clip" test \
    "$(drive dump model | jq -r --arg f "$WORK/blue.mp4" '[.objects[] | select(.class == 33 and .resource == $f)] | length')" -ge 1
# The ribbon's camera buttons: one per camera of the clip at the cursor, captioned with the
# camera's file name; the one chosen last is checked, and choosing it cuts to that camera.
check_eq "the first camera button" "true true red.mp4" "$(drive update 22460 | json '"\(.visible) \(.enabled) \(.text)"')"
check_eq "the second camera button" "true blue.mp4" "$(drive update 22461 | json '"\(.visible) \(.text)"')"
check_eq "no third camera" false "$(drive update 22462 | json .visible)"
drive command 22460 >/dev/null || fail "camera 1"
drive settle >/dev/null
check_eq "the chosen camera is checked" "1 0" "$(drive update 22460 | json .checked) $(drive update 22461 | json .checked)"
check "the video at the cursor plays the red clip" test \
    "$(drive dump model | jq -r --arg f "$WORK/red.mp4" '[.objects[] | select(.class == 33 and .resource == $f)] | length')" -ge 1
# The multicam tab's camera buttons show their cameras' pictures: each made once from the
# camera's thumbnail (the red and the blue clip), the two distinct, on the ribbon band.
# The tab follows the level's objects at each timeline rebuild (here the one after the options
# dialog's OK).
drive answer modal CAppSettingsDlg 1 >/dev/null
drive command 34773 >/dev/null || fail "options"
drive settle >/dev/null
check_eq "the multicam tab is shown" true \
    "$(drive dump ui | json '[.ribbon.tabs[] | select(.id == 22450)][0].visible')"
drive tab 22450 >/dev/null || fail "the multicam tab"
drive settle >/dev/null
ribbon_control() { drive dump ui | json "[.ribbon.tabs[].groups[].controls[] | select(.id == $1)][0]$2"; }
I0=$(ribbon_control 22460 .icon); I1=$(ribbon_control 22461 .icon)
check "the camera buttons have pictures of their own ($I0 $I1)" \
    test "${I0:-0}" -ge $((0xFD00)) -a "${I1:-0}" -ge $((0xFD00)) -a "${I0:-0}" != "${I1:-0}"
screen
cp "$WORK/screen.png" "$WORK/multicam.png"
UI=$(drive dump ui)
read -r RX RY RW < <(echo "$UI" | json '.ribbon.tabRowRect | "\(.[0]) \(.[1]) \(.[2] - .[0])"')
RH=$(echo "$UI" | json '.ribbon.height')
crop "$WORK/camera_buttons.png" "$RX" "$RY" "$RW" "$RH"
RED_PX=$(near "$WORK/camera_buttons.png" '#ff0000' 15%)
BLUE_PX=$(near "$WORK/camera_buttons.png" '#0000ff' 15%)
check "the red camera's picture on the ribbon ($RED_PX px)" above "$RED_PX" 400
check "the blue camera's picture on the ribbon ($BLUE_PX px)" above "$BLUE_PX" 400

# The grid button's layout menu: 1x1 shows the first camera alone over the whole paper.
GRID=$(drive dump ui | json .source_viewer.multicam_grid_button)
drive answer menu 23124 >/dev/null
drive click "$GRID" 5 5 >/dev/null || fail "grid button"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "layout 1x1" 1 "$(echo "$UI" | json .multicam_pane.layout)"
check_eq "one tile of camera 0" "0 [1,1,639,559]" "$(echo "$UI" | json '.multicam_pane.tiles | "\(length - 1) \(.[0].rect | tostring)"')"
# Each rebuild hands the cameras' opened sources to the new copies: none opens its file again.
check_eq "camera 0's copy took over its opened source" "1 1" \
    "$(echo "$UI" | json '.multicam_pane | "\(.sources_handed_over) \(.source_cache)"')"
drive answer menu 23123 >/dev/null
drive click "$GRID" 5 5 >/dev/null || fail "grid button again"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "both copies took over the sources kept" "2 0" \
    "$(echo "$UI" | json '.multicam_pane | "\(.sources_handed_over) \(.source_cache)"')"
drive render "$CANVAS" "$WORK/canvas.png" >/dev/null || fail "render again"
cp "$WORK/canvas.png" "$WORK/canvas_handed.png"
M0=$(tile_mean 0); M1=$(tile_mean 1)
check "the handed-over red source plays ($M0)" within "$M0" 1 0 0
check "the handed-over blue source plays ($M1)" within "$M1" 0 0 1

# The settings menu of a tile (right click): "Hide waveform", then "Show waveform".
UI=$(drive dump ui)
check_eq "tiles with waveforms" "true" "$(echo "$UI" | json '[.multicam_pane.tiles[].waveform] | all | tostring')"
read -r l t r b < <(echo "$UI" | json '.multicam_pane.tiles[0].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
tile_click() { drive click "$CANVAS" $((PL + (l + r) / 2 * (PR - PL) / 640)) $((PT + (t + b) / 2 * (PB - PT) / 560)) right >/dev/null; }
drive answer menu 35701 >/dev/null
tile_click || fail "right click"
drive settle >/dev/null
check_eq "waveforms hidden" "false" "$(drive dump ui | json '[.multicam_pane.tiles[].waveform] | any | tostring')"
drive answer menu 35700 >/dev/null
tile_click || fail "right click again"
drive settle >/dev/null
check_eq "waveforms shown again" "true" "$(drive dump ui | json '[.multicam_pane.tiles[].waveform] | all | tostring')"
# The same commands from the main window's bars (35701 / 35700).
drive command 35701 >/dev/null || fail "command 35701"
drive settle >/dev/null
check_eq "35701 hides the waveforms" "false" "$(drive dump ui | json '[.multicam_pane.tiles[].waveform] | any | tostring')"
check_eq "the bars check Hide waveform" "true 0 true 1 false" \
    "$(drive update 35700 | json '"\(.enabled) \(.checked)"') $(drive update 35701 | json '"\(.enabled) \(.checked)"') $(drive update 35702 | json .enabled)"
drive command 35700 >/dev/null || fail "command 35700"
drive settle >/dev/null
check_eq "35700 shows them" "true" "$(drive dump ui | json '[.multicam_pane.tiles[].waveform] | all | tostring')"

# The settings dialog's camera list is the resources list (its columns and saved layout); a row
# dragged above the other puts that camera first, and OK keeps the new order.
UI=$(drive dump ui)
read -r OX OY < <(echo "$UI" | json '.resources_pane.columns[0].rect | "\(.[0]) \(.[1])"')
read -r RX RY < <(echo "$UI" | json "[.resources_pane.groups[].rows[] | select(.cells.Title | contains(\"$CLIPNAME\"))][0].rect | \"\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)\"")
PANE_COLUMNS=$(echo "$UI" | jq -c '[.resources_pane.columns[].caption]')
drive click "$LIST" $((RX - OX)) $((RY - OY)) >/dev/null || fail "click on the clip again"
drive command 35685 to "$PANE" >/dev/null &
OPENER=$!
check "the settings dialog again" wait_modal dialog
for _ in $(seq 1 100); do
    [ "$(drive dump ui | json '.multicam_settings.rows | length')" = 2 ] && break
done
UI=$(drive dump ui)
echo "$UI" | jq '.multicam_settings' >"$WORK/multicam_settings.json"
check_eq "the dialog lists both cameras" "$CLIPNAME - Angle 0|$CLIPNAME - Angle 1" \
    "$(echo "$UI" | jq -r '[.multicam_settings.rows[].title] | join("|")')"
check_eq "the cameras' rows" "$RED,$BLUE" "$(echo "$UI" | jq -r '[.multicam_settings.rows[].camera] | map(tostring) | join(",")')"
check_eq "with the resources pane's columns" "$PANE_COLUMNS" "$(echo "$UI" | jq -c '[.multicam_settings.columns[].caption]')"
MLIST=$(echo "$UI" | json .multicam_settings.list)
read -r LX LY < <(echo "$UI" | jq -r --argjson id "$MLIST" '[.. | objects | select(.id? == $id and .rect? != null)][0].rect | "\(.[0]) \(.[1])"')
read -r AX AY < <(echo "$UI" | json '.multicam_settings.rows[0].rect | "\((.[0] + .[2]) / 2 | floor) \(.[1] + 3)"')
read -r BX BY < <(echo "$UI" | json '.multicam_settings.rows[1].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
screen
cp "$WORK/screen.png" "$WORK/settings_list.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/settings_list.png" "$SCENARIO_KEEP/"
DROP=$(drive drag-drop "$MLIST" $((BX - LX)) $((BY - LY)) "$MLIST" $((AX - LX)) $((AY - LY)))
check_eq "the row moved (drop effect move)" 2 "$(echo "$DROP" | json .effect)"
drive settle >/dev/null
UI=$(drive dump ui)
check_eq "the blue camera's row first" "$BLUE,$RED" "$(echo "$UI" | jq -r '[.multicam_settings.rows[].camera] | map(tostring) | join(",")')"
check_eq "titles follow the new places" "$CLIPNAME - Angle 0|$CLIPNAME - Angle 1" \
    "$(echo "$UI" | jq -r '[.multicam_settings.rows[].title] | join("|")')"
screen
cp "$WORK/screen.png" "$WORK/settings_reordered.png"
drive control 1 execute >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check_eq "the clip's cameras in the new order" "$BLUE,$RED" \
    "$(drive dump model | json '[.resources[] | select(.kind == 6)][0] | [.cameras[].resource] | map(tostring) | join(",")')"
quit
scenario_end multicam
