#pragma once
// What the shared libraries printed on standard error while the program loaded (see
// StartupOutput.cpp) goes to the log once there is one.

namespace qc::log {

// Writes the text caught while the libraries loaded to the log, a warning a line, once. SetSink
// calls it when a sink is installed.
void LogStartupOutput();

} // namespace qc::log
