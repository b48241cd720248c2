#!/bin/bash
# Writing a compilation under Xvfb: "Disc burner" opens the burner window, a folder dropped onto
# the list joins the compilation, the drive box lists the image recorder, and Burn! with the burn
# settings answered writes the ISO file that xorriso and isoinfo read back; a write whose source file
# vanished fails with its message and leaves the earlier image as it was, and the same window then
# writes the compilation again to a new image.
#
# usage: burner_write.sh QUILLCUT QCDRIVE QCDISC (qcdisc reads the written image back and writes one)
QUILLCUT=$1 QCDRIVE=$2 QCDISC=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
burner() { drive dump ui | json ".converter.burner | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
wait_drives() {
    local i
    for i in $(seq 1 200); do
        [ "$(burner '.drives | length')" -gt 0 ] 2>/dev/null &&
            [ "$(burner .drives[0])" != "CD drives detection..." ] && return 0
        drive settle >/dev/null
    done
    return 1
}
wait_idle() {
    local i
    for i in $(seq 1 300); do
        [ "$(burner .burning)" = false ] && return 0
        drive settle >/dev/null
    done
    return 1
}

mkdir -p "$WORK/src/photos/deep" "$WORK/out"
head -c 2000000 /dev/urandom >"$WORK/src/photos/big.bin"
printf 'notes' >"$WORK/src/notes.txt"
printf '' >"$WORK/src/photos/deep/empty.txt"

start
drive settle >/dev/null
drive command 24544 >"$WORK/open.json" &
OPENER=$!
check "the burner window opens" wait_form burner
W=$(converter .window)
drive settle >/dev/null
check "the drives are found" wait_drives
check_eq "the image recorder is listed last" "Image Recorder" "$(burner '.drives[-1]')"
check_eq "the status bar shows the image file's disc" "Disc: HDD" "$(burner .disc)"

# ---- a folder dropped onto the list
LIST=$(burner .list_window)
drive drop "$LIST" 50 50 "$WORK/src" >/dev/null
drive settle >/dev/null
check_eq "the folder is in the tree" src "$(burner '.tree.folders[0].name')"

# ---- Burn! to the ISO file
drive answer modal CBurnSettings 1 >/dev/null
drive answer file "$WORK/out/x.iso" >/dev/null
drive answer task 1 >/dev/null
drive command 25051 to "$W" >/dev/null
check "the write ends" wait_idle
drive settle >/dev/null
check "the ISO file is written" test -s "$WORK/out/x.iso"
check "no part file is left" test ! -e "$WORK/out/x.iso.part"
xorriso -indev "$WORK/out/x.iso" -find / >"$WORK/find.txt" 2>/dev/null
for p in /src /src/notes.txt /src/photos/big.bin /src/photos/deep/empty.txt; do
    check "xorriso lists $p" grep -qx "'$p'" "$WORK/find.txt"
done
isoinfo -d -i "$WORK/out/x.iso" >"$WORK/pvd.txt"
check "the volume id" grep -q "^Volume id: NEW_DISC" "$WORK/pvd.txt"
check "Joliet names" grep -q "Joliet" "$WORK/pvd.txt"
xorriso -osirrox on -indev "$WORK/out/x.iso" -extract /src "$WORK/back" >/dev/null 2>&1
check "the files come back" diff -r "$WORK/src" "$WORK/back"
"$QCDISC" import "$WORK/out/x.iso" >"$WORK/import.txt"
check_eq "qcdisc reads the tree back" "/src/ /src/notes.txt /src/photos/ /src/photos/big.bin /src/photos/deep/ /src/photos/deep/empty.txt" \
    "$(sort "$WORK/import.txt" | tr '\n' ' ' | sed 's/ $//')"
"$QCDISC" write --image "$WORK/again.iso" "$WORK/src" >"$WORK/again.txt"
check_eq "qcdisc writes the folder's content" "/notes.txt /photos/ /photos/big.bin /photos/deep/ /photos/deep/empty.txt" \
    "$("$QCDISC" import "$WORK/again.iso" | sort | tr '\n' ' ' | sed 's/ $//')"
check_eq "qcdisc prints the blocks written" $(($(stat -c %s "$WORK/again.iso") / 2048)) "$(cat "$WORK/again.txt")"
BLOCKS=$(burner .image_blocks)
check_eq "the file holds the measured blocks" "$BLOCKS" $(($(stat -c %s "$WORK/out/x.iso") / 2048))
screen
cp "$WORK/screen.png" "$WORK/written.png"
check "the screenshot is not blank" above "$(deviation "$WORK/written.png")" 0.05

# ---- a file of the compilation deleted before the write: the write fails with its message and
# the earlier image stays as it was
cp "$WORK/out/x.iso" "$WORK/before.iso"
rm "$WORK/src/notes.txt"
drive answer modal CBurnSettings 1 >/dev/null
drive answer file "$WORK/out/x.iso" >/dev/null
drive answer task 1 >/dev/null
drive command 25051 to "$W" >/dev/null
check "the second write ends" wait_idle
drive settle >/dev/null
check "the earlier image is unchanged" cmp -s "$WORK/before.iso" "$WORK/out/x.iso"
check "no part file is left after the failure" test ! -e "$WORK/out/x.iso.part"
check "the failure is logged" grep -rqs "Burning ended with 1" "$LOGS"

# ---- the file back, the same window writes the compilation again, to a new image
printf 'notes' >"$WORK/src/notes.txt"
drive answer modal CBurnSettings 1 >/dev/null
drive answer file "$WORK/out/y.iso" >/dev/null
drive answer task 1 >/dev/null
drive command 25051 to "$W" >/dev/null
check "the third write ends" wait_idle
drive settle >/dev/null
check "the new image is written" test -s "$WORK/out/y.iso"
check "no part file is left after it" test ! -e "$WORK/out/y.iso.part"
xorriso -osirrox on -indev "$WORK/out/y.iso" -extract /src "$WORK/back2" >/dev/null 2>&1
check "its files come back" diff -r "$WORK/src" "$WORK/back2"
check "the earlier image is still as it was" cmp -s "$WORK/before.iso" "$WORK/out/x.iso"

# ---- the two dialogs on screen: the burn settings and the erase dialog, each cancelled
wait_modal() {
    local i
    for i in $(seq 1 100); do
        drive dump ui | json '.modals[].class' | grep -q "$1" && return 0
        drive settle >/dev/null
    done
    return 1
}
printf 'notes' >"$WORK/src/notes.txt"
drive command 25051 to "$W" >"$WORK/settings.json" &
BURN=$!
check "the burn settings open" wait_modal CBurnSettings
drive settle >/dev/null
M=$(drive dump ui | jq -c '[.modals[] | select(.class | test("CBurnSettings"))][0]')
check_eq "its title" Settings "$(echo "$M" | json .title)"
check "its Burn! button" test "$(echo "$M" | json '[.buttons[] | select(.id == 1) | .text] | join("")')" = "Burn!"
screen
cp "$WORK/screen.png" "$WORK/settings.png"
check "the settings read on the screen" seen "Burn speed" Settings "$WORK/settings.png"
drive answer modal CBurnSettings 2 >/dev/null
wait "$BURN"
drive command 25050 to "$W" >"$WORK/erase.json" &
ERASE=$!
check "the erase dialog opens" wait_modal CEraseDialog
drive settle >/dev/null
screen
cp "$WORK/screen.png" "$WORK/erase.png"
check "the erase dialog reads on the screen" seen "erase method" "Erase Rewritebale Disc" "$WORK/erase.png"
drive answer modal CEraseDialog 2 >/dev/null
wait "$ERASE"

drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
quit
scenario_end burner_write
