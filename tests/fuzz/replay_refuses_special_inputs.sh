#!/bin/sh
# A replay given a FIFO or /dev/zero used to block or read without end: each is refused at once,
# named on stderr, and the run fails; a seed folder beside them still replays.
set -u
replay=$1
seeds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo"
dd if=/dev/zero of="$work/big" bs=1 count=0 seek=17M 2>/dev/null
for input in "$work/fifo" /dev/zero "$work/big" "$work"; do
    out=$(timeout 20 "$replay" "$input" 2>&1)
    rc=$?
    case $rc in
    0) echo "FAIL: $input was replayed"; exit 1 ;;
    124) echo "FAIL: $input kept the replay waiting"; exit 1 ;;
    esac
    case $out in
    *"not a regular file, not replayed"* | *"not replayed"*) ;;
    *) echo "FAIL: no reason given for $input: $out"; exit 1 ;;
    esac
done
timeout 60 "$replay" "$seeds" || { echo "FAIL: the seeds no longer replay"; exit 1; }
echo ok
