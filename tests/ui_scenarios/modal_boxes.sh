#!/bin/bash
# Boxes and dialogs shown as a user sees them (not an unattended run): a dialog or a question that
# a request opened is listed by "dump ui" with its class, title, words and buttons while other
# requests are served; "answer" presses a button of the open one, and the request that opened it
# then gets its reply; SIGTERM with a question open cancels it and ends the program within 5 s
# with status 0, saving nothing.
#
# usage: modal_boxes.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"
unset QUILLCUT_UNATTENDED
# An attended start checks the cloud service: its host is one on this machine that takes no calls.
seed_setting CloudServiceHost 127.0.0.1:9
modals() { drive dump ui | json '.modals'; }
# Waits (by asking, at most 100 times) until the innermost open window is of the kind.
wait_modal() {
    local i
    for i in $(seq 1 100); do
        [ "$(modals | json '.[-1].kind // empty')" = "$1" ] && return 0
    done
    return 1
}

start
drive settle >/dev/null
check_eq "nothing open at first" 0 "$(modals | jq length)"

# The new-project wizard opened by a command: listed, answered from outside.
drive command 22012 >"$WORK/new.json" &
OPENER=$!
check "the wizard is listed" wait_modal dialog
M=$(modals)
check "its class ($(echo "$M" | json '.[-1].class'))" grep -q CWizardProjectSettingsDlg <<<"$M"
check "its OK button" test "$(echo "$M" | json '[.[-1].buttons[] | select(.id == 1)] | length')" = 1
check_eq "pressed" true "$(drive answer modal CWizardProjectSettingsDlg 1 | json .pressed)"
wait "$OPENER"
check_eq "the command that opened it got its reply" true "$(json .ok <"$WORK/new.json")"
check_eq "a project" 1 "$(drive dump model | json '.projects | length')"

# A question opened by a change of the frame rate: in words, with its buttons; other requests
# are served while it is open.
drive grid set '"Project settings/Frame rate"' "25 fps" >"$WORK/set.json" &
SETTER=$!
check "the question is listed" wait_modal task
M=$(modals)
check_eq "its title" Confirmation "$(echo "$M" | json '.[-1].title')"
check "its words ($(echo "$M" | json '.[-1].text'))" grep -q "frame rate" <<<"$(echo "$M" | json '.[-1].text')"
check_eq "Yes and No" "6 7" "$(echo "$M" | json '[.[-1].buttons[].id] | map(tostring) | join(" ")')"
check_eq "the rate unchanged while it is open" 30 "$(drive dump model | json '.scenes[0].rate')"
check_eq "Yes pressed" true "$(drive answer task 6 | json .pressed)"
wait "$SETTER"
check_eq "the change got its reply" true "$(json .ok <"$WORK/set.json")"
check_eq "the rate taken" 25 "$(drive dump model | json '.scenes[0].rate')"
check_eq "the rate box shows it" "25 fps" \
    "$(drive dump grid | json '[.. | objects | select(.caption? == "Frame rate")][0].value')"
check_eq "nothing open" 0 "$(modals | jq length)"
screen

# SIGTERM with a question open: the question is cancelled, nothing is saved, the program ends.
drive grid set '"Project settings/Frame rate"' "50 fps" >/dev/null &
check "a second question is listed" wait_modal task
PROJECT=$(drive dump model | json '.projects[0].path')
stop
check "nothing saved ($PROJECT)" test ! -e "$PROJECT"
check "the question was cancelled, not answered" \
    test -z "$(grep -a 'Message answered' "$LOGS"/* 2>/dev/null)"
scenario_end modal_boxes
