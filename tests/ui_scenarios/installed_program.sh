#!/bin/bash
# The installed program: `cmake --install` into a prefix of its own lays out the program folder,
# the desktop entry and the project type; then, with the source and build trees out of reach (a
# mount namespace lays empty folders over them), the installed program starts from DIR/bin, opens
# a project, saves it from its window, and the saved project exports to a video.
#
# usage: installed_program.sh QUILLCUT QCDRIVE QCEXPORT CMAKE SOURCE BUILD
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 CMAKE=$4 SOURCE=$5 BUILD=$6

if [ -z "${INSTALLED_PROGRAM_PREFIX:-}" ]; then
    . "$(dirname "$0")/lib.sh"
    PREFIX=$WORK/prefix
    APP=$PREFIX/lib/quillcut
    "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
        fail "cmake --install: $(tail -3 "$WORK/install.log")"
    check "bin/quillcut is the program of the program folder" \
        test "$(readlink -f "$PREFIX/bin/quillcut")" = "$APP/quillcut"
    check "the program is executable" test -x "$APP/quillcut"
    check "the proxy helper sits beside it" test -x "$APP/Fennix"
    check "the English language file" cmp -s "$SOURCE/resources/LANG/en.ini" \
        "$APP/Localizations/en/en.ini"
    # Every folder of resources/ that is not embedded is shipped whole (the build may add to it:
    # Templates holds the templates it makes too).
    for folder in "$SOURCE"/resources/*/; do
        name=$(basename "$folder")
        [[ $name =~ ^[A-Z0-9_]+$ ]] && continue
        check "the $name folder is shipped whole" \
            bash -c '[ -d "$2" ] && ! diff -r "$1" "$2" | grep -v "^Only in $2"' _ "$folder" "$APP/$name"
        [ -e "$APP/$name" ] && SHIPPED=$name
    done
    for made in templates.xml Thumbnails/starter-wipe-in.jpg quickstyles.vproj curves.vproj \
        AudioVis/presets.xml; do
        check "the templates made by the build are installed ($made)" test -f "$APP/Templates/$made"
    done
    check "a shipped folder was found" test -n "${SHIPPED:-}"
    # The factory output profiles the build writes beside the program are shipped with it.
    for folder in Profiles TessalonProfiles OrmbrelProfiles PirrotProfiles; do
        check "the $folder folder is shipped" diff -r "$(dirname "$QUILLCUT")/$folder" "$APP/$folder"
    done
    check "the MP4 list of the PC holds 8 profiles or more" test \
        "$(xmllint --xpath "count(/ProfileList/bag[@n='Profile'])" "$APP/Profiles/PC_MP4Profile.prop")" -ge 8
    for name in "$APP"/*; do
        [[ $(basename "$name") =~ ^[A-Z0-9_]+$|^CMakeFiles$ ]] && fail "build folder $name installed"
    done
    ENTRY=$PREFIX/share/applications/quillcut.desktop
    if command -v desktop-file-validate >/dev/null; then
        check "the desktop entry is valid: $(desktop-file-validate "$ENTRY" 2>&1)" \
            desktop-file-validate "$ENTRY"
    else
        echo "desktop-file-validate is not installed: the desktop entry is not validated"
    fi
    check "the entry opens projects" grep -qx "MimeType=application/x-quillcut-project;" "$ENTRY"
    # The entry's icon resolves in the icon theme: scalable, and each size a PNG of that size.
    ICON=$(sed -n 's/^Icon=//p' "$ENTRY")
    check "the entry names an icon" test -n "$ICON"
    THEME=$PREFIX/share/icons/hicolor
    check "the scalable icon is the program's picture" \
        cmp -s "$SOURCE/resources/SVG/APPLICATION_ICON" "$THEME/scalable/apps/$ICON.svg"
    for size in 16 22 24 32 48 64 128 256; do
        check "the ${size}x$size icon is a PNG of that size" test "$(python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", b[16:24]) if b[:8] == b"\x89PNG\r\n\x1a\n" else "")
' "$THEME/${size}x$size/apps/$ICON.png" 2>/dev/null)" = "${size}x$size"
    done
    # The shared MIME database built from the installed package knows the project files.
    XDG_DATA_DIRS=$PREFIX/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share} \
        update-mime-database "$PREFIX/share/mime" >"$WORK/mime.log" 2>&1 ||
        fail "update-mime-database: $(cat "$WORK/mime.log")"
    check "no complaint about the MIME package: $(cat "$WORK/mime.log")" test ! -s "$WORK/mime.log"
    check "*.vproj is a project file" \
        grep -q "^[0-9]*:application/x-quillcut-project:\*\.vproj$" "$PREFIX/share/mime/globs2"

    # The run itself sees only the prefix and copies of the tools that drive and check it.
    STAGE=$WORK/stage
    mkdir -p "$STAGE"
    cp "$QCDRIVE" "$QCEXPORT" "$0" "$(dirname "$0")/lib.sh" "$STAGE/"
    run=(env INSTALLED_PROGRAM_PREFIX="$PREFIX" bash "$STAGE/$(basename "$0")"
         "$PREFIX/bin/quillcut" "$STAGE/qcdrive" "$STAGE/qcexport" "$CMAKE" "$SOURCE" "$BUILD")
    # Empty folders over the trees (the build tree first: it may lie inside the source tree).
    hide='while [ "$1" != -- ]; do mount -t tmpfs -o size=64k,mode=755 none "$1" || exit 90; shift
          done; shift; cd / && exec "$@"'
    if [ "$(id -u)" = 0 ]; then unshare=(unshare -m); else unshare=(unshare -r -m); fi
    if "${unshare[@]}" mount -t tmpfs -o size=64k none "$STAGE" 2>/dev/null; then
        "${unshare[@]}" bash -c "$hide" _ "$BUILD" "$SOURCE" -- "${run[@]}" ||
            fail "the run of the installed program (exit $?)"
    else
        echo "no mount namespace here: the installed program runs with the trees in place"
        "${run[@]}" || fail "the run of the installed program (exit $?)"
    fi
    scenario_end installed_program
    exit
fi

# The run of the installed program (under the caller's X server).
. "$(dirname "$0")/lib.sh"
if [ -e "$SOURCE/CMakeLists.txt" ]; then
    echo "the source tree is in reach"
else
    check "the build tree is out of reach" test ! -e "$BUILD/CMakeCache.txt"
fi
"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
check "the program runs from the program folder" \
    test "$(readlink "/proc/$PID/exe")" = "$INSTALLED_PROGRAM_PREFIX/lib/quillcut/quillcut"
drive settle >/dev/null
check "the project is open" grep -q '"Zarnik Video Editor - background.vproj"' <(xwininfo -root -tree)
check_eq "one project" 1 "$(drive dump model | json '.projects | length')"
# The starter templates of the program folder in the templates pane.
drive pane 116 show >/dev/null
drive settle >/dev/null
check "the starter templates are listed" above \
    "$(drive dump templates | json '[.templates.rows[] | select(.depth == 1)] | length')" 37
UI=$(drive dump ui)
check "the ribbon has its texts" test "$(json '[.. | .text? // empty | strings] | length' <<<"$UI")" -gt 10
screen
# The main window's shortcuts come from the program folder's scheme (Shortcuts/Default.dxml) only:
# Ctrl+Shift+S is "Save as".
drive answer file "$WORK/data/saved.vproj" >/dev/null
drive key 0x53 ctrl shift >/dev/null
drive settle >/dev/null
check "saved by the shortcut of the program folder's scheme" test -f "$WORK/data/saved.vproj"
# The converter finds the factory profiles beside the installed program: H.264 first.
drive command 24545 >"$WORK/open.json" &
OPENER=$!
for i in $(seq 1 100); do
    [ "$(drive dump ui | json .converter.form)" = converter ] && break
done
check "the converter lists the factory MP4 profiles" \
    test "$(drive dump ui | json '.converter.profiles.items | length')" -ge 8
check "the first is H.264 at the original size" grep -q "^H.264 - original size" \
    <<<"$(drive dump ui | json '.converter.profiles.items[0]')"
drive command 34829 to "$(drive dump ui | json .converter.window)" >/dev/null
for i in $(seq 1 100); do
    [ "$(drive dump ui | json .converter.visible)" = false ] && break
done
check_eq "the converter closed" false "$(drive dump ui | json .converter.visible)"
wait "$OPENER"
quit

mkdir -p "$WORK/out"
"$QCEXPORT" --project "$WORK/data/saved.vproj" --out-folder "$WORK/out" >"$WORK/export.log" 2>&1 ||
    fail "export: $(tail -3 "$WORK/export.log")"
OUT=$(find "$WORK/out" -type f -name '*.mp4' | head -1)
check "the export wrote a video" test -n "$OUT"
if [ -n "$OUT" ]; then
    PROBE=$(ffprobe -v error -show_entries stream=codec_type,codec_name -show_entries format=duration \
        -of json "$OUT")
    check "the video has a picture stream" \
        test "$(json '[.streams[] | select(.codec_type == "video")] | length' <<<"$PROBE")" = 1
    check "the video lasts" above "$(json '.format.duration' <<<"$PROBE")" 0.5
fi
scenario_end installed_program_run
