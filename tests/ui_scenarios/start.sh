#!/bin/bash
# The start page under Xvfb: after the project closes, the page lists it as "1. background" with
# the program version; a click on its entry opens it again.
#
# usage: start.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive command 22014 >/dev/null || fail "close the project"
drive settle >/dev/null

DUMP=$(drive dump markup 2314)
check "the page lists the project" grep -q '"1. background"' <<<"$DUMP"
PAGE=$(json '.window' <<<"$DUMP")
read -r X Y < <(json '[.elements[] | select(.tag == "MouseUp(OpenFile, 1)")][0].rect |
    "\((.[0] + .[2]) / 2 | floor) \((.[1] + .[3]) / 2 | floor)"' <<<"$DUMP")
[ -n "$X" ] || fail "no element tagged MouseUp(OpenFile, 1)"

# The page on screen: the project's entry and the version, read from an enlarged crop.
UI=$(drive dump ui)
START=$(json '.pages.start.id' <<<"$UI")
read -r L T R B < <(jq -r --argjson id "$START" \
    '[.windows[] | .. | objects | select(.id? == $id)][0].rect | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' \
    <<<"$UI")
screen
crop "$WORK/page.png" "$L" "$T" $((R - L)) $((B - T))
convert "$WORK/page.png" -resize 200% "$WORK/page-big.png"
TEXT=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/page-big.png" - 2>/dev/null)
check "the entry on the page" grep -q "1\. background" <<<"$TEXT"
check "the version on the page" grep -Eq "v[0-9]+(\.[0-9]+)+" <<<"$TEXT"

drive click "$PAGE" "$X" "$Y" >/dev/null || fail "click the entry"
drive settle >/dev/null
check "the project opened again" grep -q '"Zarnik Video Editor - background.vproj"' \
    <(xwininfo -root -tree)
check "the editor page shows" grep -q '"working":"editor"\|"page":"editor"' <(drive dump ui)

quit
scenario_end start
