#!/bin/sh
# The tools that keep settings, with a home that is read-only and with one that is missing where
# it cannot be made: each says once that the setting cannot be kept, naming the path and the
# cause, exits 1, and writes nothing into the program's own folder. As root the home is a
# read-only file system of its own (in a mount namespace of this test); otherwise a folder
# without write permission.
#   unwritable_home.sh TOOLS_DIR PROGRAM_DIR WORK_DIR
set -u
TOOLS=$1 PROGRAM=$2 WORK=$3
if [ "$(id -u)" = 0 ] && [ -z "${QC_HOME_NAMESPACE:-}" ]; then
    if unshare -m true 2>/dev/null; then
        QC_HOME_NAMESPACE=1 exec unshare -m sh "$0" "$@"
    fi
fi
rm -rf "$WORK"
mkdir -p "$WORK/ro"
if [ -n "${QC_HOME_NAMESPACE:-}" ]; then
    mount -t tmpfs -o ro,size=64k tmpfs "$WORK/ro" || exit 77
else
    chmod 555 "$WORK/ro"
fi
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
profiles_before=$(ls -A "$PROGRAM/Profiles/Changed" 2>/dev/null | wc -l)

for home in "$WORK/ro" "$WORK/ro/missing/home"; do
    check() {
        what=$1
        shift
        env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$WORK" XDG_CONFIG_DIRS="$WORK/machine" "$@" >"$WORK/out" 2>"$WORK/err"
        status=$?
        [ "$status" = 1 ] || fail "$what (HOME=$home): exit $status"
        [ "$(grep -c "cannot be kept" "$WORK/err")" = 1 ] ||
            fail "$what (HOME=$home): not said once: $(cat "$WORK/err")"
        grep -q -F "$home/" "$WORK/err" || fail "$what (HOME=$home): no path: $(cat "$WORK/err")"
        grep -q -i -e "read-only" -e "permission denied" "$WORK/err" ||
            fail "$what (HOME=$home): no cause: $(cat "$WORK/err")"
        echo "$what (HOME=$home): $(cat "$WORK/err")"
    }
    check "qcsettings start --save" "$TOOLS/qcsettings/qcsettings" start --save
    check "qcsettings add-font" "$TOOLS/qcsettings/qcsettings" add-font Arial Tahoma
    # The fonts were still added (the tool's main job), only not kept.
    grep -q -x Tahoma "$WORK/out" || fail "add-font (HOME=$home): the fonts were not listed"
    check "qcprofiles save" "$TOOLS/qcprofiles/qcprofiles" save --group 0 --type 27
done
[ "$(ls -A "$PROGRAM/Profiles/Changed" 2>/dev/null | wc -l)" = "$profiles_before" ] ||
    fail "a profile file was written into the program's folder"
[ "$failures" = 0 ] || exit 1
echo "unwritable_home: every setting that could not be kept was said"
