#!/bin/bash
# The main window under Xvfb: the automation channel, the start page and the status bar on
# screen, a project handed over by a second instance, a project named on the command
# line, the tray icon, and the orderly close on SIGTERM.
#
# usage: mainwnd.sh QUILLCUT QCDRIVE QCEXPORT
set -u
# Its own X server, and a session bus of its own: without one every start would launch a bus
# through the X server, and two starting at once can wait on each other.
if [ -z "${MAINWND_IN_XVFB:-}" ]; then
    export MAINWND_IN_XVFB=1
    exec "$(dirname "$0")/../support/own-display.sh" --server-args "-screen 0 1920x1080x24 -dpi 96" \
        "$0" "$@"
fi
[ -n "${MAINWND_TRACE:-}" ] && PS4='+ $(date +%s.%N | cut -c7-14) ' && set -x
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
WORK=$(mktemp -d /tmp/mainwnd.XXXXXX)
PID=
TRAYER=
cleanup() {
    [ -n "$PID" ] && kill -KILL "$PID" 2>/dev/null
    [ -n "$TRAYER" ] && kill "$TRAYER" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/run GDK_BACKEND=x11 QUILLCUT_UNATTENDED=1
# No accessibility bus: it would outlive the run.
export NO_AT_BRIDGE=1
# The picture tools on one thread (their thread pools crawl beside other scenarios).
export MAGICK_THREAD_LIMIT=1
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
drive() { "$QCDRIVE" --socket "$SOCK" "$@"; }
start() {
    "$QUILLCUT" --automation "$@" >>"$WORK/out.log" 2>&1 &
    PID=$!
    "$QCDRIVE" --socket "$SOCK" --wait 30 ready >/dev/null || fail "no ready reply"
}
# Ends the run with SIGTERM: exit status 0 within 5 s.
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
json() { jq -r "$1"; }

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"

# ---- first run: the start page ----
start
check "ready reply" test "$(drive ready)" = '{"ok":true,"ready":true}'
check "socat gets the same reply" \
    test "$(echo ready | socat - UNIX-CONNECT:"$SOCK")" = '{"ok":true,"ready":true}'
check "socket mode 600" test "$(stat -c %a "$SOCK")" = 600
check "window on the X server" grep -q '"Zarnik Video Editor"' <(xwininfo -root -tree)
UI=$(drive dump ui)
check "start page working" test "$(echo "$UI" | json .working)" = start
check "editor page hidden" test "$(echo "$UI" | json .pages.editor.visible)" = false
check "converter hidden" test "$(echo "$UI" | json .pages.converter.visible)" = false
check "unknown request refused" test "$(drive launch >/dev/null; echo $?)" = 1
drive settle >/dev/null
import -window root "$WORK/root.png"
# The status bar's text panes: the bottom 24 pixels of the window.
read -r X Y W H < <(echo "$UI" | json '"\(.rect[0] + .status.panes[1].rect[0]) \(.rect[3] - 24) \(.status.panes[6].rect[2] - .status.panes[1].rect[0]) 24"')
convert "$WORK/root.png" -crop "${W}x${H}+${X}+${Y}" +repage -resize 300% "$WORK/status.png"
[ -n "${MAINWND_KEEP:-}" ] && cp "$WORK/status.png" "$WORK/root.png" "$MAINWND_KEEP/"
# The zoom slider pane (the last pane) draws its trough and knob (a blank pane deviates by 0; a
# dark style's knob and trough stand out less in grey than in colour).
read -r X Y W H < <(echo "$UI" | json '"\(.rect[0] + .status.panes[-1].rect[0] + 4) \(.rect[3] - 24) \(.status.panes[-1].rect[2] - .status.panes[-1].rect[0] - 8) 20"')
check "zoom slider drawn" awk '{ exit !($1 > 0.03) }' \
    <(convert "$WORK/root.png" -crop "${W}x${H}+${X}+${Y}" +repage -format "%[fx:standard_deviation]" info:)
# One line of text; one thread (tesseract's threads crawl on a loaded machine).
check "status bar reads Position:" \
    grep -q "Position:" <(OMP_THREAD_LIMIT=1 tesseract "$WORK/status.png" - --psm 7 2>/dev/null)

# A second instance hands over a project: the running one opens it, the second exits.
timeout 30 "$QUILLCUT" "$WORK/data/background.vproj" >"$WORK/second.log" 2>&1
check "second instance exits 0" test $? = 0
check "hand-over logged" grep -aq "Hand-over project:" <(cat "$LOGS"/*)
stop

# ---- a run opening a project from the command line ----
start "$WORK/data/background.vproj"
drive settle >/dev/null
UI=$(drive dump ui)
check "editor page working" test "$(echo "$UI" | json .working)" = editor
check "title names the project" \
    grep -q '"Zarnik Video Editor - background.vproj"' <(xwininfo -root -tree)
MODEL=$(drive dump model)
check "scenes A, B (disabled), C:1" test "$(echo "$MODEL" |
    json '[.scenes[] | .name + (if .enabled then "" else "(off)" end)] | join(" ")')" = "A B(off) C:1"
stop

# ---- the tray icon ----
jq '.keys["Software\\Tolvane\\Quillcut"].MinimizeToTray.data = 1' "$HIVE" >"$HIVE.new" &&
    mv "$HIVE.new" "$HIVE"
trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
TRAYER=$!
start
drive settle >/dev/null
check "tray icon embedded" test "$(drive dump ui | json .tray.embedded)" = true
WIN=$(xwininfo -root -tree | awk '/"Zarnik Video Editor"/ {print $1; exit}')
# The window's map state as the X server tells it, asked until it reads PATTERN (at most 50
# times: the toolkit hands the request to the server after the command's reply).
map_state_reads() { # map_state_reads PATTERN
    local attempt
    for attempt in $(seq 1 50); do
        grep -q "$1" <(xwininfo -id "$WIN") && return 0
        drive settle >/dev/null
    done
    return 1
}
drive command 34830 >/dev/null
check "unmapped to the tray" map_state_reads "IsUnMapped\|IsUnviewable"
drive command 34830 >/dev/null
check "mapped again" map_state_reads "IsViewable"
stop

check "close lines logged" grep -aq "Main window closed" <(cat "$LOGS"/*)
# The preview's player is not registered yet: its one failure line is expected.
check "no other interface failures" \
    test -z "$(grep -a "Create interface fail" "$LOGS"/* | grep -v "0x80040154")"
check "placement saved" test -n "$(jq -r '.keys["Software\\Tolvane\\Quillcut\\CQuillcutMainDlg_0"].WindowPlacement.data' "$HIVE")"
check "current.settings well-formed" xmllint --noout "$XDG_DATA_HOME/Tolvane/Quillcut/current.settings"

if [ "$failures" != 0 ]; then
    echo "--- program output"
    grep -v "Gtk-WARNING" "$WORK/out.log" | tail -20
    echo "--- second instance"
    cat "$WORK/second.log"
    echo "--- messages and hand-over lines of the logs"
    grep -ah "Message\|and-over\|busy" "$LOGS"/* | tail -20
    exit 1
fi
echo "mainwnd: all checks passed"
