#!/bin/bash
# The project's metadata dialog under Xvfb: "More metadata..." in the project's page opens it with
# the meta tag editor and the thumbnail; the title is edited in the dialog's grid, a PNG imported
# as the thumbnail (its file title filling the empty thumbnail name), OK copies the record back
# into the page, and the saved project holds the title in its settings section and the thumbnail
# as a JPEG of the picture's size. A second run cancelled leaves the project as it was.
#
# usage: project_metadata.sh QUILLCUT QCDRIVE QCEXPORT PROPSETDUMP
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 PROPSETDUMP=$4
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
convert -size 160x90 gradient:red-blue "$WORK/data/holiday.png" || fail "thumbnail picture"
modals() { drive dump ui | json '.modals'; }
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
# The dialog's window and the property grid inside it.
dialog_windows() {
    drive dump ui | jq -r '[.windows[] | select(.text == "Metadata export")][0] as $d
        | "\($d.id) \([$d | .. | objects | select(.class? == "wkPropertyGrid")][0].id)"'
}

start "$WORK/data/background.vproj"
drive settle >/dev/null
drive command 22020 >/dev/null
drive settle >/dev/null
OLD_TITLE=$(row Title .value)

drive grid button '"Project settings/More metadata..."' 0 >"$WORK/opened.json" &
OPENER=$!
check "the metadata dialog" wait_modal dialog
check "it is the project settings dialog ($(modals | json '.[-1].class'))" \
    grep -q CProjectSettingsDlg <<<"$(modals | json '.[-1].class')"
read -r DLG GRIDWND < <(dialog_windows)
check "the dialog's grid ($DLG $GRIDWND)" test "$GRIDWND" != null
drive dump grid in "$GRIDWND" >"$WORK/dialog_grid.json"
check_eq "the editor shows the project's title" "$OLD_TITLE" \
    "$(json '[.grid.rows[] | .. | objects | select(.caption? == "Title")][0].value' <"$WORK/dialog_grid.json")"
check "the thumbnail row with its browse button" \
    test "$(json '[.grid.rows[] | .. | objects | select(.caption? == "Thumbnail")][0].buttons | length' \
        <"$WORK/dialog_grid.json")" -ge 2
check "title set in the dialog" \
    test "$(drive grid set '"Project/Title"' "Holiday film" in "$GRIDWND" | json .ok)" = true
drive answer file "$WORK/data/holiday.png" >/dev/null
drive control 2262 execute >/dev/null || fail "Import thumbnail..."
drive settle >/dev/null
check_eq "the picture's title names the thumbnail" holiday \
    "$(drive dump grid in "$GRIDWND" | json '[.grid.rows[] | .. | objects | select(.caption? == "Thumbnail")][0].value')"
check "the dialog on screen" seen "Export options" "Metadata export" "$WORK/metadata_dialog.png"
check "the OCR shows the title row" grep -q "Title" "$WORK/ocr.txt"
drive control 1 execute >/dev/null || fail "OK"
wait "$OPENER"
drive settle >/dev/null
check_eq "the page shows the dialog's title" "Holiday film" "$(row Title .value)"

# Cancel (Esc) after an edit leaves the project as OK left it.
drive grid button '"Project settings/More metadata..."' 0 >/dev/null &
OPENER=$!
check "the dialog again" wait_modal dialog
read -r DLG GRIDWND < <(dialog_windows)
drive grid set '"Project/Title"' "Not kept" in "$GRIDWND" >/dev/null
# Cancel is hidden: Esc sends it.
check "Esc" test "$(drive key 0x1B to "$DLG" | json .ok)" = true
wait "$OPENER"
drive settle >/dev/null
check_eq "the title after Cancel" "Holiday film" "$(row Title .value)"

SAVED=$WORK/data/saved.vproj
drive answer file "$SAVED" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
check "saved" test -s "$SAVED"
check "the title in the project's settings section" grep -q "Holiday film" \
    <(/usr/bin/python3 "$PROPSETDUMP" "$SAVED" "{BB419701-82F8-419C-BD16-C3873FD951E0}" |
        awk '$2 == "Title"')
check "the thumbnail is a JPEG of the picture's size" /usr/bin/python3 - "$SAVED" <<'PY'
import io, sys, olefile
from PIL import Image
ole = olefile.OleFileIO(sys.argv[1])
names = [e for e in ole.listdir() if e[-1] == "Thumbnail"]
if not names:
    sys.exit("no Thumbnail stream: %s" % ole.listdir())
data = ole.openstream(names[0]).read()
img = Image.open(io.BytesIO(data))
print(img.format, img.size)
sys.exit(0 if img.format == "JPEG" and img.size == (160, 90) else 1)
PY
quit
scenario_end project_metadata
