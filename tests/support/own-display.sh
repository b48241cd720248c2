#!/usr/bin/env bash
# Runs a command on an X server and a session bus of its own, so that window tests and scenarios run
# beside one another: no other test's window overlaps theirs, takes their focus, their clipboard or
# their bus names. Listing a test program's tests needs neither.
#
#   own-display.sh [--server-args "ARGS"] COMMAND [ARGUMENTS...]
#
# The X server picks a free display number itself (-displayfd), so that many of them starting at once
# never try the same one; only the clients given its cookie may connect. The exit status is the
# command's (1 when the server does not start).
set -u
server_args="-screen 0 1920x1080x24"
if [ "${1:-}" = --server-args ]; then
    server_args=$2
    shift 2
fi
for arg; do
    case $arg in
    --gtest_list_tests) exec "$@" ;;
    esac
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX") || exit 1
xvfb=
finish() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
cookie=$(mcookie) || exit 1
: >"$dir/server" && : >"$dir/Xauthority" || exit 1
# The server takes every cookie of its file, whatever display the entry names.
xauth -q -f "$dir/server" add :0 . "$cookie" || exit 1
mkfifo "$dir/display" || exit 1
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 -auth "$dir/server" -nolisten tcp $server_args 3>"$dir/display" \
    >"$dir/server.log" 2>&1 &
xvfb=$!
# The server writes its display number when it takes connections (end of file: it ended first).
read -r number <"$dir/display"
if [ -z "${number:-}" ]; then
    echo "own-display: the X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
export DISPLAY=:$number XAUTHORITY=$dir/Xauthority
xauth -q add "$DISPLAY" . "$cookie" || exit 1
dbus-run-session -- "$@"
