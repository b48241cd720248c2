#pragma once
// The program's logging system: the trace (per-run files, the preferred sink) and the plain log
// (the fall-back), installed as the sink of the log front (platform/win/Log.h). A log statement
// goes to the trace when it exists, else to the plain log, else nowhere. Creating and closing the
// sinks is serialised by the logging lock; statements take no lock of their own and become no-ops
// once CloseLogging has begun.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/log/PlainLog.h"
#include "base/log/Trace.h"

namespace qc::logging {

// The lock under which the sinks are created and destroyed.
std::recursive_mutex& LoggingLock();

// Creates the trace from its configuration text (see ParseTraceConfiguration) unless one exists,
// and installs the sinks. Returns whether the trace exists afterwards; on failure *error says why.
bool StartTrace(std::string_view configuration, std::string* error = nullptr);
// Creates the plain log with this path (empty: an object without a file) unless one exists, and
// installs the sinks. Returns whether the plain log exists afterwards; when a path was given and
// its file could not be opened (the log then has no file), *error says so: "<path>: cannot write:
// <reason>".
bool StartPlainLog(const std::string& path, std::string* error = nullptr);

std::shared_ptr<CTrace> GetTrace();
std::shared_ptr<CPlainLog> GetPlainLog();

// Writes a text (not read as a format) into both sinks that exist: the plain log as one line with
// level -1, the trace at information level with the given source position and function name.
void WriteLogInto(std::string_view text, const char* file, int line, std::string_view function);

// Closes the plain log and the trace and removes the sinks. Statements running on other threads at
// the same time write whole lines or nothing; after the call returns nothing more is written.
void CloseLogging();

} // namespace qc::logging
