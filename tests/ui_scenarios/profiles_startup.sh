#!/bin/bash
# The editor's export profiles at start-up: the running program restores every offered device
# group's and output format's profile list once ("All profiles loaded: done" in its log), makes
# the default profiles in memory only (no ".prop" file appears in the user's data folder) and
# quits with exit status 0.
#
# usage: profiles_startup.sh QUILLCUT QCDRIVE
QUILLCUT=$1 QCDRIVE=$2
. "$(dirname "$0")/lib.sh"

start
drive dump model >/dev/null || fail "no model reply"
quit
loaded=$(grep -r -a -o "All profiles loaded: done" "$LOGS" 2>/dev/null | wc -l)
check_eq "profile lists restored once" 1 "$loaded"
failed=$(grep -r -a -c "create profile system ([0-9]*-[0-9]*): fail" "$LOGS" 2>/dev/null |
    awk -F: '{ n += $NF } END { print n + 0 }')
check_eq "every profile system made" 0 "$failed"
props=$(find "$XDG_DATA_HOME" -name '*.prop' | wc -l)
check_eq "no profile file written" 0 "$props"

scenario_end profiles_startup
