#pragma once
// Captures the program's log for a test: while a LogCapture lives, every log statement is kept as
// an entry (level, function, message) in place of going to the sink that was installed before; that
// sink is put back when the capture ends. Lines() gives the entries as "<level> <function>
// <message>".

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Log.h"

namespace qc::test {

struct LogEntry {
    qc::log::Level level;
    std::string function;
    std::string message;
    bool operator==(const LogEntry&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const LogEntry& e) {
        return os << int(e.level) << " " << e.function << " " << e.message;
    }
};

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<Sink>()), m_previous(qc::log::GetSink()) {
        qc::log::SetSink(m_sink);
    }
    ~LogCapture() { qc::log::SetSink(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const {
        std::lock_guard l(m_sink->lock);
        return m_sink->entries;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const LogEntry& e : Entries())
            lines.push_back(std::to_string(int(e.level)) + " " + e.function + " " + e.message);
        return lines;
    }
    // Whether a line (see Lines) holds the text anywhere.
    bool Has(std::string_view text) const {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Whether an entry's message is exactly the message; when a function is given, the entry's
    // function must be it too.
    bool Contains(std::string_view message, std::string_view function = {}) const {
        for (const LogEntry& e : Entries())
            if (e.message == message && (function.empty() || e.function == function))
                return true;
        return false;
    }
    // Whether an entry of the level has exactly the message.
    bool Contains(qc::log::Level level, std::string_view message) const {
        for (const LogEntry& e : Entries())
            if (e.level == level && e.message == message)
                return true;
        return false;
    }
    // Whether an entry's message starts with the prefix.
    bool ContainsPrefix(std::string_view prefix) const {
        for (const LogEntry& e : Entries())
            if (std::string_view(e.message).substr(0, prefix.size()) == prefix)
                return true;
        return false;
    }
    // How many entries have exactly the message.
    int Count(std::string_view message) const {
        int n = 0;
        for (const LogEntry& e : Entries())
            n += e.message == message;
        return n;
    }
    void Clear() {
        std::lock_guard l(m_sink->lock);
        m_sink->entries.clear();
    }

private:
    struct Sink final : qc::log::ISink {
        void Write(qc::log::Level level, const char*, int, std::string_view function,
                   std::string_view message) override {
            std::lock_guard l(lock);
            entries.push_back({level, std::string(function), std::string(message)});
        }
        mutable std::mutex lock;
        std::vector<LogEntry> entries;
    };
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<qc::log::ISink> m_previous;
};

} // namespace qc::test
