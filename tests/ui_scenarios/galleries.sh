#!/bin/bash
# The ribbon's galleries under Xvfb: a style gallery's items and selection through the
# automation channel, the colour pickers' opacity entries, the Editor tab on screen and a clean
# log.
#
# usage: galleries.sh QUILLCUT QCDRIVE
set -u
if [ -z "${GALLERIES_IN_XVFB:-}" ]; then
    export GALLERIES_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" dbus-run-session -- "$0" "$@"
fi
[ -n "${GALLERIES_TRACE:-}" ] && PS4='+ $(date +%s.%N | cut -c7-14) ' && set -x
QUILLCUT=$1 QCDRIVE=$2
WORK=$(mktemp -d /tmp/galleries.XXXXXX)
PID=
cleanup() {
    [ -n "$PID" ] && kill -KILL "$PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/run GDK_BACKEND=x11 QUILLCUT_UNATTENDED=1
export NO_AT_BRIDGE=1
mkdir -p "$HOME"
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
# The top of a window of the main window by class (the ribbon, the shown page).
top_of() { json "[.windows[] | select(.text == \"Zarnik Video Editor\") | .children[] | $1][0].rect[1]"; }

start
drive settle >/dev/null
check "tab 22050 accepted" drive tab 22050 >/dev/null
drive settle >/dev/null
G=$(drive control 22200 get)
check "rectangle styles listed" test "$(echo "$G" | json '[.control.items[] | select(.label | not) | .caption] | length')" = 6
check "two labels" test "$(echo "$G" | json '[.control.items[] | select(.label) | .caption] | join("|")')" \
    = "Rectangle shape styles|Round rectangle shape styles"
check "nothing selected yet" test "$(echo "$G" | json '.control.selected')" = -1
check "control 22200 select 3" drive control 22200 select 3 >/dev/null
check "item 3 selected" test "$(drive dump ui | json '[.. | objects | select(.id == 22200 and .set == 22200)][0].selected')" = 3
check "a label cannot be selected" test "$(drive control 22200 select 0 >/dev/null; echo $?)" = 1
UI=$(drive dump ui)
# Text pickers head their opacity slider with a bold label; the style groups' pen picker has none.
check "text picker has opacity 0-255" \
    test "$(drive control 34963 get | json '.control | "\(.kind) \(.min) \(.max)"')" = "slider 0 255"
check "device gallery in export order" \
    test "$(drive control 25040 get | json '[.control.items[] | select(.label | not) | .id] | join(" ")')" \
    = "25150 25165 25153 25166 25151 25157 25160 25155"
# The Editor tab on screen: the ribbon is drawn (not one flat colour).
import -window root "$WORK/root.png"
read -r X Y W H < <(echo "$UI" | json '.ribbon.tabRowRect | "\(.[0]) \(.[1]) \(.[2] - .[0]) \(.[3] - .[1])"')
RH=$(echo "$UI" | json '.ribbon.height')
convert "$WORK/root.png" -crop "${W}x${RH}+${X}+${Y}" +repage "$WORK/ribbon.png"
[ -n "${GALLERIES_KEEP:-}" ] && cp "$WORK/ribbon.png" "$WORK/root.png" "$GALLERIES_KEEP/"
check "ribbon is drawn" test "$(convert "$WORK/ribbon.png" -format '%[fx:standard_deviation > 0.02]' info:)" = 1
stop
check "no assertion in the log" test -z "$(grep -ai "assert" "$LOGS"/* "$WORK/out.log")"

if [ "$failures" != 0 ]; then
    echo "--- program output"
    grep -v "Gtk-WARNING" "$WORK/out.log" | tail -20
    exit 1
fi
echo "galleries: all checks passed"
