#pragma once
// The sibling programs of the application folder (capture tools, recorder, uploader, updater):
// which of them may be started.

#include <string>

namespace qc::ui {

// A program from the application folder may be started only when it is a regular file that is
// neither group- nor world-writable and belongs to root or to this user.
bool IsTrustedProgram(const std::string& path, std::string* why = nullptr);

} // namespace qc::ui
