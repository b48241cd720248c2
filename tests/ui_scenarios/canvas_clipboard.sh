#!/bin/bash
# Copy and paste on the scene canvas through the desktop clipboard under Xvfb: Ctrl+C on the small
# clip puts its "type: name" text under the program's object format (read back with xclip), Ctrl+V
# pastes a third video object with a new id, the copied rectangle and, with the cursor at 0, start
# 0, and Ctrl+Z takes it away; a file list another program put on the clipboard (xclip,
# text/uri-list) pastes as a dropped file would, in one undo step; a link that is no local file
# is never opened; a clip copied in one project and pasted into another brings its file along.
#
# usage: canvas_clipboard.sh QUILLCUT QCDRIVE QCEXPORT QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 QCSCENE=$4
. "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "xclip is not installed"
videos() { drive dump model | json '[.objects[] | select(.class == 33)] | length'; }
undos() { drive dump model | json .container.undoCount; }

"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
DIR="$WORK/media"
mkdir -p "$DIR"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 \
    -pix_fmt yuv420p "$DIR/a.mkv" || fail "ffmpeg a.mkv"
start "$WORK/data/objects.vproj"
drive control 22112 set-pos 500 >/dev/null || fail "zoom 100 %"
drive settle >/dev/null
CANVAS=$(drive dump canvas)
WND=$(echo "$CANVAS" | json .canvas.window)
read -r OX OY < <(echo "$CANVAS" | json '.canvas.paper_origin | "\(.[0]) \(.[1])"')
SMALL=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [80,60,240,180]) | .id')
check "small clip found" test -n "$SMALL"
check_eq "two video objects" 2 "$(videos)"
check_eq "cursor at 0" 0 "$(drive dump model | json .container.currentTime)"

drive click "$WND" $((OX + 160)) $((OY + 120)) >/dev/null
check_eq "click selects the small clip" "$SMALL" \
    "$(drive dump canvas | json '.canvas.selection | join(",")')"
drive key 0x43 ctrl >/dev/null
drive settle >/dev/null
OWN=$(xclip -selection clipboard -t ZarnikQuillcut -o)
check "object format holds \"<type>: <name>\" ($OWN)" grep -qE "^[^:;]+: [^;]+\$" <<<"$OWN"
check_eq "the same text for other programs" "$OWN" "$(xclip -selection clipboard -t UTF8_STRING -o)"

UNDO=$(undos)
drive key 0x56 ctrl >/dev/null
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "a third video object" 3 "$(echo "$MODEL" | json '[.objects[] | select(.class == 33)] | length')"
NEW=$(echo "$MODEL" | jq -c --argjson id "$SMALL" \
    '[.objects[] | select(.class == 33 and .rect == [80,60,240,180] and .id != $id)][0]')
check "pasted with a new id and the copied rectangle ($NEW)" test "$NEW" != null
check_eq "pasted at the cursor" 0 "$(echo "$NEW" | json .start)"
check_eq "one undo step" $((UNDO + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/pasted.png"
drive key 0x5A ctrl >/dev/null
drive settle >/dev/null
check_eq "Ctrl+Z removes it again" 2 "$(videos)"

# A file list of another program: pasted as if dropped on the canvas.
# xclip takes the clipboard from its own background process: asked until it answers with the list.
put_uri_list() {
    printf '%s\r\n' "$1" | xclip -selection clipboard -t text/uri-list
    for n in $(seq 1 300); do
        [ "$(xclip -selection clipboard -t text/uri-list -o 2>/dev/null | tr -d '\r')" = "$1" ] && break
    done
}
put_uri_list "file://$DIR/a.mkv"
check "the list is on the clipboard" grep -q "a.mkv" <(xclip -selection clipboard -t text/uri-list -o)
UNDO=$(undos)
drive click "$WND" $((OX + 300)) $((OY + 230)) >/dev/null
drive key 0x56 ctrl >/dev/null
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "a new video object" 3 "$(echo "$MODEL" | json '[.objects[] | select(.class == 33)] | length')"
check_eq "on a.mkv" 1 "$(echo "$MODEL" | jq --arg f "$DIR/a.mkv" '[.objects[] | select(.resource == $f)] | length')"
check_eq "one undo step for the file" $((UNDO + 1)) "$(undos)"

# Links that are no local files make nothing.
put_uri_list "http://example.invalid/web.mkv"
drive key 0x56 ctrl >/dev/null
drive settle >/dev/null
check_eq "a web link is never taken as a file" 0 \
    "$(drive dump model | jq '[.objects[] | select((.resource // "") | test("web.mkv"))] | length')"

# Into another project: the small clip copied here and pasted there brings its video along into
# that project's library, which held no video.
"$QCSCENE" make-fixture shapes "$WORK/other" >/dev/null || fail "second fixture"
SOURCE=$(drive dump model | jq -r --argjson id "$SMALL" '.objects[] | select(.id == $id) | .resource')
check "the small clip plays a file of this project ($SOURCE)" test -f "$SOURCE"
drive click "$WND" $((OX + 160)) $((OY + 120)) >/dev/null
drive key 0x43 ctrl >/dev/null
drive settle >/dev/null
drive answer file "$WORK/other/shapes.vproj" >/dev/null
drive command 22013 >/dev/null
drive settle >/dev/null
check_eq "the other project is current" "$WORK/other/shapes.vproj" \
    "$(drive dump model | jq -r '.projects[] | select(.current) | .path')"
check_eq "it holds no video" 0 \
    "$(drive dump model | jq '[.objects[] | select(.class == 33)] | length')"
WND=$(drive dump canvas | json .canvas.window)
drive click "$WND" 20 20 >/dev/null
drive settle >/dev/null
UNDO=$(undos)
drive key 0x56 ctrl >/dev/null
drive settle >/dev/null
MODEL=$(drive dump model)
check_eq "pasted into the other project with the copied file" 1 \
    "$(echo "$MODEL" | jq --arg f "$SOURCE" '[.objects[] | select(.class == 33 and .resource == $f)] | length')"
check_eq "one undo step there" $((UNDO + 1)) "$(undos)"
screen
cp "$WORK/screen.png" "$WORK/other_project.png"
quit
scenario_end canvas_clipboard
