#!/bin/bash
# The converter's output path as a breadcrumb bar under Xvfb: the output of a clip added from
# $HOME/out shows as segments ending in that folder, its name and the profile's extension; its
# drop-down lists its visible sub-folders, and the one picked there becomes the output folder (the
# bar's full path, the window's output path, the recent-folders file); the copy button puts the
# full path on the clipboard; the conversion writes into the folder picked.
#
# usage: output_path_bar.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
unset QUILLCUT_UNATTENDED
converter() { drive dump ui | json ".converter | $1"; }
bar() { drive dump ui | json "[.breadcrumbs[] | select(.key == \"tessalon\")][0] | $1"; }
wait_form() {
    local i
    for i in $(seq 1 100); do
        [ "$(converter .form)" = "$1" ] && [ "$(converter .visible)" = "${2:-true}" ] && return 0
    done
    return 1
}
# Waits (by asking, at most 100 times) until the bar's drop-down is open.
wait_drop_down() {
    local i
    for i in $(seq 1 100); do
        [ "$(bar '.dropDown != null')" = true ] && return 0
    done
    return 1
}
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }
centre() { jq -r "$1 | \"\(((.[0] + .[2]) / 2) | floor) \(((.[1] + .[3]) / 2) | floor)\""; }

mkdir -p "$HOME/out/sub" "$HOME/out/.hidden"
seed_setting VideoFolder "$HOME/out/"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -c:v ffv1 -c:a flac \
    "$HOME/out/a.mkv" || fail "clip"
RECENT=$XDG_DATA_HOME/Tolvane/Quillcut/BreadcrumbCtrl/recent_folders_tessalon.json

start
drive settle >/dev/null
drive command 24545 >"$WORK/open.json" &
OPENER=$!
check "the converter window opens" wait_form converter
W=$(converter .window)
check_eq "the bar is empty before a file is added" true "$(bar .empty)"
drive answer file "$HOME/out/a.mkv" >/dev/null
drive command 25028 to "$W" >/dev/null
check_eq "one row" 1 "$(converter .rows)"
drive dump ui >"$WORK/ui.json"
b() { json "[.breadcrumbs[] | select(.key == \"tessalon\")][0] | $1" <"$WORK/ui.json"; }
EXT=$(b .extension)
check "an extension from the profile ($EXT)" test -n "$EXT"
check_eq "the segments end in the video folder" "out" "$(b '.segments[-1].text')"
check_eq "the first segment" "This PC" "$(b '.segments[0].text')"
check_eq "the second segment is the root" "/" "$(b '.segments[1].path')"
# The converter names an output after its source, beside it.
NAME=$(b .name)
check_eq "the name" a_New "$NAME"
check_eq "the full path" "$HOME/out/$NAME$EXT" "$(b .fullPath)"
check_eq "the window's output path agrees" "$HOME/out/$NAME$EXT" "$(converter .output_path)"
BAR=$(b .window)
check_eq "the bar's window carries it too" "$(b .fullPath)" \
    "$(jq -r '[.windows[] | .. | objects | select(.breadcrumb? != null)][0].breadcrumb.fullPath' "$WORK/ui.json")"

# The bar on the screen: "This PC" and "out" read back.
drive render "$W" "$WORK/converter.png" >/dev/null || fail "render"
read -r BX BY < <(jq -r '.windows[] | .. | objects | select(.class? == "CShellBreadcrumbCtrlClass") | "\(.rect[0]) \(.rect[1])"' "$WORK/ui.json" | head -1)
read -r WX WY < <(jq -r ".windows[] | select(.id == $W) | \"\(.rect[0]) \(.rect[1])\"" "$WORK/ui.json")
read -r BW BH < <(jq -r '.windows[] | .. | objects | select(.class? == "CShellBreadcrumbCtrlClass") | "\(.rect[2] - .rect[0]) \(.rect[3] - .rect[1])"' "$WORK/ui.json" | head -1)
screen
crop "$WORK/bar.png" "$BX" "$BY" "$BW" "$BH"
convert "$WORK/bar.png" -resize 300% "$WORK/bar_ocr.png"
OCR=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/bar_ocr.png" - 2>/dev/null)
check "tesseract reads This PC on the bar ($OCR)" grep -qE "This ?PC" <<<"$OCR"
check "tesseract reads out on the bar ($OCR)" grep -qw "out" <<<"$OCR"
check "the bar is not blank" above "$(deviation "$WORK/bar.png")" 0.05

