#!/bin/bash
# The source viewer under Xvfb: a clip red for one second and blue for the next, imported into the
# resources pane, shows in the viewer when its row is clicked; the page's play button plays it on
# the viewer's canvas (red first, blue after 1.2 s, the cursor moving on); a second clip's row
# shows that one; "Preview in Sources" of the first clip's object on the scene canvas shows it
# again; the scene preview pauses the viewer's player, which plays on once the preview stops.
#
# usage: source_viewer.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i color=c=red:size=320x240:rate=25:duration=1 \
    -f lavfi -i color=c=blue:size=320x240:rate=25:duration=1 \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" -c:v libx264 -pix_fmt yuv420p -r 25 \
    "$WORK/rb.mp4" || fail "ffmpeg rb"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 \
    -pix_fmt yuv420p "$WORK/other.mp4" || fail "ffmpeg other"

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive pane 119 show >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
PANE=$(echo "$UI" | json .resources_pane.window)
check "viewer in dump ui" test "$(echo "$UI" | json .source_viewer.window)" != null
drive answer file "$WORK/rb.mp4" "$WORK/other.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "command 35020"
drive settle >/dev/null

# A window's screen rectangle from dump ui: origin_of UI ID -> "left top width height".
origin_of() {
    echo "$1" | jq -r --argjson id "$2" \
        '[.. | objects | select(.id? == $id and .rect? != null)][0].rect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"'
}
# A click on a row (client coordinates of the list).
click_row() { # click_row TITLE-PREFIX
    local ui list lx ly lw lh rx ry
    ui=$(drive dump ui)
    list=$(echo "$ui" | json .resources_pane.list)
    read -r lx ly lw lh < <(origin_of "$ui" "$list")
    read -r rx ry < <(echo "$ui" | jq -r --arg t "$1" '[.resources_pane.groups[].rows[] | select(.cells.Title | startswith($t))][0].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
    drive click "$list" $((rx - lx)) $((ry - ly)) >/dev/null || fail "click on $1"
    drive settle >/dev/null
}
shows() { drive dump ui | json .source_viewer.shows.file; }
click_row rb.mp4
check_eq "the viewer shows the clicked resource" "$WORK/rb.mp4" "$(shows)"
UI=$(drive dump ui)
echo "$UI" | jq .source_viewer >"$WORK/viewer.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/viewer.json" "$SCENARIO_KEEP/"
CANVAS=$(echo "$UI" | json .source_viewer.canvas)
read -r PL PT PR PB < <(echo "$UI" | json '.source_viewer.paper | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
check "paper on the canvas ($PL $PT $PR $PB)" above "$((PR - PL))" 50
check_eq "range of 2 s at 25 fps" 50 "$(echo "$UI" | json '.source_viewer.range[1]')"
check_eq "the sources project beside the program is opened" false \
    "$(echo "$UI" | json .source_viewer.limited)"

# The paper's mean colour in a rendering of the canvas (inset against its frame).
paper_mean() { # paper_mean PNG -> "r g b"
    drive render "$CANVAS" "$WORK/canvas.png" >/dev/null || fail "render canvas"
    cp "$WORK/canvas.png" "$1"
    convert "$1" -crop "$((PR - PL - 8))x$((PB - PT - 8))+$((PL + 4))+$((PT + 4))" +repage \
        -alpha off -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:
}
within() { # within "r g b" R G B
    awk -v m="$1" -v r="$2" -v g="$3" -v b="$4" 'BEGIN { split(m, a, " ")
        exit !((a[1] - r)^2 < 0.01 && (a[2] - g)^2 < 0.01 && (a[3] - b)^2 < 0.01) }'
}

# The page's play button.
PLAY=$(echo "$UI" | json .source_viewer.buttons.play_id)
read -r BX BY BW BH < <(origin_of "$UI" "$PLAY")
check "play button shown ($BW x $BH)" above "$BW" 4
drive click "$PLAY" $((BW / 2)) $((BH / 2)) >/dev/null || fail "play button"
check_eq "source player playing" 1 "$(drive player state source | json .state)"
drive player wait 400 source >/dev/null || fail "position 400 not reached"
P1=$(drive player pause source)
check_eq "paused" 2 "$(echo "$P1" | json .state)"
drive settle >/dev/null
RED=$(paper_mean "$WORK/red.png")
check "paper red at $(echo "$P1" | json .positionMs) ms ($RED)" within "$RED" 1 0 0
C1=$(drive dump ui | json .source_viewer.cursor)
drive click "$PLAY" $((BW / 2)) $((BH / 2)) >/dev/null || fail "play button again"
drive player wait 1200 source >/dev/null || fail "position 1200 not reached"
P2=$(drive player pause source)
drive settle >/dev/null
BLUE=$(paper_mean "$WORK/blue.png")
check "paper blue at $(echo "$P2" | json .positionMs) ms ($BLUE)" within "$BLUE" 0 0 1
C2=$(drive dump ui | json .source_viewer.cursor)
check "cursor moved on ($C1 -> $C2)" above "$C2" "$C1"
screen
cp "$WORK/screen.png" "$WORK/source_viewer.png"

# Another row shows the other clip.
click_row other.mp4
check_eq "the viewer shows the second clip" "$WORK/other.mp4" "$(shows)"

# The first clip dropped on the scene canvas and previewed from there (22025).
UI=$(drive dump ui)
LIST=$(echo "$UI" | json .resources_pane.list)
read -r OX OY OW OH < <(origin_of "$UI" "$LIST")
read -r RX RY < <(echo "$UI" | jq -r '[.resources_pane.groups[].rows[] | select(.cells.Title | startswith("rb.mp4"))][0].rect | "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"')
SCANVAS=$(drive dump canvas)
CWND=$(echo "$SCANVAS" | json .canvas.window)
read -r CW CH < <(echo "$SCANVAS" | json '.canvas.client | "\(.[0] / 2 | floor) \(.[1] / 2 | floor)"')
DROP=$(drive drag-drop "$LIST" $((RX - OX)) $((RY - OY)) "$CWND" "$CW" "$CH")
check "drop taken ($DROP)" test "$(echo "$DROP" | json .effect)" != 0
drive settle >/dev/null
OBJ=$(drive dump model | json '[.objects[] | select(.class == 33 and .resource == "'"$WORK/rb.mp4"'")][-1].id')
check "clip object on the canvas ($OBJ)" test "${OBJ:-null}" != null
drive select "$OBJ" >/dev/null || fail "select $OBJ"
drive command 22025 >/dev/null || fail "command 22025"
drive settle >/dev/null
check_eq "Preview in Sources shows the clip again" "$WORK/rb.mp4" "$(shows)"

# The scene preview pauses the viewer's player; it plays on after the preview.
drive click "$PLAY" $((BW / 2)) $((BH / 2)) >/dev/null || fail "play for the scene preview"
check_eq "viewer playing" 1 "$(drive player state source | json .state)"
drive command 22022 >/dev/null || fail "scene preview"
drive settle >/dev/null
check_eq "viewer paused by the scene preview" 2 "$(drive player state source | json .state)"
check_eq "scene preview playing" 1 "$(drive player state | json .state)"
drive command 22022 >/dev/null || fail "scene preview stop"
drive settle >/dev/null
check_eq "viewer plays on" 1 "$(drive player state source | json .state)"
quit
scenario_end source_viewer
