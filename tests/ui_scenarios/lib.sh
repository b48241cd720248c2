# Shared by the scenarios that drive quillcut --automation under their own X server.
# The sourcing script sets QUILLCUT and QCDRIVE and ends with scenario_end NAME.
set -u

# The calling script runs again under its own X server and session bus (without one every start
# would launch a bus through the X server, and two starting at once can wait on each other), so
# that scenarios run beside one another. A sourced file sees the caller's arguments.
if [ -z "${SCENARIO_IN_XVFB:-}" ]; then
    export SCENARIO_IN_XVFB=1
    exec "$(dirname "${BASH_SOURCE[0]}")/../support/own-display.sh" \
        --server-args "-screen 0 1920x1080x24 -dpi 96" "$0" "$@"
fi

WORK=$(mktemp -d /tmp/scenario.XXXXXX)
PID=
cleanup() {
    [ -n "$PID" ] && kill -KILL "$PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/run GDK_BACKEND=x11 QUILLCUT_UNATTENDED=1
# No accessibility bus: it would outlive the run.
export NO_AT_BRIDGE=1
# The picture tools and the OCR on one thread each: their thread pools, as many threads as the
# machine has CPUs, spin and crawl when many scenarios run beside one another on a loaded machine.
export MAGICK_THREAD_LIMIT=1
tesseract() { OMP_THREAD_LIMIT=1 command tesseract "$@"; }
mkdir -p "$HOME" "$WORK/data"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SOCK=$XDG_RUNTIME_DIR/Tolvane-Quillcut/automation.sock
LOGS=$XDG_DATA_HOME/Tolvane/Quillcut/Logs
HIVE=$XDG_CONFIG_HOME/Tolvane/Quillcut/registry-user.json
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check WHAT COMMAND...
    local what=$1
    shift
    "$@" || fail "$what"
}
# check_eq WHAT EXPECTED ACTUAL
check_eq() {
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
drive() { "$QCDRIVE" --socket "$SOCK" "$@"; }
# seed_setting NAME TEXT: a text setting of the program in the user's settings (made when absent).
seed_setting() {
    mkdir -p "$(dirname "$HIVE")"
    [ -f "$HIVE" ] || echo '{"format":"quillcut-registry-1","keys":{}}' >"$HIVE"
    jq --arg name "$1" --arg text "$2" \
        '.keys["Software\\Tolvane\\Quillcut"][$name] = {"type":"REG_SZ","data":$text}' \
        "$HIVE" >"$HIVE.new" && mv "$HIVE.new" "$HIVE"
}
json() { jq -r "$1"; }
start() {
    "$QUILLCUT" --automation "$@" >>"$WORK/out.log" 2>&1 &
    PID=$!
    "$QCDRIVE" --socket "$SOCK" --wait 30 ready >/dev/null || fail "no ready reply"
    # Every added object asks where it goes in time: OK with the rule the wizard opens with,
    # until the scenario's own answers (or "answer clear").
    "$QCDRIVE" --socket "$SOCK" answer modal CObjectPositionWizard 1 --standing >/dev/null
    "$QCDRIVE" --socket "$SOCK" answer modal CMoveObjectPositionWizard 1 --standing >/dev/null
    "$QCDRIVE" --socket "$SOCK" answer modal CMoveMapPositionWizard 1 --standing >/dev/null
}
# Asks for the orderly close; exit status 0 within 10 s.
quit() {
    drive quit >/dev/null
    timeout 10 tail --pid="$PID" -f /dev/null
    if kill -0 "$PID" 2>/dev/null; then
        fail "still running 10 s after quit"
        kill -KILL "$PID"
    fi
    wait "$PID"
    local code=$?
    [ "$code" = 0 ] || fail "exit status $code after quit"
    PID=
}
# Asks for the close by SIGTERM; exit status 0 within 5 s.
stop() {
    kill -TERM "$PID"
    timeout 5 tail --pid="$PID" -f /dev/null
    if kill -0 "$PID" 2>/dev/null; then
        fail "still running 5 s after SIGTERM"
        kill -KILL "$PID"
    fi
    wait "$PID"
    local code=$?
    [ "$code" = 0 ] || fail "exit status $code after SIGTERM"
    PID=
}
# The screen, then a crop of it: crop FILE X Y W H
screen() { import -window root "$WORK/screen.png"; }
crop() { convert "$WORK/screen.png" -crop "${4}x${5}+${2}+${3}" +repage "$1"; }
# Grey standard deviation of an image (0 for a blank one).
deviation() { convert "$1" -colorspace gray -format "%[fx:standard_deviation]" info:; }
# Pixels of an image near a colour (not near black): near FILE '#rrggbb' FUZZ%
near() {
    convert "$1" -alpha off -fuzz "$3" -fill black +opaque "$2" -fill white -opaque "$2" \
        -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The screen position and size of the window titled TITLE: window_rect TITLE -> "X Y W H"
window_rect() {
    xwininfo -name "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { if (w > 0) print x, y, w, h }'
}
# What tesseract reads in an image after the convert options given (the default: twice the
# size). On a dark ground (a dark style) it reads the image inverted, thresholded two ways, as
# well: its page layout finds no text in inverted greys, and no one threshold suits thin glyphs
# and pale buttons alike. ocr_text IN [OPTION...]
ocr_text() {
    local in=$1 big mean
    shift
    [ $# -eq 0 ] && set -- -resize 200%
    big=$(mktemp --suffix=.png "$WORK/ocr.XXXXXX")
    convert "$in" "$@" "$big" || return 1
    OMP_THREAD_LIMIT=1 tesseract "$big" - 2>/dev/null
    mean=$(convert "$big" -colorspace gray -format '%[fx:mean]' info:)
    if awk -v m="$mean" 'BEGIN { exit !(m < 0.5) }'; then
        local way
        for way in "-lat 40x40-5%" "-threshold 55%"; do
            # shellcheck disable=SC2086
            convert "$big" -colorspace gray -negate $way "$big.bw.png"
            OMP_THREAD_LIMIT=1 tesseract "$big.bw.png" - 2>/dev/null
        done
        rm -f "$big.bw.png"
    fi
    rm -f "$big"
}
# Screenshots and OCR of the titled window until the text shows: seen TEXT TITLE PNG (the OCR
# text stays in $WORK/ocr.txt)
seen() {
    local i X Y W H
    for i in $(seq 1 30); do
        screen
        if read -r X Y W H < <(window_rect "$2"); then
            crop "$3" "$X" "$Y" "$W" "$H"
            ocr_text "$3" >"$WORK/ocr.txt"
            grep -q "$1" "$WORK/ocr.txt" && return 0
        fi
    done
    return 1
}
# The canvas window and the client rectangle of the full-frame clip (320 x 180) that is not the
# object EFFECT: sets WND, OBJECT and L T R B.
canvas_clip() {
    local canvas
    canvas=$(drive dump canvas)
    WND=$(echo "$canvas" | json .canvas.window)
    OBJECT=$(echo "$canvas" | json "[.canvas.objects[] | select(.rect == [0,0,320,180] and .id != ${1:-0}) | .id][0]")
    read -r L T R B < <(echo "$canvas" | jq -r --argjson id "${OBJECT:-0}" \
        '.canvas.objects[] | select(.id == $id) | .client | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"')
}
# Pixels near a colour inside the clip's client rectangle of a canvas rendering:
# clip_near '#rrggbb' FUZZ% PNG (canvas_clip first)
clip_near() {
    drive render "$WND" "$WORK/canvas.png" >/dev/null
    convert "$WORK/canvas.png" -crop "$((R - L))x$((B - T))+$L+$T" +repage "$3"
    near "$3" "$1" "$2"
}
# The canvas at 100 %, settled: CANVAS its dump, WND its window, OX OY the paper's origin in it.
canvas_at_full_size() {
    drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
    drive settle >/dev/null
    CANVAS=$(drive dump canvas)
    check_eq "zoom 1" 1 "$(echo "$CANVAS" | json .canvas.zoom)"
    WND=$(echo "$CANVAS" | json .canvas.window)
    read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
}
# The objects fixture over two clips of their own (a.mkv 320 x 240, b.mkv 160 x 120, 4 s at 25 fps)
# in $WORK/data.
objects_fixture() {
    local clip
    for clip in "testsrc2=size=320x240 a.mkv" "testsrc=size=160x120 b.mkv"; do
        set -- $clip
        ffmpeg -v error -y -f lavfi -i "$1:rate=25:duration=4" -c:v ffv1 -pix_fmt bgra \
            "$WORK/data/$2" || fail "$2"
    done
    "$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
}
scenario_end() {
    [ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK"/*.png "$SCENARIO_KEEP/"
    # The toolkit complains when a widget gets less room than it can lay itself out in.
    local toolkit
    toolkit=$(grep -a -c -E "Gtk-(CRITICAL|WARNING)" "$WORK/out.log" 2>/dev/null)
    if [ "${toolkit:-0}" != 0 ]; then
        fail "$toolkit toolkit warnings in the program's output, first: $(grep -a -m1 -E \
            "Gtk-(CRITICAL|WARNING)" "$WORK/out.log")"
    fi
    if [ "$failures" != 0 ]; then
        echo "--- program output"
        tail -20 "$WORK/out.log"
        exit 1
    fi
    echo "$1: all checks passed"
}
# Pictures of the ribbon at the screen rectangle $1 ("X Y W H", a tool's ribbon) while a run goes
# on, one after each new progress report (taken first, read after the run): the percent drawn
# ("(N%)", read by tesseract) beside the run's percent just before the picture and just after it
# (as the window states it, from the report it last had), as "DRAWN BEFORE AFTER" lines, for the first three pictures it reads a percent in (the
# pictures: $WORK/$2N.png). The ribbon draws itself into the picture (render) between the two
# readings, so the picture is of that moment however late a loaded X server would show it; a
# screenshot of the rectangle stands in when no ribbon window has that rectangle. A command after
# the two (drawn_progress RECT NAME [COMMAND...]) runs once the pictures are taken, before they are
# read: a pause there spares the reading the run's load.
drawn_progress() {
    local shots=0 last=0 i running reports pct after drawn X Y W H ribbon
    local -a taken=()
    read -r X Y W H <<<"$1"
    ribbon=$(drive dump ui | jq -r --argjson r "[$X, $Y, $((X + W)), $((Y + H))]" \
        '[.. | objects | select(.class? == "QcRibbonBar" and .rect == $r) | .id][0] // empty')
    for i in $(seq 1 1000); do
        # The run's percent as the window shows it: in the elapsed text, "00:00:04 (12%)" (the
        # converter's entry alone, while it converts: a whole dump takes long on a loaded machine).
        read -r running reports pct <<<"$(drive converter wait running 100 2>/dev/null | jq -r '.converter | "\(.run.running) \(.run.reports) \(.texts["21023"] | capture("\\((?<p>[0-9]+)%\\)").p // -1)"')"
        [ "$running" = true ] || break
        [ "$reports" -gt "$last" ] || continue
        last=$reports
        if [ -n "$ribbon" ]; then
            drive render "$ribbon" "$WORK/$2$shots.png" >/dev/null || continue
        else
            # The report's repaint is handled before the picture is taken.
            drive settle >/dev/null
            import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$WORK/$2$shots.png" || continue
        fi
        after=$(drive converter wait running 100 2>/dev/null |
            jq -r '.converter.texts["21023"] | capture("\\((?<p>[0-9]+)%\\)").p // -1')
        [ -n "$after" ] || break
        taken+=("$pct $after")
        shots=$((shots + 1))
        [ "$shots" -ge 4 ] && break
    done
    [ $# -gt 2 ] && "${@:3}" >/dev/null
    shots=0
    for i in "${!taken[@]}"; do
        drawn=$(ocr_text "$WORK/$2$i.png" | grep -oE '\([0-9]+ ?%\)' | head -1 | tr -dc 0-9)
        # (A picture tesseract reads no percent in is not counted.)
        [ -n "$drawn" ] || continue
        echo "$drawn ${taken[$i]}"
        [ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/$2$i.png" "$SCENARIO_KEEP/"
        shots=$((shots + 1))
        [ "$shots" -ge 3 ] && break
    done
}
# Three readings, each what the run reported at the moment of its picture (the percent drawn as
# the run shows it, rounded as it does, between the run's figures just before and just after the
# picture), that never go down: progress_ok "LINES"
progress_ok() {
    awk 'BEGIN { n = 0; prev = -1; ok = 1 }
         { n++; lo = int($2 + 0.05); hi = int($3 + 0.05) + 1e-9
           if ($1 < lo || $1 > hi || $1 < prev) ok = 0; prev = $1 }
         END { exit !(ok && n == 3) }' <<<"$1"
}
