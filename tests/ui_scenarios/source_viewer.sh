#!/bin/bash
# The source viewer under Xvfb: a clip red for one second and blue for the next, imported into the
# resources pane, shows in the viewer when its row is clicked; the page's play button plays it on
# the viewer's canvas (red first, blue after 1.2 s, the cursor moving on); a second clip's row
# shows that one; "Preview in Sources" of the first clip's object on the scene canvas shows it
# again; the scene preview pauses the viewer's player, which plays on once the preview stops. A
# wipe template chosen in the templates pane plays on the viewer, its picture changing between
# two times. A whole scene (the converted letters) plays in the viewer of the text conversion
# window, its cursor moving on.
#
# usage: source_viewer.sh QUILLCUT QCDRIVE QCEXPORT QCTEMPLATES QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCTEMPLATES=$4 QCSCENE=$5
. "$(dirname "$0")/lib.sh"

# A user catalogue with one wipe template whose project file is present.
start
drive settle >/dev/null
quit
UT=$(find "$HOME" -type d -path '*Tolvane/Quillcut/Templates' | head -1)
check "user template folder ($UT)" test -d "${UT:-/nonexistent}"
mkdir -p "$UT/Effects"
cat >"$WORK/wipe.json" <<'JSON'
{"width": 640, "height": 480, "frameRate": 25, "uid": "w-scene", "type": 3, "title": "Wipe",
 "objects": [{"class": 11, "rect": [0, 0, 640, 480], "duration": 50,
              "effects": [{"class": 1501, "start": 0, "duration": 50}]}]}
JSON
"$QCTEMPLATES" make-template "$WORK/wipe.json" "$UT/Effects/Wipe.vproj" >/dev/null || fail "make-template"
cat >"$WORK/catalogue.json" <<'JSON'
{"children": [
  {"node": "fx", "names": {"en": "Wipes"}, "type": 0, "expanded": true, "user": false,
   "children": [
     {"node": "fx-wipe", "names": {"en": "Wipe"}, "uid": "w-scene", "type": 3, "cid": 1501,
      "path": ".\\Effects\\Wipe.vproj", "ptype": 1, "user": false}]}]}
JSON
"$QCTEMPLATES" save "$WORK/catalogue.json" "$UT" >/dev/null || fail "qctemplates save"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
ffmpeg -loglevel error -f lavfi -i color=c=red:size=320x240:rate=25:duration=1 \
    -f lavfi -i color=c=blue:size=320x240:rate=25:duration=1 \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" -c:v libx264 -pix_fmt yuv420p -r 25 \
    "$WORK/rb.mp4" || fail "ffmpeg rb"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 \
    -pix_fmt yuv420p "$WORK/other.mp4" || fail "ffmpeg other"
# A clip that plays on while the scene preview comes and goes, however slow the machine.
ffmpeg -loglevel error -f lavfi -i color=c=green:size=160x120:rate=25:duration=120 -c:v libx264 \
    -preset ultrafast -pix_fmt yuv420p "$WORK/long.mp4" || fail "ffmpeg long"
# The scene preview plays its (one second) scene in a loop: it plays until it is stopped.
mkdir -p "$(dirname "$HIVE")"
echo '{"format":"quillcut-registry-1","keys":{"Software\\Tolvane\\Quillcut":{"SceneLoopPlay":{"type":"REG_DWORD","data":1}}}}' >"$HIVE"

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive pane 113 show >/dev/null
drive pane 119 show >/dev/null
drive settle >/dev/null
UI=$(drive dump ui)
PANE=$(echo "$UI" | json .resources_pane.window)
check "viewer in dump ui" test "$(echo "$UI" | json .source_viewer.window)" != null
drive answer file "$WORK/rb.mp4" "$WORK/other.mp4" "$WORK/long.mp4" >/dev/null
drive command 35020 to "$PANE" >/dev/null || fail "command 35020"
drive settle >/dev/null
# The files are read on the library's own thread: asked until the three are listed.
rows() { drive dump ui | jq '[.resources_pane.groups[].rows[]] | length'; }
for i in $(seq 1 100); do [ "$(rows)" = 3 ] && break; drive settle >/dev/null; done
check_eq "three rows" 3 "$(rows)"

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

# The scene preview pauses the viewer's player; it plays on after the preview. The players change
# state on their own threads: state_of WANT [source] asks until the player's state is WANT and
# gives the last one it answered.
state_of() {
    local want=$1 state reply i
    shift
    for i in $(seq 1 100); do
        reply=$(drive player state "$@") || break # no answer: the last state seen
        state=$(echo "$reply" | json .state)
        [ "$state" = "$want" ] && break
    done
    echo "${state:-}"
}
click_row long.mp4
check_eq "the viewer shows the long clip" "$WORK/long.mp4" "$(shows)"
drive click "$PLAY" $((BW / 2)) $((BH / 2)) >/dev/null || fail "play for the scene preview"
check_eq "viewer playing" 1 "$(drive player state source | json .state)"
drive command 22022 >/dev/null || fail "scene preview"
drive settle >/dev/null
check_eq "viewer paused by the scene preview" 2 "$(state_of 2 source)"
check_eq "scene preview playing" 1 "$(state_of 1)"
drive command 22022 >/dev/null || fail "scene preview stop"
drive settle >/dev/null
check_eq "viewer plays on" 1 "$(state_of 1 source)"

