#!/bin/bash
# New projects through the project wizard in the running program: imported content sets the frame
# size (a 1280 x 718 clip under Twitter gives 1280 x 720), the unanswered wizard shows its tiles on
# the X server and Escape leaves no project; "Insert template" takes a template project of the
# user's Projects folder through the templates dialog and scales its objects; an added rectangle
# asks the object position wizard, whose "To manual position" places it.
#
# usage: new_project.sh QUILLCUT QCDRIVE QCSCENE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3
. "$(dirname "$0")/lib.sh"

window_rect() {
    xwininfo -name "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { if (w > 0) print x, y, w, h }'
}
# Screenshots and OCR of the titled window until the text shows: seen TEXT TITLE PNG
seen() {
    local i X Y W H
    for i in $(seq 1 30); do
        screen
        if read -r X Y W H < <(window_rect "$2"); then
            crop "$3" "$X" "$Y" "$W" "$H"
            convert "$3" -resize 200% "$WORK/ocr.png"
            OMP_THREAD_LIMIT=1 tesseract "$WORK/ocr.png" - 2>/dev/null >"$WORK/ocr.txt"
            grep -q "$1" "$WORK/ocr.txt" && return 0
        fi
    done
    return 1
}

CLIP=$WORK/data/clip.mp4
ffmpeg -v error -y -f lavfi -i testsrc=size=1280x718:rate=25:duration=2 -c:v libx264 \
    -pix_fmt yuv420p "$CLIP" || fail "clip"
check "clip is 1280x718" test "$(ffprobe -v error -select_streams v:0 -show_entries \
    stream=width,height -of csv=p=0 "$CLIP")" = "1280,718"
TEMPLATES=$XDG_DATA_HOME/Tolvane/Quillcut/Templates/Projects
"$QCSCENE" make-fixture bg-template "$TEMPLATES" >/dev/null || fail "template fixture"

start
drive settle >/dev/null

# ---- imported content under Twitter
drive answer modal CWizardProjectSettingsDlg 1 "{\"mode\":2,\"files\":[\"$CLIP\"],\"device\":9}" >/dev/null
drive command 22012 >/dev/null
M=$(drive dump model)
check_eq "one project" 1 "$(echo "$M" | json '.projects | length')"
check_eq "scene size" "[1280,720]" "$(echo "$M" | jq -c '.scenes[0].size')"
check_eq "the scene holds the clip" "$CLIP" "$(echo "$M" | json '[.objects[] | select(.resource != null)][0].resource')"
check_eq "titled after the clip" clip "$(echo "$M" | json '.projects[0].title')"
drive answer task 7 >/dev/null
drive command 22014 >/dev/null
drive answer clear >/dev/null

# ---- unanswered: the wizard on the X server, Escape leaves no project
drive command 22012 >/dev/null
drive settle >/dev/null
check "wizard on the X server" grep -q "\"Project's settings\"" <(xwininfo -root -tree)
check "OCR finds Blank project" seen "Blank project" "Project's settings" "$WORK/wizard.png"
check "OCR finds Import content" grep -q "Import content" "$WORK/ocr.txt"
drive key 27 >/dev/null
drive settle >/dev/null
check "Escape closed the wizard" test -z "$(xwininfo -root -tree | grep "\"Project's settings\"")"
check_eq "no project after Escape" 0 "$(drive dump model | json '.projects | length')"
# Opened again, Finish on "Import content" asks for the files: after the import the tiles give
# their room up; Cancel then leaves no project.
drive command 22012 >/dev/null
drive settle >/dev/null
check "shown again with its tiles" seen "Blank project" "Project's settings" "$WORK/again.png"
read -r _ _ _ TALL < <(window_rect "Project's settings")
drive answer task 6 >/dev/null
drive answer file "$CLIP" >/dev/null
drive key 13 >/dev/null
drive settle >/dev/null
read -r _ _ _ SHORT < <(window_rect "Project's settings")
check "the wizard lost the tiles' room ($TALL -> $SHORT)" above "$TALL" "$SHORT"
check "OCR finds the title after the import" seen "Project title" "Project's settings" "$WORK/imported.png"
check "the tiles are gone" test -z "$(grep "Blank project" "$WORK/ocr.txt")"
drive answer clear >/dev/null
check_eq "Cancel pressed" true "$(drive answer modal CWizardProjectSettingsDlg 2 | json .pressed)"
drive settle >/dev/null
check_eq "no project after Cancel" 0 "$(drive dump model | json '.projects | length')"

