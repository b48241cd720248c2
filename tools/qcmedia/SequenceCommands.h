#pragma once
// The join and sequence commands of qcmedia (see SequenceCommands.cpp).

namespace qcmedia {

// Runs "qcmedia join ..." or "qcmedia sequence ..." and gives the exit status; -1 when the first
// argument names neither command.
int RunSequenceCommand(int argc, char** argv);

} // namespace qcmedia
