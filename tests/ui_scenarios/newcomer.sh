#!/bin/bash
# A new user's first project in the running program under Xvfb: a new project made 1080p at
# 25 fps (the canvas fits the new size at once), two clips overlapping by 26 frames, a picture, a
# text typed "Hello!", a rectangle (the properties window shows each drawn object), an effect that
# keeps within its clip, a wipe at the first clip's end lasting the default transition length, a
# key point, undo and redo, save as (the project is no longer modified), close without a question,
# reopen and preview. The timeline ruler's labels, read by tesseract, count at 25 fps; no box
# shows empty words and the toolkit does not complain.
#
# usage: newcomer.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
D=$WORK/data
for spec in "c1 testsrc2 10" "c2 testsrc 8"; do
    set -- $spec
    ffmpeg -v error -y -f lavfi -i "$2=size=1920x1080:rate=25:duration=$3" -c:v libx264 \
        -pix_fmt yuv420p "$D/$1.mp4" || fail "$1"
done
ffmpeg -v error -y -f lavfi -i "color=c=orange:s=640x360" -frames:v 1 "$D/picture.png" || fail "png"
model() { drive dump model; }
objects() { model | json "[.objects[] | select($1)]"; }
grid_rows() { drive dump grid | json '.grid.rows | length'; }

start
drive settle >/dev/null
drive answer modal CWizardProjectSettingsDlg 1 >/dev/null
drive command 22012 >/dev/null
drive settle >/dev/null
check_eq "a new project" 1 "$(model | json '.projects | length')"

# 1080p at 25 fps; the canvas fits the new frame at once.
drive grid set '"Project settings/Scene'"'"'s size"' "Full HD 1920x1080 pixels (16:9)" >/dev/null
drive grid set '"Project settings/Frame rate"' "25 fps" >/dev/null
drive settle >/dev/null
check_eq "25 fps" 25 "$(model | json '.scenes[0].rate')"
check_eq "the rate box" "25 fps" "$(drive dump grid | json '[.. | objects | select(.caption? == "Frame rate")][0].value')"
SW=$(drive dump ui | json .scene_window)
check "the paper fits in the canvas" test "$(echo "$SW" | jq '.paper[0] >= .canvas[0] and
    .paper[1] >= .canvas[1] and .paper[2] <= .canvas[2] and .paper[3] <= .canvas[3]')" = true

# Two clips: the second starts at frame 224, 26 frames before the first (250 frames) ends.
drive answer file "$D/c1.mp4" >/dev/null
drive command 22162 >/dev/null
drive settle >/dev/null
TL=$(drive dump timeline)
TRACK=$(echo "$TL" | json .timeline.track)
TWIN=$(echo "$TL" | json .timeline.window)
ruler_click() { # the ruler's x of a frame
    local tl x y
    tl=$(drive dump timeline)
    x=$(echo "$tl" | json ".timeline | .trackRect[0] + ($1 - .view[0]) * .pixelsPerFrame + 0.5 | floor")
    y=$(echo "$tl" | json '.timeline | (.rulerRect[1] + .rulerRect[3]) / 2 | floor')
    drive click "$TRACK" "$x" "$y" >/dev/null
    drive idle-timers "$TWIN" >/dev/null
}
click_block() { # a click in the middle of an object's block in the timeline
    local rect tl n
    # Rows beyond the track area's room come into view with Ctrl+wheel.
    for n in $(seq 1 20); do
        tl=$(drive dump timeline)
        rect=$(echo "$tl" | json "[.timeline.rows[].blocks[] | select(.object == $1)][0].rect")
        if [ "$(echo "$rect" | json '.[3]')" -le 0 ]; then
            drive wheel "$TRACK" 400 100 120 ctrl >/dev/null
        elif [ "$(echo "$rect" | json '.[3]')" -gt "$(echo "$tl" | json '.timeline.trackRect[3]')" ]; then
            drive wheel "$TRACK" 400 100 -120 ctrl >/dev/null
        else
            break
        fi
        drive settle >/dev/null
    done
    drive click "$TRACK" "$(echo "$rect" | json '(.[0] + .[2]) / 2 | floor')" \
        "$(echo "$rect" | json '(.[1] + .[3]) / 2 | floor')" >/dev/null
    drive settle >/dev/null
}
ruler_click 224
check_eq "the cursor at 224" 224 "$(drive dump timeline | json .timeline.cursor)"
drive answer file "$D/c2.mp4" >/dev/null
drive command 22162 >/dev/null
drive settle >/dev/null
VIDEOS=$(objects '.class == 33')
check_eq "two clips" 2 "$(echo "$VIDEOS" | jq length)"
check_eq "their spans" "0 250|224 200" "$(echo "$VIDEOS" | json 'map("\(.start) \(.duration)") | sort | join("|")')"
C1=$(echo "$VIDEOS" | json '[.[] | select(.start == 0)][0].id')

