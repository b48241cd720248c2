#pragma once
// Captures the program's log for a test: while a LogCapture lives, every log line is kept as
// "<level> <function> <message>" in place of going to the log's sink.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Log.h"

namespace qc::test {

class LogCapture {
public:
    LogCapture() : m_sink(std::make_shared<Sink>()) { qc::log::SetSink(m_sink); }
    ~LogCapture() { qc::log::SetSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a captured line holds the text.
    bool Has(std::string_view text) const {
        std::lock_guard l(m_sink->lock);
        for (const auto& s : m_sink->lines)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard l(m_sink->lock);
        return m_sink->lines;
    }

private:
    struct Sink final : qc::log::ISink {
        void Write(qc::log::Level level, const char*, int, std::string_view function,
                   std::string_view message) override {
            std::lock_guard l(lock);
            lines.push_back(std::to_string(int(level)) + " " + std::string(function) + " " +
                            std::string(message));
        }
        mutable std::mutex lock;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> m_sink;
};

} // namespace qc::test
