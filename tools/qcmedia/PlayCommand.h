#pragma once

#include <string>
#include <vector>

namespace qcmedia {

// qcmedia play FILE ...: plays the file headless and prints what was presented and raised.
int RunPlayCommand(const std::vector<std::string>& args);

} // namespace qcmedia