# The "out" segment's arrow: its drop-down lists sub but not .hidden.
read -r AX AY < <(b '.segments[-1].arrowClient' | centre .)
drive click "$BAR" "$AX" "$AY" >/dev/null
check "the drop-down opens" wait_drop_down
drive dump ui >"$WORK/menu.json"
m() { json "[.breadcrumbs[] | select(.key == \"tessalon\")][0].dropDown | $1" <"$WORK/menu.json"; }
check_eq "the drop-down lists sub only" "sub" "$(m '[.entries[].text] | join(" ")')"
screen
cp "$WORK/screen.png" "$WORK/drop_down.png"
POPUP=$(m .window)
read -r EX EY < <(m '.entries[] | select(.text == "sub") | .clientRect' | centre .)
drive click "$POPUP" "$EX" "$EY" >/dev/null
for i in $(seq 1 100); do
    [ "$(bar .fullPath)" = "$HOME/out/sub/$NAME$EXT" ] && break
done
check_eq "the full path after picking sub" "$HOME/out/sub/$NAME$EXT" "$(bar .fullPath)"
check_eq "the window's output path" "$HOME/out/sub/$NAME$EXT" "$(converter .output_path)"
check_eq "the segments end in sub" "sub" "$(bar '.segments[-1].text')"
check "the recent-folders file exists" test -f "$RECENT"
check_eq "sub is the newest recent folder" "$HOME/out/sub" "$(jq -r '.recent_folders[0]' "$RECENT")"
drive render "$W" "$WORK/converter_sub.png" >/dev/null || fail "render"

# The copy button puts the full path on the clipboard.
read -r CX CY < <(bar '.buttons.copy.clientRect' | jq -r '"\(.[0] + 6) \(((.[1] + .[3]) / 2) | floor)"')
drive click "$BAR" "$CX" "$CY" >/dev/null
CLIP=
for i in $(seq 1 50); do
    CLIP=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) && [ -n "$CLIP" ] && break
done
check_eq "the clipboard holds the full path" "$HOME/out/sub/$NAME$EXT" "$CLIP"

# The conversion writes into the folder picked.
drive answer task 1 >/dev/null # the completion message
drive command 25037 to "$W" >/dev/null
drive converter wait idle >"$WORK/run.json" || fail "converter wait idle"
check_eq "the run ended well" 0 "$(json '.converter.run.result' <"$WORK/run.json")"
OUT="$HOME/out/sub/$NAME$EXT"
check "the output is in sub" test -f "$OUT"
[ -f "$OUT" ] && check "the output lasts 2 s (within a frame)" within \
    "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUT")" 2.0 0.04

# A typed full path: a relative one is refused with its message, an absolute one gets the extension.
drive answer task 1 >/dev/null
drive control 1021 set-text "rel/typed" >/dev/null
check_eq "a relative path changes nothing" "$HOME/out/sub/$NAME$EXT" "$(converter .output_path)"
drive control 1021 set-text "$HOME/out/sub/typed" >/dev/null
check_eq "a typed path with the extension" "$HOME/out/sub/typed$EXT" "$(converter .output_path)"
check_eq "the bar back in name mode" false "$(bar .editingFullPath)"
NAME=typed

# "This PC": the drives and the recent folders; the older recent folder takes the bar back.
drive click "$BAR" 6 6 >/dev/null
check "the This PC drop-down opens" wait_drop_down
drive dump ui >"$WORK/pc.json"
p() { json "[.breadcrumbs[] | select(.key == \"tessalon\")][0].dropDown | $1" <"$WORK/pc.json"; }
check "it lists the root" grep -qx "/" <<<"$(p '.entries[].text')"
check "it lists the home folder" grep -qx "$HOME" <<<"$(p '.entries[].text')"
check "it holds Recent folders" grep -qx "Recent folders" <<<"$(p '.entries[].text')"
POPUP=$(p .window)
read -r RX RY < <(p '.entries[] | select(.text == "Recent folders") | .clientRect' | centre .)
drive click "$POPUP" "$RX" "$RY" >/dev/null
for i in $(seq 1 100); do
    [ "$(bar '.dropDown.child != null')" = true ] && break
done
drive dump ui >"$WORK/recent.json"
r() { json "[.breadcrumbs[] | select(.key == \"tessalon\")][0].dropDown.child | $1" <"$WORK/recent.json"; }
check_eq "the recent folders, newest first" "$HOME/out/sub $HOME/out" \
    "$(r '[.entries[].text] | join(" ")')"
screen
cp "$WORK/screen.png" "$WORK/recent_folders.png"
CHILD=$(r .window)
read -r KX KY < <(r ".entries[] | select(.text == \"$HOME/out\") | .clientRect" | centre .)
drive click "$CHILD" "$KX" "$KY" >/dev/null
for i in $(seq 1 100); do
    [ "$(bar .fullPath)" = "$HOME/out/$NAME$EXT" ] && break
done
check_eq "a recent folder chosen" "$HOME/out/$NAME$EXT" "$(converter .output_path)"
drive command 34829 to "$W" >/dev/null
check "the window closed" wait_form export false
wait "$OPENER"
quit
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK"/*.png "$SCENARIO_KEEP/"
scenario_end output_path_bar
