#!/bin/sh
# The first pass's statistics file (qcmedia write --stats) is saved as every file the user names:
# through a link the file it names is replaced (the link kept), another user's file keeps its
# owner and mode (as root), and nothing of the encoder's working names is left beside it; a
# statistics path that is refused says so.
#   statistics_file.sh QCMEDIA WORK_DIR
set -u
QCMEDIA=$1 WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/real"
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
head -c $((64 * 48 * 4 * 10)) /dev/urandom >"$WORK/frames.bgra"
echo "earlier statistics" >"$WORK/real/stats.log"
chmod 640 "$WORK/real/stats.log"
root=false
if [ "$(id -u)" = 0 ]; then
    root=true
    chown 65534:65534 "$WORK/real/stats.log"
fi
ln -s real/stats.log "$WORK/stats.log"
first_pass() {
    "$QCMEDIA" write --video h264:64x48:25 --frames "$WORK/frames.bgra" --target-size 100 \
        --pass 0 --stats "$1" "$WORK/pass0.mp4" >/dev/null 2>"$WORK/err"
}
first_pass "$WORK/stats.log" || fail "the first pass: $(cat "$WORK/err")"
[ -L "$WORK/stats.log" ] || fail "the link became a file"
grep -q "^#options:" "$WORK/real/stats.log" || fail "the linked file does not hold the statistics"
[ "$(stat -c %a "$WORK/real/stats.log")" = 640 ] || fail "mode $(stat -c %a "$WORK/real/stats.log")"
if $root; then
    [ "$(stat -c %u:%g "$WORK/real/stats.log")" = 65534:65534 ] ||
        fail "owner $(stat -c %u:%g "$WORK/real/stats.log")"
fi
left=$(ls -A "$WORK/real" | grep -v -x stats.log)
[ -z "$left" ] || fail "left beside the statistics: $left"
left=$(ls -A "$WORK" | grep -v -x -e real -e frames.bgra -e stats.log -e stats.log.mbtree \
    -e pass0.mp4 -e err)
[ -z "$left" ] || fail "left in the folder: $left"
# A folder where the statistics would go: refused, in the statistics file's own words.
mkdir -p "$WORK/folder.log"
first_pass "$WORK/folder.log" && fail "a folder as the statistics file was taken"
grep -q "the statistics file: .*folder.log" "$WORK/err" || fail "the refusal: $(cat "$WORK/err")"
[ "$failures" = 0 ] || exit 1
echo "statistics_file: saved as the user's file"
