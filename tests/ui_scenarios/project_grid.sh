#!/bin/bash
# The project's page of the properties window under Xvfb: the page shown by command 22020, an
# empty title refused with its message and the old title back, a device change answered Yes with
# the DVD presets and rates, and the metadata password set through the masked prompt, saved only
# as its hash (checked against a recomputation) and found in clear neither in the file nor in the
# log.
#
# Then the video settings dialog on the toolkit (qcui): its view shows the clip's first frame.
#
# usage: project_grid.sh QUILLCUT QCDRIVE QCEXPORT PROPSETDUMP QCUI
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 PROPSETDUMP=$4 QCUI=$5
. "$(dirname "$0")/lib.sh"

"$QCEXPORT" --make-fixture background "$WORK/data" >/dev/null || fail "fixture"
start "$WORK/data/background.vproj"
drive settle >/dev/null
drive command 22020 >/dev/null
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "first category" "Project settings" "$(echo "$GRID" | json '.grid.rows[0].caption')"
# row CAPTION FILTER: the first row with the caption.
row() { drive dump grid | json "[.grid.rows[] | .. | objects | select(.caption? == \"$1\")][0] | $2"; }
TITLE=$(row Title .value)
check "a title is shown" test -n "$TITLE"

drive grid set '"Project settings/Title"' '""' >/dev/null
drive settle >/dev/null
check "the empty title's message is logged" \
    grep -aq "Message: .*Title can't be empty" <(cat "$LOGS"/* "$WORK/out.log")
check_eq "the old title back" "$TITLE" "$(row Title .value)"

RATE=$(row 'Frame rate' .value)
drive answer task 6 >/dev/null
check "device set" test "$(drive grid set '"Project settings/Device"' DVD | json .ok)" = true
drive settle >/dev/null
GRID=$(drive dump grid)
check_eq "the DVD preset of the fixture's size" "DVD NTSC p240 pixels (4:3)" "$(row "Scene's size" .value)"
check_eq "the DVD rates" '["DVD PAL 25 fps","DVD NTSC 29.970 fps"]' "$(row 'Frame rate' '.choices | tojson')"
# The fixture's rate stays when the device lists it, else the last listed rate not above it.
case "$RATE" in
"25 fps") WANT="DVD PAL 25 fps" ;;
*) WANT="DVD NTSC 29.970 fps" ;;
esac
check_eq "the rate after the change (from $RATE)" "$WANT" "$(row 'Frame rate' .value)"

# The password: two masked prompts answered with the same entry.
SECRET='Qz7-secret pw'
drive answer task 1 nocheck "\"$SECRET\"" >/dev/null
drive answer task 1 nocheck "\"$SECRET\"" >/dev/null
check "password button" \
    test "$(drive grid button '"Project settings/Password protection"' 0 | json .ok)" = true
drive settle >/dev/null
check_eq "the title locked" true "$(row Title .readOnly)"
check_eq "only the removal shows" "true false" \
    "$(row 'Password protection' .hidden) $(row 'Remove password protection' .hidden)"
drive command 22016 >/dev/null
drive settle >/dev/null
STORED=$(/usr/bin/python3 "$PROPSETDUMP" "$WORK/data/background.vproj" \
    "{BB419701-82F8-419C-BD16-C3873FD951E0}" | awk '$2 == "Password" { print $4 }' | tr -d "'")
EXPECTED=$(/usr/bin/python3 - "$SECRET" <<'PY'
import hashlib, sys
def fold(text):
    units = text.encode("utf-16-le")
    return bytes((units[i] + units[i + 1]) % 256 for i in range(0, len(units), 2))
sha = hashlib.sha1(fold(sys.argv[1].strip())).digest()
print(hashlib.md5(fold("".join("%x" % b for b in sha))).hexdigest())
PY
)
check_eq "the stored hash" "$EXPECTED" "$STORED"
check "no clear password in the project file" \
    test -z "$(grep -a -c "$SECRET" "$WORK/data/background.vproj" | grep -v '^0$')"
UTF16=$(printf '%s' "$SECRET" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')
check "no UTF-16 password in the project file" \
    test "$(od -An -tx1 -v "$WORK/data/background.vproj" | tr -d ' \n' | grep -c "$UTF16")" = 0
screen
cp "$WORK/screen.png" "$WORK/project_grid.png"
quit
check "no clear password in the log" test -z "$(grep -rl "$SECRET" "$LOGS" "$WORK/out.log")"

# The video settings dialog: the view, captured from the screen once the first frame is drawn,
# shows the clip's frame 0 (letterboxed into the view).
T=$WORK/data
ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=25:duration=3 -c:v mpeg4 "$T/clip.mkv" ||
    fail "clip.mkv"
ffmpeg -v error -y -i "$T/clip.mkv" -frames:v 1 "$T/frame0.png" || fail "frame 0"
OUT=$(SDL_AUDIODRIVER=dummy timeout 60 "$QCUI" run CVideoSettingsDlg \
    --args '{"file":"'$T'/clip.mkv","capture":"'$WORK'/view.png"}' --dump-ui --wx 2>>"$WORK/out.log")
check_eq "the clip loaded" true "$(echo "$OUT" | json .members.loaded)"
check_eq "the view captured" true "$(echo "$OUT" | json .members.captured)"
check_eq "the clip's length" 3000 "$(echo "$OUT" | json .members.duration)"
# The dialog ended with Cancel: its placement and the metadata pane's layout are in the hive.
KEY='Software\\Tolvane\\Quillcut'
check "the placement saved" test -n "$(jq -r ".keys[\"$KEY\\\\CVideoSettingsDlg_0\"].WindowPlacement.data // empty" "$HIVE")"
check "pane 110 at 250 x 600 in the saved layout" grep -q 'Id="110" Width="250" Height="600"' \
    <(jq -r ".keys[\"$KEY\\\\DockingPaneLayouts\"].VideoSettingsLayout.data // empty" "$HIVE")
cp "$WORK/view.png.dialog.png" "$WORK/video_settings.png" 2>/dev/null
read -r VW VH < <(identify -format "%w %h" "$WORK/view.png")
# The frame's place in the view: the largest 4:3 rectangle, centred.
read -r FX FY FW FH < <(awk -v w="$VW" -v h="$VH" 'BEGIN {
    s = w / 320 < h / 240 ? w / 320 : h / 240; fw = int(320 * s + 0.5); fh = int(240 * s + 0.5)
    print int((w - fw) / 2) + 2, int((h - fh) / 2) + 2, fw - 4, fh - 4 }')
convert "$WORK/view.png" -crop "${FW}x${FH}+${FX}+${FY}" +repage "$WORK/frame.png"
check "the view is not blank" above "$(deviation "$WORK/frame.png")" 0.1
mean() { convert "$1" -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:; }
read -r R1 G1 B1 < <(mean "$WORK/frame.png")
read -r R2 G2 B2 < <(mean "$T/frame0.png")
check "the view's mean colour ($R1 $G1 $B1) is frame 0's ($R2 $G2 $B2)" awk \
    -v a="$R1 $G1 $B1" -v b="$R2 $G2 $B2" 'BEGIN { split(a, x); split(b, y)
    for (i = 1; i <= 3; i++) if ((x[i] - y[i]) > 0.05 || (y[i] - x[i]) > 0.05) exit 1 }'
scenario_end project_grid
