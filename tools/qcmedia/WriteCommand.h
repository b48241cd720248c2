#pragma once
// The write command of qcmedia (see WriteCommand.cpp).

#include <string>
#include <vector>

namespace qcmedia {

// Runs "qcmedia write ARGS..." (the arguments after "write") and gives the exit status.
int RunWriteCommand(const std::vector<std::string>& args);

} // namespace qcmedia