# ---- a blank project, then "Insert template"
drive answer modal CObjectPositionWizard 1 --standing >/dev/null
drive answer modal CWizardProjectSettingsDlg 1 '{"mode":1,"title":"With template"}' >/dev/null
drive command 22012 >/dev/null
M=$(drive dump model)
check_eq "blank project keeps the remembered size" "[1280,720]" "$(echo "$M" | jq -c '.scenes[0].size')"
# Unanswered, the templates dialog lists the category and its template; Escape inserts nothing.
drive command 22148 >/dev/null
drive settle >/dev/null
check "templates dialog on the X server" grep -q '"Templates"' <(xwininfo -root -tree)
check "OCR finds its buttons" seen "Apply settings" "Templates" "$WORK/templates.png"
check "and the import button" grep -q "Import templates" "$WORK/ocr.txt"
# The preview page above the list (the splitter's upper pane) shows the selected template's own
# first frame, paused: the scene's dark background above and its blue ellipse in the lower half.
UI=$(drive dump ui)
VIDEO=$(echo "$UI" | jq -c '[.. | objects | select(.class? == "CPreviewFileWizardVideo")][0].rect')
check "the preview's video window is listed ($VIDEO)" test -n "$VIDEO" -a "$VIDEO" != null
read -r VL VT VR VB < <(echo "$VIDEO" | jq -r 'map(tostring) | join(" ")')
LIST=$(echo "$UI" | jq -c '[.. | objects | select(.ctrl? == 1266 and .class? == "SysListView32")][0].rect')
check "the list lies below the preview ($LIST)" test "$(echo "$LIST" | jq '.[1]')" -ge "$VB"
check_eq "a splitter holds them" 1 "$(echo "$UI" | jq '[.. | objects | select(.ctrl? == 2258 and .class? == "Static")] | length')"
VW=$((VR - VL)) VH=$((VB - VT))
pixel() { convert "$WORK/screen.png" -format "%[hex:u.p{$1,$2}]" info: | cut -c1-6; }
SHOWN=0
for _ in $(seq 1 60); do
    drive settle >/dev/null
    screen
    crop "$WORK/templates_preview.png" "$VL" "$VT" "$VW" "$VH"
    BLUE=$(near "$WORK/templates_preview.png" '#0000ff' 15%)
    if above "$BLUE" $((VW * VH / 8)); then
        SHOWN=1
        break
    fi
done
check_eq "the preview shows the template's picture" 1 "$SHOWN"
check "its ellipse fills much of the lower half ($BLUE px)" above "$BLUE" $((VW * VH / 8))
LOW=$(pixel $((VL + VW / 2)) $((VT + VH * 7 / 8)))
check "blue at the ellipse's centre ($LOW)" test "$((16#${LOW:0:2} < 16 && 16#${LOW:2:2} < 16 && 16#${LOW:4:2} > 240))" = 1
HIGH=$(near "$WORK/templates_preview.png" '#403020' 12%)
check "the scene's own background above it ($HIGH px)" above "$HIGH" $((VW * VH / 4))
check_eq "no blue in the upper quarter" 0 "$(convert "$WORK/templates_preview.png" -crop "${VW}x$((VH / 4))+0+0" +repage \
    -alpha off -fuzz 15% -fill black +opaque '#0000ff' -fill white -opaque '#0000ff' -colorspace gray \
    -format '%[fx:round(mean*w*h)]' info:)"
