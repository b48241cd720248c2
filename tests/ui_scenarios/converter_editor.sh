#!/bin/bash
# The converter's editor panel under Xvfb: the export window's Edit video opens "Cutting and
# splitting" over the scene's output; keys move the cursor and the selection, Cut region cuts 1-3 s
# out, a marker goes in, Apply changes closes; the export then leaves the two seconds out
# (ffprobe frame counts and framemd5 against the uncut export with those frames removed).
#
# usage: converter_editor.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
[ -n "${SCENARIO_TRACE:-}" ] && set -x
export SDL_AUDIODRIVER=dummy
panel() { drive dump ui | json ".editor_panel | $1"; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"; }
rate() { ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1"; }
# The panel's video as shown on the screen, the frame's area inside it (fitted, centred):
# shown_frame PNG FRAME_WIDTH FRAME_HEIGHT
shown_frame() {
    screen
    local vx vy vr vb cw ch cx cy
    read -r vx vy vr vb < <(panel '.player.video_rect | map(tostring) | join(" ")')
    read -r cw ch cx cy < <(awk -v vw="$((vr - vx))" -v vh="$((vb - vy))" -v fw="$2" -v fh="$3" 'BEGIN {
        s = vw / fw; if (vh / fh < s) s = vh / fh
        w = int(fw * s + 0.5); h = int(fh * s + 0.5)
        printf "%d %d %d %d", w, h, int((vw - w) / 2), int((vh - h) / 2) }')
    crop "$1" "$((vx + cx + 2))" "$((vy + cy + 2))" "$((cw - 4))" "$((ch - 4))"
}
# The best PSNR of a shown frame against frames N-2..N+2 of a file, scaled to it:
# best_psnr SHOWN FILE N
best_psnr() {
    local best=0 n psnr size
    size=$(identify -format "%wx%h" "$1")
    for n in $(($3 - 2)) $(($3 - 1)) "$3" $(($3 + 1)) $(($3 + 2)); do
        [ "$n" -lt 0 ] && continue
        ffmpeg -v error -y -i "$2" -vf "select=eq(n\\,$n),scale=${size%x*}:${size#*x}" -frames:v 1 \
            "$WORK/ref_frame.png" || continue
        psnr=$(compare -metric PSNR "$1" "$WORK/ref_frame.png" null: 2>&1 | awk '{ print $1 }')
        [ "$psnr" = inf ] && psnr=100
        above "$psnr" "$best" && best=$psnr
    done
    echo "$best"
}
# Pixels of the zone marks' colours (the mark of a cut area, selected or not) in the marker strip
# at the top of the panel's ruler.
zone_mark_pixels() {
    screen
    local rl rt rr rb
    read -r rl rt rr rb < <(drive dump ui | jq -r --argjson e "$E" '[.. | objects |
        select(.id? == $e)][0] | [.. | objects | select(.class? == "CTimeLine")][0].rect |
        map(tostring) | join(" ")')
    crop "$WORK/ruler_strip.png" "$rl" "$rt" "$((rr - rl))" 10
    echo $(($(near "$WORK/ruler_strip.png" '#c08040' 8%) + $(near "$WORK/ruler_strip.png" '#905000' 8%)))
}
# The grey deviation of the clip row of the panel's ruler (below its 30 px scale line).
clip_row_deviation() {
    screen
    local rl rt rr rb
    read -r rl rt rr rb < <(drive dump ui | jq -r --argjson e "$E" '[.. | objects |
        select(.id? == $e)][0] | [.. | objects | select(.class? == "CTimeLine")][0].rect |
        map(tostring) | join(" ")')
    crop "$WORK/clip_row.png" "$((rl + 80))" "$((rt + 34))" "$((rr - rl - 100))" 100
    deviation "$WORK/clip_row.png"
}
export_once() { # export_once NAME: runs Export project, the written file's path on stdout
    rm -f "$HOME"/Videos/*.mp4
    drive answer task 1 >/dev/null                # "Conversion was completed"
    drive command 25036 >/dev/null
    drive converter wait idle >"$WORK/$1.json" || fail "converter wait idle ($1)"
    local out
    out=$(json '.converter.run.written[0] // empty' <"$WORK/$1.json")
    [ -n "$out" ] && [ -f "$out" ] || fail "no written file ($1)"
    mv "$out" "$WORK/$1.mp4"
    [ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/$1.mp4" "$SCENARIO_KEEP/"
    echo "$WORK/$1.mp4"
}

# The objects fixture, its lower clip with a sound track (the panel draws its waveform).
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v ffv1 -pix_fmt bgra \
    -c:a flac "$WORK/data/a.mkv" || fail "a.mkv"
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v ffv1 -pix_fmt bgra \
    "$WORK/data/b.mkv" || fail "b.mkv"
"$QCEXPORT" --make-fixture objects "$WORK/data" >/dev/null || fail "fixture"
mkdir -p "$WORK/shots"
seed_setting ScreenShotFolder "$WORK/shots"        # typed without its separator
start "$WORK/data/objects.vproj"
drive settle >/dev/null
drive tab 22019 >/dev/null
check_eq "the export window" converter "$(drive dump ui | json .working)"
FULL=$(export_once full)

drive command 25045 >/dev/null
E=$(panel .window)
check "the panel is open" above "${E:-0}" 0
check_eq "not in audio mode" false "$(panel .audio_mode)"
D=$(panel .output_duration)
check_eq "the output is the 2 s scene" 2000 "$D"
check_eq "the player has the joined output" "true " "$(panel '"\(.player.media) \(.player.path)"')"
drive key 32 to "$E" >/dev/null                   # Space: the output plays
drive player wait 500 >/dev/null || fail "the joined output did not play to 0.5 s"
drive key 32 to "$E" >/dev/null
check_eq "the output's picture" "true 2" "$(panel '"\(.player.picture) \(.player.state)"')"
drive key 36 to "$E" >/dev/null                   # Home
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do            # Right: one frame (1/25 s) each
    drive key 39 to "$E" >/dev/null
done
# Before anything played: the video shows the output's picture at the cursor (0.48 s), not black.
check_eq "paused at the cursor" "2 480" "$(panel '"\(.player.state) \(.player.position | round)"')"
shown_frame "$WORK/at_cursor.png" 320 240
cp "$WORK/screen.png" "$WORK/converter_editor_cursor.png"
check "the video at the cursor is not black" above "$(deviation "$WORK/at_cursor.png")" 0.1
P=$(best_psnr "$WORK/at_cursor.png" "$FULL" 12)
check "the video shows the output's frame at 0.48 s (PSNR $P dB)" above "$P" 16
check_eq "no zone mark before a cut" 0 "$(zone_mark_pixels)"
# The clip's box on the ruler carries the output's picture.
check "the clip's box shows a picture" above "$(clip_row_deviation)" 0.1
drive key 39 ctrl shift to "$E" >/dev/null        # Ctrl+Shift+Right: the end 1 s later
round() { awk '{ for (i = 1; i <= NF; ++i) printf "%s%.3f", (i > 1 ? "," : ""), $i; print "" }'; }
check_eq "selection (0.48, 1.48) s" "0.480,1.480" "$(panel '.selection | map(tostring) | join(" ")' | round)"
# Panes truncate to whole ms: twelve frame steps may land a hair below 0.48 s.
check "the start pane" grep -Eq "^Start selection: 00:00:00.4(79|80)$" <<<"$(panel '.status[1]')"
drive command 1263 to "$E" >/dev/null             # Cut region
check_eq "one zone" 1 "$(panel '.zones | length')"
check_eq "the zone (0.48, 1.0) s" "0.480,1.000" "$(panel '[.zones[0].start, .zones[0].length] | map(tostring) | join(" ")' | round)"
check_eq "the output 1 s shorter" 1000 "$(panel '.output_duration | round')"
# The picture after the cut: the cursor at the cut (0.48 s of the shorter output) shows the frame
# that followed the cut (1.48 s of the full output).
shown_frame "$WORK/after_cut.png" 320 240
P=$(best_psnr "$WORK/after_cut.png" "$FULL" 37)
check "after the cut the video shows the frame of 1.48 s (PSNR $P dB)" above "$P" 16
drive key 39 to "$E" >/dev/null                   # one frame on: 0.52 s
# The cut area's mark on the ruler, at the cut; the cursor stood on it until it moved.
MARK=$(zone_mark_pixels)
check "the zone's mark is drawn on the ruler ($MARK pixels)" above "$MARK" 4
cp "$WORK/screen.png" "$WORK/converter_editor_zone.png"
drive command 1136 to "$E" >/dev/null             # Add marker at the cursor
check_eq "one marker at 0.52 s shown" 0.520 "$(panel '.markers[0].display' | round)"
check_eq "stored 1 s later in the source" 1.520 "$(panel '.markers[0].source' | round)"
# The pages beside the ruler: Add marker showed the Markers page with the marker's line; its Add
# button on the page adds one more at the cursor, its Delete removes the current one; the Cut
# Areas tab shows the zone's line again.
check_eq "the markers page shown by Add marker" 1 "$(panel .page)"
check_eq "the marker's line" "Marker at - 00:00:00.520" "$(panel '.marker_lines[0]')"
drive control 1136 execute to "$E" >/dev/null
check_eq "the page's Add: a second marker" 2 "$(panel '.markers | length')"
drive control 1288 execute to "$E" >/dev/null
check_eq "the page's Delete: one left" 1 "$(panel '.markers | length')"
drive tab 1298 0 >/dev/null || fail "the Cut Areas tab"
check_eq "the zones page" "0 1" "$(panel '"\(.page) \(.zone_lines | length)"')"
drive key 36 to "$E" >/dev/null
# Read from the screen until the panel has painted the zone's line.
check "the zone's line in the list" \
    seen "00:00:00\.4\(79\|80\) - 00:00:01\.48" "Cutting and splitting" "$WORK/panel.png"
cp "$WORK/screen.png" "$WORK/converter_editor.png"
check "the panel is not blank" above "$(deviation "$WORK/panel.png")" 0.02
check "a time label on the ruler" grep -q "00:0" "$WORK/ocr.txt"
drive command 1150 to "$E" >/dev/null             # Apply changes
check_eq "the panel closed" null "$(drive dump ui | json '.editor_panel.window // null')"

CUT=$(export_once cut)
R=$(rate "$FULL")
FPS=$(awk -v r="$R" 'BEGIN { split(r, p, "/"); print p[1] / p[2] }')
check_eq "one second of frames fewer" "$(awk -v n="$(frames "$FULL")" -v f="$FPS" 'BEGIN { print n - f }')" \
    "$(frames "$CUT")"
# The lossy output decodes a little differently after the cut: every frame of the cut export
# against the uncut one with frames 12-36 (0.48-1.48 s) taken out, by SSIM (a frame off by one
# scores below 0.8).
ffmpeg -v error -i "$CUT" -i "$FULL" -lavfi "[1:v]select='not(between(n,12,36))',setpts=N/FRAME_RATE/TB[b];[0:v]setpts=N/FRAME_RATE/TB[a];[a][b]ssim=stats_file=$WORK/ssim.txt" -f null - \
    || fail "ssim"
MIN=$(awk '{ split($5, a, ":"); if (min == "" || a[2] < min) min = a[2] } END { print min }' "$WORK/ssim.txt")
check "the frames are the uncut ones without 0.48-1.48 s (least SSIM $MIN)" above "$MIN" 0.95

# The panel a second time over the same output: it opens on the cut it wrote and plays the
# shorter output.
drive command 25045 >/dev/null
E=$(panel .window)
check "the panel opens again" above "${E:-0}" 0
check_eq "again: the cut area listed" "0.480,1.000" "$(panel '[.zones[0].start, .zones[0].length] | map(tostring) | join(" ")' | round)"
check_eq "again: the output 1 s shorter" 1000 "$(panel '.output_duration | round')"
drive key 36 to "$E" >/dev/null
drive key 32 to "$E" >/dev/null                   # Space: the shorter output plays
drive player wait 600 >/dev/null || fail "the panel's second run did not play to 0.6 s"
drive key 32 to "$E" >/dev/null
check_eq "again: paused with a picture" "true 2" "$(panel '"\(.player.picture) \(.player.state)"')"
shown_frame "$WORK/again.png" 320 240
N=$(drive player state | json '.presentedMs / 40 | round')
P=$(best_psnr "$WORK/again.png" "$CUT" "$N")
check "again: the video shows the cut output's frame $N (PSNR $P dB)" above "$P" 16
drive command 2 to "$E" >/dev/null                # Cancel
check_eq "the panel closed again" null "$(drive dump ui | json '.editor_panel.window // null')"

# ---- the canvas's "Cutting and splitting" on the lower video object: the same panel over the
# object's own descriptor; the cut comes back as the object's delete zone
drive answer clear >/dev/null
drive tab 22050 >/dev/null
check_eq "the editor page back" editor "$(drive dump ui | json .working)"
drive select 1 >/dev/null || fail "select the video object"
drive settle >/dev/null
speed() { drive dump grid | json '[.grid.rows[] | .. | objects | select(.caption? == "Speed (%)")][0] | .value'; }
check "the object plays at 200 %" \
    test "$(drive grid set '"Video object settings/Speed (%)"' 200 | json .ok)" = true
drive settle >/dev/null
check_eq "its speed" 200 "$(speed)"
drive command 24603 >/dev/null
E=$(panel .window)
check "the panel over the object" above "${E:-0}" 0
# The panel's copy of the object plays its whole source once at normal speed.
check_eq "the copy at 100 %, played once" "1 2" "$(panel '"\(.strip.copy_speed) \(.strip.copy_loop)"')"
check_eq "its output is the object's source" "$(drive dump model | json '.objects[] | select(.id == 1) | .media_ms')" \
    "$(panel .output_duration)"
# The object's row is the panel's own drawing: a storyboard of the clip's frames over its
# waveform area (the lower half by default); the frames come from the thumbnail cache's readers.
check_eq "the row is drawn by the panel" "true false true" \
    "$(panel '"\(.strip.drawn) \(.strip.too_small) \(.strip.waveform)"')"
check "the storyboard has cells" above "$(panel .strip.cells)" 1
for _ in $(seq 1 40); do
    [ "$(panel .strip.pictures)" -gt 0 ] && break
    drive settle >/dev/null
done
check "the storyboard shows frames" above "$(panel .strip.pictures)" 0
# The object's sound: the caching workers compute its peaks and the row draws them once they are in.
for _ in $(seq 1 100); do
    [ "$(panel .strip.wave_progress)" = 100 ] && [ "$(panel .strip.wave_lines)" -gt 0 ] && break
    drive settle >/dev/null
done
check_eq "the peaks are computed" 100 "$(panel .strip.wave_progress)"
check "the waveform is drawn ($(panel .strip.wave_lines) lines)" above "$(panel .strip.wave_lines)" 10
check_eq "the peaks span the whole row" "$(panel '.output_duration | round')" \
    "$(panel '.strip.wave_duration | round')"
check_eq "the waveform is the row's lower half" "$(panel .strip.storyboard[3])" "$(panel .strip.wave[1])"
check_eq "the split slider shows the share" 500 "$(panel .split)"
screen
cp "$WORK/screen.png" "$WORK/converter_editor_storyboard.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/converter_editor_storyboard.png" "$SCENARIO_KEEP/"
# The storyboard button turns the frames off (no cells asked for) and on again.
drive command 2253 to "$E" >/dev/null
drive settle >/dev/null
check_eq "storyboard off: no cells" 0 "$(panel .strip.cells)"
drive command 2253 to "$E" >/dev/null
drive settle >/dev/null
check "storyboard on again" above "$(panel .strip.cells)" 1
screen
cp "$WORK/screen.png" "$WORK/converter_editor_storyboard.png"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$WORK/converter_editor_storyboard.png" "$SCENARIO_KEEP/"
# Playback in the panel: Space plays the object's source from the cursor, the player's position
# moves the cursor, Space pauses; the video shows the clip and a screenshot is the frame.
check_eq "the panel's player has the source" true "$(panel .player.media)"
drive key 36 to "$E" >/dev/null                   # Home
drive key 32 to "$E" >/dev/null                   # Space: play
check_eq "playing" true "$(panel .playing)"
drive player wait 1200 >/dev/null || fail "the panel's player did not reach 1.2 s"
drive key 32 to "$E" >/dev/null                   # Space: pause
check_eq "paused" false "$(panel .playing)"
check "the cursor followed the player ($(panel .cursor))" above "$(panel .cursor)" 1.1
check_eq "the player's state is paused" 2 "$(panel .player.state)"
check_eq "the video has a picture" true "$(panel .player.picture)"
screen
read -r VX VY VR VB < <(panel '.player.video_rect | map(tostring) | join(" ")')
crop "$WORK/panel_video.png" "$VX" "$VY" "$((VR - VX))" "$((VB - VY))"
cp "$WORK/screen.png" "$WORK/converter_editor_playing.png"
check "the video page shows the clip (not an empty box)" above "$(deviation "$WORK/panel_video.png")" 0.1
drive command 1037 to "$E" >/dev/null             # Screenshot
SHOT=$(panel .last_screenshot)
check_eq "the screenshot's name" "$WORK/shots/Screenshot_0.jpg" "$SHOT"
check_eq "a JPEG at the frame size" "JPEG 320 240" "$(identify -format '%m %w %h' "$SHOT")"
# The frame shown at the pause: testsrc2's frame of that time (25 fps), by PSNR.
N=$(drive player state | json '.presentedMs / 40 | round')
ffmpeg -v error -y -i "$WORK/data/a.mkv" -vf "select=eq(n\\,$N)" -frames:v 1 "$WORK/frame_at.png" \
    || fail "reference frame"
[ -n "${SCENARIO_KEEP:-}" ] && cp "$SHOT" "$WORK/frame_at.png" "$WORK/converter_editor_playing.png" "$SCENARIO_KEEP/"
PSNR=$(compare -metric PSNR "$SHOT" "$WORK/frame_at.png" null: 2>&1 | awk '{ print $1 }')
check "the screenshot is the clip's frame (PSNR $PSNR dB)" above "${PSNR%.*}" 20
# A second screenshot in the same panel, at another place: a file of its own with that frame.
drive key 36 to "$E" >/dev/null                   # Home, then ten frames on: 0.4 s
for _ in 1 2 3 4 5 6 7 8 9 10; do drive key 39 to "$E" >/dev/null; done
drive command 1037 to "$E" >/dev/null
SHOT2=$(panel .last_screenshot)
check_eq "the second screenshot's name" "$WORK/shots/Screenshot_1.jpg" "$SHOT2"
check "the first screenshot is kept" test -s "$SHOT"
ffmpeg -v error -y -i "$WORK/data/a.mkv" -vf "select=eq(n\\,10)" -frames:v 1 "$WORK/frame_10.png" \
    || fail "reference frame 10"
PSNR=$(compare -metric PSNR "$SHOT2" "$WORK/frame_10.png" null: 2>&1 | awk '{ print $1 }')
check "the second screenshot is the frame at 0.4 s (PSNR $PSNR dB)" above "${PSNR%.*}" 20
drive key 36 to "$E" >/dev/null
drive key 39 ctrl to "$E" >/dev/null
drive key 39 ctrl shift to "$E" >/dev/null
drive key 39 ctrl shift to "$E" >/dev/null
check_eq "selection (1, 3) s" "1.000,3.000" "$(panel '.selection | map(tostring) | join(" ")' | round)"
drive command 1263 to "$E" >/dev/null
check_eq "one zone (1, 2) s" "1.000,2.000" "$(panel '[.zones[0].start, .zones[0].length] | map(tostring) | join(" ")' | round)"
drive answer task 7 >/dev/null                    # keep the object's duration
drive command 1150 to "$E" >/dev/null
check_eq "the panel closed" null "$(drive dump ui | json '.editor_panel.window // null')"
check_eq "the object's delete zone" '[{"start":1000,"length":2000}]' \
    "$(drive dump model | jq -c '.objects[] | select(.id == 1) | .delete_zones')"
check_eq "its duration kept (2 s at 200 %)" 25 "$(drive dump model | json '.objects[] | select(.id == 1) | .duration')"
check_eq "its speed kept" 200 "$(speed)"
check_eq "no box left open" 0 "$(drive dump ui | json ".modals | length")"
drive command 22016 >/dev/null || fail "save"
drive settle >/dev/null
quit
scenario_end converter_editor
