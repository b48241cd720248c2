#!/bin/sh
# Every large writer run over an earlier output on a full disk (a small file system of its own, in
# a mount namespace of this test alone, filled up): the earlier output stays byte for byte, nothing
# is left beside it, the run fails, and its message names the output and says the disk has no
# space. Needs root (for the mount); skipped (77) otherwise.
#   full_disk_writers.sh TOOLS_DIR SOURCE_DIR WORK_DIR
set -u
TOOLS=$1 SRC=$2 WORK=$3
if [ -z "${QC_FULL_DISK_NAMESPACE:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
        echo "full_disk_writers: needs root and a mount namespace of its own; skipped"
        exit 77
    fi
    QC_FULL_DISK_NAMESPACE=1 exec unshare -m sh "$0" "$@"
fi
rm -rf "$WORK"
mkdir -p "$WORK/in" "$WORK/old" "$WORK/full"
mount -t tmpfs -o size=4m,mode=0755 tmpfs "$WORK/full" || {
    echo "full_disk_writers: no tmpfs; skipped"
    exit 77
}
IN=$WORK/in FULL=$WORK/full
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Inputs, each small.
PROFILE=$SRC/tools/qcexport/fixtures/ffv1-flac.xml
"$TOOLS/qcexport/qcexport" --make-fixture background "$IN" >/dev/null || fail "the fixture project"
python3 "$SRC/src/model/colorweb/oracle/colorweb_model.py" make 7 1 "$IN" >/dev/null ||
    fail "the colour web"
echo '{"layers": [{"objects": [{"duration": 25}]}]}' >"$IN/scene.json"
mkdir -p "$IN/tree" && echo disc >"$IN/tree/a.txt"
head -c 65536 /dev/urandom >"$IN/packed.bin"
head -c $((64 * 48 * 4 * 10)) /dev/urandom >"$IN/frames.bgra"
"$TOOLS/qcmedia/qcmedia" write --video ffv1:64x48:25 --frames "$IN/frames.bgra" "$IN/clip.mkv" \
    >/dev/null || fail "the source clip"

# One writer: its name, the output's file name, then its command with {} for the output. The
# output is made once on an ordinary disk (the earlier copy), then again onto the full one.
writer() {
    name=$1 file=$2
    shift 2
    run() {
        target=$1
        shift
        for a in "$@"; do
            [ "$a" = "{}" ] && a=$target
            set -- "$@" "$a"
            shift
        done
        "$@"
    }
    rm -rf "$WORK/old/$name" && mkdir -p "$WORK/old/$name"
    if ! run "$WORK/old/$name/$file" "$@" >/dev/null 2>"$WORK/err"; then
        fail "$name: the earlier output was not written: $(cat "$WORK/err")"
        return
    fi
    find "$FULL" -mindepth 1 -delete
    cp "$WORK/old/$name/$file" "$FULL/$file"
    dd if=/dev/zero of="$FULL/filler" bs=4k 2>/dev/null
    run "$FULL/$file" "$@" >/dev/null 2>"$WORK/err"
    status=$?
    [ "$status" != 0 ] || fail "$name: exit 0 on a full disk"
    cmp -s "$WORK/old/$name/$file" "$FULL/$file" || fail "$name: the earlier output changed"
    left=$(ls -A "$FULL" | grep -v -x -e filler -e "$file")
    [ -z "$left" ] || fail "$name: left beside it: $left"
    grep -q -F "$FULL/$file" "$WORK/err" || fail "$name: the message does not name the output: $(cat "$WORK/err")"
    grep -q -i "no space" "$WORK/err" || fail "$name: the message does not say the disk is full: $(cat "$WORK/err")"
    echo "$name: $(head -c 300 "$WORK/err")"
}

writer "qcexport --synthetic" out.mkv "$TOOLS/qcexport/qcexport" --synthetic \
    160x120@25:scenes=25 --profile "$PROFILE" {}
# The project's scenes go to "<title> - <scene>.mkv" in the output folder: the first is the
# earlier output watched.
export_project() {
    "$TOOLS/qcexport/qcexport" --project "$IN/background.vproj" --profile "$PROFILE" \
        --out-folder "$(dirname "$1")" --force
}
writer "qcexport --project" "bg - A.mkv" export_project {}
writer "qcconvert" out.mkv "$TOOLS/qcconvert/qcconvert" --profile "$PROFILE" "$IN/clip.mkv" {}
writer "qcmedia write" out.mkv "$TOOLS/qcmedia/qcmedia" write --video ffv1:64x48:25 \
    --frames "$IN/frames.bgra" {}
writer "qcscene resave" out.vproj "$TOOLS/qcscene/qcscene" resave "$IN/background.vproj" {}
writer "qctimeline make-project" out.vproj "$TOOLS/qctimeline/qctimeline" make-project \
    "$IN/scene.json" {}
writer "qcstore make-sample" out.cfb "$TOOLS/qcstore/qcstore" make-sample {} --packed \
    "$IN/packed.bin"
writer "qcutil lut-bake" out.cube "$TOOLS/qcutil/qcutil" lut-bake "$IN/web0.json" {}
writer "qcdisc write --image" out.iso "$TOOLS/qcdisc/qcdisc" write --image {} "$IN/tree"

# A report printed into a file on the full disk fails the run and says why.
find "$FULL" -mindepth 1 -delete
dd if=/dev/zero of="$FULL/filler" bs=4k 2>/dev/null
"$TOOLS/qcutil/qcutil" kinds --csv >"$FULL/report.csv" 2>"$WORK/err" && fail "a report onto the full disk: exit 0"
grep -q -i "not written: no space" "$WORK/err" || fail "a report onto the full disk: $(cat "$WORK/err")"

umount "$FULL"
[ "$failures" = 0 ] || exit 1
echo "full_disk_writers: every writer kept the earlier output"
