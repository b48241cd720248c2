#!/bin/bash
# Seeded edit scripts of every kind on the running program, each step judged by the saved file
# (edit_session.py): the canvas after every step, the player and the Export tab's output every
# few steps and at the end. A failure prints the seed and the shortest failing script, which
# "replay" runs again.
#
# usage: edit_script.sh QUILLCUT QCDRIVE QCSCENE QCEXPORT QCTIMELINE random --steps N
#            --check-every K SEED... | replay SCRIPT
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3 QCEXPORT=$4 QCTIMELINE=$5
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy QUILLCUT QCDRIVE QCSCENE QCEXPORT QCTIMELINE WORK SOCK
shift 5
/usr/bin/python3 "$(dirname "$0")/edit_session.py" "$@" || fail "edit scripts"
scenario_end edit_script
