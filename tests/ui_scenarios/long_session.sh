#!/bin/bash
# A long session in one run of the program (edit_session.py long-session): over forty edits of
# every kind on three clips made by ffmpeg, Ctrl+Z to the start, Ctrl+Y to the end and a save,
# the canvas, the player and the Export tab against the saved file (qcscene, qcexport) at five
# frames after each of the three; then a clip split twice beside a cross push, undone and redone,
# the push's exported frames as before the splits; a sound dragged with Ctrl onto a clip's row,
# drawn on its new row and heard in the next export; and with the proxies on, a split clip
# exported from its originals.
#
# usage: long_session.sh QUILLCUT QCDRIVE QCSCENE QCEXPORT QCTIMELINE
QUILLCUT=$1 QCDRIVE=$2 QCSCENE=$3 QCEXPORT=$4 QCTIMELINE=$5
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy QUILLCUT QCDRIVE QCSCENE QCEXPORT QCTIMELINE WORK SOCK
/usr/bin/python3 "$(dirname "$0")/edit_session.py" long-session || fail "the long session"
scenario_end long_session
