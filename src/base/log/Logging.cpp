/*
 * Keeps one trace and one plain log for the process and connects them to the log front. Starting
 * either sink stores it in the shared state and installs a new router built from both. The state
 * is read and changed under one recursive lock. Closing empties the state, so both sinks can be
 * started again later.
 */
#include "base/log/Logging.h"

namespace qc::logging {
namespace {

struct State {
    std::shared_ptr<CTrace> trace;
    std::shared_ptr<CPlainLog> plain;
};

State& GlobalState() {
    static State state;
    return state;
}

// The sink installed into the log front: an immutable pair of the sinks of the moment. Closing the
// sinks makes a copy that a racing statement still holds write nothing.
class Router final : public log::ISink {
public:
    Router(std::shared_ptr<CTrace> trace, std::shared_ptr<CPlainLog> plain)
        : m_trace(std::move(trace)), m_plain(std::move(plain)) {}
    void Write(log::Level level, const char* file, int line, std::string_view function,
               std::string_view message) override {
        if (m_trace) {
            m_trace->Write(level, file, line, function, message);
        } else if (m_plain) {
            // The plain log has no place for the level, source position or function; level -1
            // gives the line its time prefix and a flush.
            m_plain->WriteLine(kLogLevelAll, ToValidUtf8(message));
        }
    }

private:
    std::shared_ptr<CTrace> m_trace;
    std::shared_ptr<CPlainLog> m_plain;
};

// Callers hold LoggingLock. Routers are replaced and not changed, so starting the trace after the
// plain log moves statements over to the trace.
void Install() {
    const State& s = GlobalState();
    if (s.trace || s.plain)
        log::SetSink(std::make_shared<Router>(s.trace, s.plain));
    else
        log::SetSink(nullptr);
}

} // namespace

std::recursive_mutex& LoggingLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool StartTrace(std::string_view configuration, std::string* error) {
    std::lock_guard lock(LoggingLock());
    State& s = GlobalState();
    // With a trace already present, the configuration is not even parsed and the call succeeds.
    if (!s.trace) {
        auto options = ParseTraceConfiguration(configuration);
        if (!options) {
            if (error)
                *error = "the trace configuration names no folder";
            return false;
        }
        s.trace = CTrace::Create(*options, error);
        if (!s.trace)
            return false;
        Install();
    }
    return true;
}

bool StartPlainLog(const std::string& path, std::string* error) {
    std::lock_guard lock(LoggingLock());
    State& s = GlobalState();
    if (!s.plain) {
        s.plain = std::make_shared<CPlainLog>(path);
        Install();
    }
    // The object is kept even if its file did not open, so the result is still true and only
    // *error tells the caller.
    if (error && !s.plain->GetPath().empty() && !s.plain->IsOpen())
        *error = s.plain->GetPath() + ": cannot write: " + s.plain->GetOpenError();
    return s.plain != nullptr;
}

std::shared_ptr<CTrace> GetTrace() {
    std::lock_guard lock(LoggingLock());
    return GlobalState().trace;
}

std::shared_ptr<CPlainLog> GetPlainLog() {
    std::lock_guard lock(LoggingLock());
    return GlobalState().plain;
}

void WriteLogInto(std::string_view text, const char* file, int line, std::string_view function) {
    std::shared_ptr<CTrace> trace;
    std::shared_ptr<CPlainLog> plain;
    {
        // Only the pointers are copied under the lock. The copies keep both sinks alive during the
        // writes below, even if CloseLogging drops its own references meanwhile.
        std::lock_guard lock(LoggingLock());
        trace = GlobalState().trace;
        plain = GlobalState().plain;
    }
    if (plain)
        plain->WriteLine(kLogLevelAll, ToValidUtf8(text));
    if (trace)
        trace->Write(log::Info, file, line, function, text);
}

void CloseLogging() {
    std::lock_guard lock(LoggingLock());
    State& s = GlobalState();
    // The front is detached first, so new statements find no sink while the two are being closed.
    log::SetSink(nullptr);
    if (s.plain)
        s.plain->Close();
    if (s.trace)
        s.trace->Close();
    s.plain.reset();
    s.trace.reset();
}

} // namespace qc::logging