cp "$WORK/screen.png" "$WORK/templates_dialog.png"
# The list shows the template's green thumbnail in its highlighted look (the selection).
read -r LL LT LR LB < <(echo "$LIST" | jq -r 'map(tostring) | join(" ")')
crop "$WORK/templates_list.png" "$LL" "$LT" $((LR - LL)) $((LB - LT))
GREEN=$(near "$WORK/templates_list.png" '#20c040' 20%)
check "the list shows the template's thumbnail ($GREEN px)" above "$GREEN" 2500
check_eq "the time text reads from the start" "00:00/00:10" "$(echo "$UI" | jq -r '[.. | objects | select(.ctrl? == 1018 and (.text? // "" | test("/00:10")))][0].text')"
# Play: the template's red rectangle (its frames 25 to 50) comes into the picture.
PLAYID=$(echo "$UI" | jq -r '[.. | objects | select(.children?) | select([.children[]? | .class?] | index("CPreviewFileWizardVideo")) | .children[] | select(.ctrl? == 2255)][0].id')
check "the play button is listed ($PLAYID)" test -n "$PLAYID" -a "$PLAYID" != null
drive click "$PLAYID" 5 5 >/dev/null
RED=0
for _ in $(seq 1 100); do
    drive settle >/dev/null
    import -window root -crop "${VW}x${VH}+$VL+$VT" +repage "$WORK/templates_playing.png"
    if above "$(near "$WORK/templates_playing.png" '#ff0000' 15%)" $((VW * VH / 20)); then
        RED=1
        break
    fi
done
check_eq "playing shows the template's later frames" 1 "$RED"
drive key 27 >/dev/null
drive settle >/dev/null
check_eq "Escape inserts nothing" 1 "$(drive dump model | json '.scenes | length')"
drive answer modal CFileWizardBG 1 '{"category":0,"template":0}' >/dev/null
drive command 22148 >/dev/null
M=$(drive dump model)
check_eq "one more scene" 2 "$(echo "$M" | json '.scenes | length')"
check_eq "it holds the template scene's two objects" 2 "$(echo "$M" | json '.scenes[1].objects')"
check_eq "and does not play on its own" false "$(echo "$M" | json '.scenes[1].enabled')"
check_eq "the current scene shows it by one duplicate over the frame" '[[2,[0,0,1280,720]]]' \
    "$(echo "$M" | jq -c '[.objects[] | [.class, (.rect | map(round))]]')"
# The canvas draws the template's ellipse (blue, the frame's lower half) through the duplicate.
WND=$(drive dump canvas | json .canvas.window)
drive render "$WND" "$WORK/template_canvas.png" >/dev/null
check "the template's ellipse is drawn" above "$(near "$WORK/template_canvas.png" '#0000ff' 10%)" 20000
screen
cp "$WORK/screen.png" "$WORK/template.png"

# ---- the object position wizard
drive answer clear >/dev/null
drive command 22155 >/dev/null
drive settle >/dev/null
check "position wizard on the X server" grep -q '"Object position settings"' <(xwininfo -root -tree)
check "OCR finds the rules" seen "manual position" "Object position settings" "$WORK/position.png"
drive key 27 >/dev/null
drive settle >/dev/null
COUNT=$(drive dump model | json '.objects | length')
check_eq "Escape adds nothing" 1 "$COUNT"
drive answer modal CObjectPositionWizard 1 '{"rule":"To manual position","position":3000,"duration":5000}' >/dev/null
drive command 22155 >/dev/null
WND=$(drive dump canvas | json .canvas.window)
drive drag "$WND" 300 200 500 350 >/dev/null
drive settle >/dev/null
M=$(drive dump model)
RATE=$(echo "$M" | json '.scenes[0].rate')
check_eq "the rectangle starts at 0" 0 "$(echo "$M" | json '[.objects[] | select(.class == 11)][-1].start')"
check_eq "and lasts 3 s" "$(awk -v r="$RATE" 'BEGIN { printf "%d", r * 3 + 0.5 }')" \
    "$(echo "$M" | json '[.objects[] | select(.class == 11)][-1].duration')"
screen
cp "$WORK/screen.png" "$WORK/rectangle.png"
drive answer task 7 >/dev/null
stop
scenario_end new_project
