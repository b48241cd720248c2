#pragma once
// Thread names: set for the system (pthread_setname_np, at most 15 bytes) and registered with the
// log, whose trace lines carry the name of the writing thread ("Main", "CachePrepare_3").

#include <string>
#include <string_view>

namespace qc::logging {

// Names the calling thread for the system and registers the name with the log.
void SetThreadName(std::string_view name);
// Registers the calling thread's name with the log only.
void RegisterThreadName(std::string_view name);
// The name registered for the calling thread, or empty.
const std::string& GetThreadName();

} // namespace qc::logging
