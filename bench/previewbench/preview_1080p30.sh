#!/bin/bash
# Scene preview of the objects fixture at 1920 x 1080, 30 fps (10 s, 300 frames) in the real
# program under Xvfb, held to CPUS (default 0-3). No setting counts the rendering threads: the image
# workers follow the processor cores the program may run on (on four: three workers and the calling
# thread), and every other thread of the program shares those cores.
# Plays the scene through with the play command and prints what the player counted (frames shown
# while playing, shown after the end of their own time, never shown) beside the load average.
#
# usage: preview_1080p30.sh QUILLCUT QCDRIVE QCEXPORT [CPUS]
# (the build's programs: build/dev/src/app/quillcut, build/dev/tools/qcdrive/qcdrive,
# build/dev/tools/qcexport/qcexport). Not a test.
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3 CPUS=${4:-0-3}
. "$(dirname "$0")/../../tests/ui_scenarios/lib.sh"
export SDL_AUDIODRIVER=dummy

"$QCEXPORT" --make-fixture objects-1080p30 "$WORK/data" >/dev/null || fail "fixture"
echo "before: $(uptime)"
# The program alone is held to the cores (taskset runs it in its own process).
start() {
    taskset -c "$CPUS" "$QUILLCUT" --automation "$@" >>"$WORK/out.log" 2>&1 &
    PID=$!
    "$QCDRIVE" --socket "$SOCK" --wait 30 ready >/dev/null || fail "no ready reply"
}
start "$WORK/data/objects-1080p30.vproj"
drive settle >/dev/null
# CPU seconds of the program so far (user + system).
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$PID/stat"; }
CPU0=$(cpu)
T0=$(date +%s.%N)
drive command 7023 >/dev/null
check_eq "the scene window plays" true "$(drive dump ui | json .scene_window.playing)"
# Waits of at most 10 s each, until the position nears the end (a wait answers early when the
# preview has stopped).
# The wall time at each answer gives the clock's rate once playing.
WALL=
for T in 3000 6000 9000 9900; do
    drive player wait "$T" >/dev/null || break
    WALL="$WALL $T:$(date +%s.%N)"
done
NEAR_END=$(drive player state)
# The end of the scene stops the preview: a wait answers once it has.
drive player wait 20000 >/dev/null
drive settle >/dev/null
AT_END=$(drive player state)
T1=$(date +%s.%N)
CPU1=$(cpu)
echo "after:  $(uptime)"
# The clock is the sound device's (dummy here) and keeps to real time: frames prepared slower than
# that are shown late, one after the other, and the 10 s then take longer.
echo "played 10 s of the scene in $(awk -v a="$T0" -v b="$T1" 'BEGIN { printf "%.2f s", b - a }')" \
    "(from the play command to the stopped preview), program CPU" \
    "$(awk -v a="$CPU0" -v b="$CPU1" 'BEGIN { printf "%.2f s", b - a }')"
echo "wall seconds from position 3000 to 9000 ms:" \
    "$(echo "$WALL" | tr ' ' '\n' | awk -F: '$1 == 3000 { a = $2 } $1 == 9000 { b = $2 }
        END { if (a && b) printf "%.2f (6 s of the scene)", b - a; else print "n/a" }')"
echo "near the end: $NEAR_END"
echo "at the end:   $AT_END"
FRAMES=$(echo "$AT_END" | json .frames)
LATE=$(echo "$AT_END" | json .late)
DROPPED=$(echo "$AT_END" | json .dropped)
echo "preview 1080p30 on cpus $CPUS: $FRAMES of 300 frames shown, $LATE late, $DROPPED dropped," \
    "$(awk -v f="$FRAMES" -v a="$T0" -v b="$T1" 'BEGIN { printf "%.1f fps shown", f / (b - a) }'), clock at" \
    "$(echo "$WALL" | tr ' ' '\n' | awk -F: '$1 == 3000 { a = $2 } $1 == 9000 { b = $2 }
        END { if (a && b) printf "%.2f", 6 / (b - a); else print "n/a" }') of real time"
check "frames were shown" above "$FRAMES" 0
quit
scenario_end preview_1080p30