# A template chosen in the templates pane: the viewer applies it to its effects scene and plays
# it; the picture changes as the wipe goes on.
drive player pause source >/dev/null
drive pane 116 show >/dev/null
drive pane 119 show >/dev/null
drive settle >/dev/null
drive templates select fx-wipe >/dev/null || fail "select the template"
drive settle >/dev/null
UI=$(drive dump ui)
echo "$UI" | jq .source_viewer >"$WORK/viewer_template.json"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/viewer_template.json" "$SCENARIO_KEEP/"
check_eq "the viewer shows the template" "template Wipe" \
    "$(echo "$UI" | json '.source_viewer.shows | "\(.kind) \(.template)"')"
check_eq "no message over it" 0 "$(echo "$UI" | json .source_viewer.message_state)"
check_eq "over the effects scene's placeholder (120 frames)" 120 "$(echo "$UI" | json '.source_viewer.range[1]')"
check_eq "it plays by itself" 1 "$(drive player state source | json .state)"
read -r PL PT PR PB < <(echo "$UI" | json '.source_viewer.paper | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
# template_at MS NAME: plays past MS, pauses (TPOS the position), keeps the paper and the screen as
# NAME.
template_at() {
    drive player wait "$1" source >/dev/null || fail "template position $1 not reached"
    TPOS=$(drive player pause source | json .positionMs)
    drive settle >/dev/null
    paper_mean "$WORK/$2.png" >/dev/null
    screen
    cp "$WORK/screen.png" "$WORK/$2_screen.png"
}
template_at 300 template_early
T1=$TPOS
drive click "$PLAY" $((BW / 2)) $((BH / 2)) >/dev/null || fail "play the template on"
template_at 1500 template_late
T2=$TPOS
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/template_early.png" "$WORK/template_late.png" \
    "$WORK/template_early_screen.png" "$WORK/template_late_screen.png" "$SCENARIO_KEEP/"
DIFF=$(compare -metric AE -fuzz 5% "$WORK/template_early.png" "$WORK/template_late.png" null: 2>&1 | cut -d' ' -f1)
check "the picture moved between $T1 ms and $T2 ms ($DIFF pixels)" above "${DIFF:-0}" \
    $(((PR - PL) * (PB - PT) / 20))
quit

# A scene: the text conversion window's viewer previews the converted letters' scene and plays it.
"$QCSCENE" make-fixture text-hello "$WORK/data" >/dev/null || fail "text fixture"
start "$WORK/data/text-hello.vproj"
drive settle >/dev/null
TEXT=$(drive dump model | json '[.objects[] | select(.class == 36)][0].id')
drive select "$TEXT" >/dev/null || fail "select the text"
drive command 35704 >/dev/null &
OPENER=$!
for _ in $(seq 1 100); do
    [ "$(drive dump ui | json '.modals[-1].class // empty')" = qc::ui::CText2Movement ] && break
done
UI=$(drive dump ui)
TPAGE=$(echo "$UI" | jq -r '[.. | objects | select(.children? and ([.children[]? | .ctrl] | index(2614)))][0].id')
check "the conversion window's page ($TPAGE)" test -n "$TPAGE" -a "$TPAGE" != null
check_eq "its viewer is a dialog's" 2 "$(echo "$UI" | json .dialog_source_viewer.mode)"
drive command 2614 to "$TPAGE" >/dev/null || fail "preview"
drive settle >/dev/null
# dialog_viewer_at MS: waits until the dialog's viewer plays past MS, then its state.
dialog_viewer_at() {
    local v i
    for i in $(seq 1 200); do
        v=$(drive dump ui | jq -c .dialog_source_viewer)
        if [ "$(echo "$v" | json .playing)" = true ] &&
            awk -v p="$(echo "$v" | json .position_ms)" -v m="$1" 'BEGIN { exit !(p >= m) }'; then
            echo "$v"
            return 0
        fi
    done
    echo "$v"
    return 1
}
V1=$(dialog_viewer_at 100) || fail "the scene did not play past 100 ms ($V1)"
DCANVAS=$(echo "$V1" | json .canvas)
drive render "$DCANVAS" "$WORK/scene_early.png" >/dev/null || fail "render the dialog's canvas"
check_eq "the viewer shows a scene" scene "$(echo "$V1" | json .shows.kind)"
V2=$(dialog_viewer_at "$(echo "$V1" | json '.position_ms + 600')") || fail "the scene did not play on ($V2)"
drive render "$DCANVAS" "$WORK/scene_late.png" >/dev/null || fail "render the dialog's canvas again"
screen
cp "$WORK/screen.png" "$WORK/scene_screen.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/scene_early.png" "$WORK/scene_late.png" "$WORK/scene_screen.png" \
    "$SCENARIO_KEEP/"
check "the scene's cursor moved on ($(echo "$V1" | json .cursor) -> $(echo "$V2" | json .cursor))" \
    above "$(echo "$V2" | json .cursor)" "$(echo "$V1" | json .cursor)"
check "a picture on the dialog's canvas ($(deviation "$WORK/scene_late.png"))" \
    above "$(deviation "$WORK/scene_late.png")" 0.02
drive key 27 >/dev/null
wait "$OPENER"
drive settle >/dev/null
quit
scenario_end source_viewer
