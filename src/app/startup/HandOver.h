#pragma once
// The second instance's side of the single-instance rule: it finds the running instance through
// the hand-over channel and hands every project named on its command line over to it, in order;
// otherwise it tells the user that only one instance can run.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::app {

// The running instance's process id from the hand-over channel, or 0 (no channel, or its process
// is gone).
std::uint64_t FindRunningInstanceWindow();

// Hands the ".vproj" arguments (after the program path) over to the running instance, one record
// each, stopping at the first refusal; shows the single-instance message when there is no running
// instance or no project was handed over. Arguments that are not UTF-8 are refused (logged, not
// sent).
void HandOverCommandLine(const std::vector<std::string>& arguments);

// The single-instance message.
void ShowSingleInstanceMessage();

} // namespace qc::app
