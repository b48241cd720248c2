#!/bin/bash
# The automation channel's replies, byte for byte: a fixed run of requests (every dump, the reply
# forms of the other verbs, error replies) on the start page and on the objects fixture, each reply
# compared with the one kept in replies/ (the work folder's path written as @WORK@, the autosave
# folder's GUID as @GUID@). A deliberate
# change of what a reply holds records them again:
#   AUTOMATION_REPLIES_RECORD=1 tests/ui_scenarios/automation_replies.sh QUILLCUT QCDRIVE QCEXPORT
#
# usage: automation_replies.sh QUILLCUT QCDRIVE QCEXPORT
QUILLCUT=$1 QCDRIVE=$2 QCEXPORT=$3
. "$(dirname "$0")/lib.sh"
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed"
REPLIES=$(cd "$(dirname "$0")" && pwd)/replies
RECORD=${AUTOMATION_REPLIES_RECORD:-}
[ -n "$RECORD" ] && mkdir -p "$REPLIES"
step=0
# reply NAME WORDS...: the reply to the request, kept (when recording) or compared.
reply() {
    local name=$1 got
    shift
    step=$((step + 1))
    # The scopes pane's data state follows the histogram service's own thread: not kept.
    got=$(drive "$@" | sed -e "s#$WORK#@WORK@#g" \
        -e 's#[0-9A-F]\{8\}-[0-9A-F]\{4\}-[0-9A-F]\{4\}-[0-9A-F]\{4\}-[0-9A-F]\{12\}#@GUID@#g' \
        -e 's#"state":[0-3],"source_mode"#"state":@STATE@,"source_mode"#g' \
        -e 's#"has_result":\(true\|false\)#"has_result":@RESULT@#g')
    local file
    file=$REPLIES/$(printf %02d "$step")-$name.json
    if [ -n "$RECORD" ]; then
        printf '%s\n' "$got" >"$file"
    elif [ ! -f "$file" ]; then
        fail "$name: no kept reply $(basename "$file")"
    elif [ "$(cat "$file")" != "$got" ]; then
        fail "$name: reply differs from $(basename "$file")"
        # Where the bytes part, with some context on both sides.
        local at
        at=$(cmp <(printf '%s\n' "$got") "$file" | awk '{ print $5 + 0 }')
        echo "  kept: ...$(tail -c +$((at > 120 ? at - 120 : 1)) "$file" | head -c 240)..."
        echo "  got:  ...$(printf '%s\n' "$got" | tail -c +$((at > 120 ? at - 120 : 1)) | head -c 240)..."
    fi
    LAST=$got
}

# ---- the start page ----
start
reply ready ready
reply ui-start dump ui
reply model-empty dump model
reply markup-start dump markup 2314
reply update-minimize update 22310
reply control-ribbon control 22310 get
reply unknown-request launch
reply bad-command command x
reply canvas-start dump canvas
reply grid-start dump grid
reply timeline-start dump timeline
reply player-start player state
reply tab tab 22050
reply tab-refused tab 22019
reply gallery control 22200 get
reply gallery-select control 22200 select 3
reply drop-down control 24608 execute
reply ui-drop-down dump ui
reply minimize control 22310 execute
reply ui-minimized dump ui
reply answer-task answer task 6 check
reply answer-bad answer color zz
reply show-search show search 'Search objects'
reply show-meter show meter 1,0.4 0.85,0.5
reply ui-showcase dump ui
quit

# ---- the objects fixture ----
objects_fixture
start "$WORK/data/objects.vproj"
reply settle settle
reply caching-idle caching idle
reply ui-project dump ui
reply model-project dump model
reply canvas dump canvas
CANVAS=$LAST
WND=$(echo "$CANVAS" | json .canvas.window)
SMALL=$(echo "$CANVAS" | json '.canvas.objects[] | select(.rect == [80,60,240,180]) | .id')
reply hit hit "$WND" 20 20
reply select select "$SMALL"
reply canvas-selected dump canvas
reply grid dump grid
reply timeline dump timeline
TIMELINE=$(echo "$LAST" | json .timeline.window)
reply idle-timers idle-timers "$TIMELINE"
reply player player state
reply zoom-slider control 22112 get
reply zoom-set control 22112 set-pos 1000
reply canvas-zoomed dump canvas
reply pane-float pane 112 float
reply pane-unknown pane 9999 float
reply ui-pane dump ui
reply render render "$WND" "$WORK/canvas.png"
reply model-final dump model
quit

scenario_end automation_replies
