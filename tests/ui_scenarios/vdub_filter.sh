#!/bin/bash
# A VirtualDub filter in the running program under Xvfb: "Import VirtualDub filters" (22287) with
# the test filter module chosen in the file dialog copies the module into the user's VirtualDub
# plug-in folder; the effect's "Filter" row lists its filters, and choosing "QC Invert" turns the
# red clip cyan on the canvas. The presets are kept in the folder's "plugins.vds": after a new
# start the row lists the filters again and the saved project's filter still inverts.
#
# usage: vdub_filter.sh QUILLCUT QCDRIVE QCFX FFMPEG FILTER_MODULE
QUILLCUT=$1 QCDRIVE=$2 QCFX=$3 FFMPEG=$4 MODULE=$5
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/data"
"$FFMPEG" -v error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=4" -pix_fmt bgr0 -c:v ffv1 \
    "$WORK/data/red.mkv" || fail "clip"
cp "$MODULE" "$WORK/data/QcTest.vdf" || fail "module"
MADE=$("$QCFX" make --clip "$WORK/data/red.mkv" --size 320x180 --frames 100 \
    --effect CVirtualDubEffect --out "$WORK/data/vdub.vproj") || fail "project"
EFFECT=$(echo "$MADE" | awk '$1 == "effect" { print $2 }')
start "$WORK/data/vdub.vproj"
drive settle >/dev/null
canvas_clip "$EFFECT"
check "the clip is on the canvas" test -n "$OBJECT"
AREA=$(((R - L) * (B - T)))
RED=$(clip_near '#ff0000' 20% "$WORK/before.png")
check "without a filter the clip stays red ($RED of $AREA px)" \
    awk -v r="$RED" -v a="$AREA" 'BEGIN { exit !(r > 0.95 * a) }'

drive answer file "$WORK/data/QcTest.vdf" >/dev/null
drive command 22287 >/dev/null
drive settle >/dev/null
PLUGINS=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Plugins/VirtualDub
COPY=$PLUGINS/QcTest.vdf
check "the module is copied into the VirtualDub folder" cmp -s "$MODULE" "$COPY"

drive select "$EFFECT" >/dev/null || fail "select"
drive settle >/dev/null
GRID=$(drive dump grid)
check "the effect's settings are shown" \
    grep -q "VirtualDub filter settings" <(echo "$GRID" | json '[.grid.rows[] | .. | objects | .caption?] | join("|")')
check "filter chosen" \
    test "$(drive grid set '"VirtualDub filter settings/Filter"' '1. QC Invert' | json .ok)" = true
drive settle >/dev/null
CYAN=$(clip_near '#00ffff' 20% "$WORK/after.png")
check "the inverted clip is cyan ($CYAN of $AREA px)" \
    awk -v r="$CYAN" -v a="$AREA" 'BEGIN { exit !(r > 0.95 * a) }'
screen
drive command 22016 >/dev/null
drive settle >/dev/null
quit
check "the presets are kept in plugins.vds" test -s "$PLUGINS/plugins.vds"

start "$WORK/data/vdub.vproj"
drive settle >/dev/null
drive select "$EFFECT" >/dev/null || fail "select after the new start"
drive settle >/dev/null
check "the filters are listed after a new start" grep -q "QC Invert" \
    <(drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Filter")][0].choices | join("|")')
canvas_clip "$EFFECT"
CYAN=$(clip_near '#00ffff' 20% "$WORK/again.png")
check "the saved filter still inverts the clip ($CYAN of $AREA px)" \
    awk -v r="$CYAN" -v a="$AREA" 'BEGIN { exit !(r > 0.95 * a) }'
quit
scenario_end vdub_filter
