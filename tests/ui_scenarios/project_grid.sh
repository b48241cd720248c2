#!/bin/bash
# The project's page of the properties window under Xvfb: the page shown by command 22020, an
# empty title refused with its message and the old title back, a device change answered Yes with
# the DVD presets and rates, and the metadata password set through the masked prompt, saved only
# as its hash (checked against a recomputation) and found in clear neither in the file nor in the
# log.
#
# usage: project_grid.sh QUILLCUT QCDRIVE QCEXPORT PROPSETDUMP
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 PROPSETDUMP=$4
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
scenario_end project_grid