# A picture, a text typed with Shift and a rectangle: each drawn object shows in the properties.
CANVAS=$(drive dump canvas | json .canvas.window)
drive answer file "$D/picture.png" >/dev/null
drive command 22157 >/dev/null
drive settle >/dev/null
PICTURES=$(objects '.class == 31' | jq length)
check_eq "a picture" 1 "$PICTURES"
if [ "$PICTURES" != 1 ]; then
    drive dump ui | jq -c '{modals, scene_window}' | cut -c1-600
    grep -a -h -E 'Message|fail|refus' "$LOGS"/* | tail -15
fi
drive command 22160 >/dev/null
drive drag "$CANVAS" 200 150 500 230 steps 4 >/dev/null
drive settle >/dev/null
check "the properties show the new text" above "$(grid_rows)" 0
for key in "0x48 shift" 0x45 0x4C 0x4C 0x4F "0x31 shift"; do
    drive key $key to "$CANVAS" >/dev/null
done
drive key 0x1B to "$CANVAS" >/dev/null
drive settle >/dev/null
check_eq "the text typed" "Hello!" "$(objects '.class == 36' | json '.[0].text')"
drive command 22155 >/dev/null
drive drag "$CANVAS" 300 300 450 380 steps 4 >/dev/null
drive settle >/dev/null
check "the properties show the new rectangle" grep -q -i "rectangle" \
    <<<"$(drive dump grid | json '[.grid.rows[] | select(.category) | .caption] | join("|")')"

# An effect on the first clip keeps within it; a wipe on it lasts one second at its end.
click_block "$C1"
drive command 35067 >/dev/null
drive settle >/dev/null
EFFECT=$(objects ".class == 1307")
check_eq "the effect: from the cursor to its clip's end" "224 26" "$(echo "$EFFECT" | json '.[0] | "\(.start) \(.duration)"')"
# The clip stays open after the effect: the wipe goes to its end.
drive command 35092 >/dev/null
drive settle >/dev/null
WIPE=$(objects ".class == 1501")
check_eq "the wipe: one second at the clip's end" "225 25" "$(echo "$WIPE" | json '.[0] | "\(.start) \(.duration)"')"

# A key point on the effect's "Extend the bounderies" at the cursor, then undo and redo.
key_icon() {
    drive dump grid | json '[.. | objects | select(.caption? == "Extend the bounderies")][0] |
        [.buttons[] | select(.id == 6)][0].icon'
}
click_block "$(echo "$EFFECT" | json '.[0].id')"
NO_KEY=$(key_icon)
check "a key point set" test "$(drive grid button '".../Extend the bounderies"' 6 | json .ok)" = true
drive settle >/dev/null
KEY=$(key_icon)
check "the row shows its key point ($NO_KEY -> $KEY)" test "$KEY" != "$NO_KEY"
COUNT=$(model | json '.objects | length')
drive key 0x5A ctrl to "$CANVAS" >/dev/null
drive settle >/dev/null
check_eq "undone" "$NO_KEY" "$(key_icon)"
drive key 0x59 ctrl to "$CANVAS" >/dev/null
drive settle >/dev/null
check_eq "redone" "$KEY" "$(key_icon)"
check_eq "no object lost" "$COUNT" "$(model | json '.objects | length')"

# The ruler counts at 25 fps: its labels, read back, lie a constant number of frames apart.
TL=$(drive dump timeline)
screen
read -r X1 Y1 X2 Y2 < <(drive dump ui | jq -r --argjson t "$TRACK" \
    '[.. | objects | select(.id? == $t)][0].rect | map(tostring) | join(" ")')
read -r RL RT RR RB < <(echo "$TL" | json '.timeline.rulerRect | map(tostring) | join(" ")')
crop "$WORK/ruler.png" $((X1 + RL)) $((Y1 + RT)) $((RR - RL)) $((RB - RT))
convert "$WORK/ruler.png" -resize 300% -colorspace gray "$WORK/ruler3.png"
LABELS=$(OMP_THREAD_LIMIT=1 tesseract "$WORK/ruler3.png" - --psm 7 2>/dev/null |
    grep -oE '[0-9]{2}:[0-9]{2}\.[0-9]{2}')
FRAMES=$(echo "$LABELS" | awk -F'[:.]' '{ print ($1 * 60 + $2) * 25 + $3 }')
STEPS=$(echo "$FRAMES" | awk 'NR > 1 { print $1 - prev } { prev = $1 }' | sort -n -u)
check "three labels or more ($(echo $LABELS))" test "$(echo "$LABELS" | grep -c .)" -ge 3
# A label the reader missed doubles one step; at another rate the steps disagree.
check "labels a whole number of steps apart at 25 fps ($(echo $STEPS))" test -z \
    "$(echo "$STEPS" | awk 'NR == 1 { s = $1 } s <= 0 || $1 % s != 0')"
check "no frame field of 25 or more" test -z "$(echo "$LABELS" | awk -F. '$2 >= 25')"

# Save as: no longer modified; closing asks nothing; reopened, it is the same project.
P=$WORK/first.vproj
drive answer file "$P" >/dev/null
drive command 22017 >/dev/null
drive settle >/dev/null
check_eq "saved, not modified" false "$(model | json '.projects[0].modified')"
BEFORE=$(model | jq -S '[.objects[] | {class, start, duration}]')
drive command 22014 >/dev/null
drive settle >/dev/null
check_eq "closed" 0 "$(model | json '.projects | length')"
check "no save question at the close" test -z "$(grep -a 'changed and not saved' "$LOGS"/*)"
drive answer file "$P" >/dev/null
drive command 22013 >/dev/null
drive settle >/dev/null
check "reopened with its objects" test "$(model | jq -S '[.objects[] | {class, start, duration}]')" = "$BEFORE"
check_eq "still 25 fps" 25 "$(model | json '.scenes[0].rate')"

# Preview: the player runs through the scene.
# A loaded machine fills the player's buffer of 1080p frames slowly: each wait answers after ten
# seconds at most, and the preview must keep playing between them.
drive command 7023 >/dev/null
for n in 1 2 3 4; do
    WAITED=$(drive player wait 2000) && break
    [ "$(drive player state | json .state)" = 1 ] || break
done
if ! drive player wait 2000 >/dev/null; then
    fail "the preview did not reach two seconds ($WAITED; $(drive player state))"
    grep -a -h -i -E 'fail|preview|player' "$LOGS"/* | tail -20
fi
drive player pause >/dev/null
drive settle >/dev/null

EMPTY=$(grep -a -h -E 'Message: [^:]*: *$' "$LOGS"/*)
check "no box without words ($EMPTY)" test -z "$EMPTY"
MISSING=$(grep -a -h 'has no text in the language files' "$LOGS"/*)
check "no missing texts ($MISSING)" test -z "$MISSING"
quit
scenario_end newcomer
