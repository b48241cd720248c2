#include "platform/win/Log.h"

#include "platform/win/StartupOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace qc::log {
namespace {
// The sink slot. A statement copies the pointer under a shared lock and writes through its own
// copy, so a sink that is swapped out or cleared while a statement runs stays alive until that
// statement returns. (A reader-writer lock rather than std::atomic<std::shared_ptr>: libstdc++ 12
// releases the latter's internal lock with relaxed ordering, which thread checkers rightly report.)
class SinkSlot {
public:
    std::shared_ptr<ISink> load() const {
        std::shared_lock lock(m_mutex);
        return m_sink;
    }
    void store(std::shared_ptr<ISink> sink) {
        std::shared_ptr<ISink> old;
        {
            std::unique_lock lock(m_mutex);
            old = std::exchange(m_sink, std::move(sink));
        }
        // the old sink is released outside the lock: its destructor may flush and close files
    }

private:
    mutable std::shared_mutex m_mutex;
    std::shared_ptr<ISink> m_sink;
};

SinkSlot& Slot() {
    static SinkSlot slot;
    return slot;
}
} // namespace

void SetSink(std::shared_ptr<ISink> sink) {
    const bool installed = sink != nullptr;
    Slot().store(std::move(sink));
    if (installed)
        LogStartupOutput();
}
std::shared_ptr<ISink> GetSink() {
    return Slot().load();
}
bool HasSink() {
    return Slot().load() != nullptr;
}

void Write(Level level, const char* file, int line, const char* prettyFunction, const char* format,
           ...) {
    auto sink = Slot().load();
    if (!sink)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string message;
    if (n < 0) {
        message = format;
    } else if (size_t(n) < sizeof small) {
        message.assign(small, size_t(n));
    } else {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        message.assign(big.data(), size_t(n));
    }
    va_end(copy);
    sink->Write(level, file, line, FunctionName(prettyFunction), message);
}

void WriteText(Level level, const char* file, int line, const char* prettyFunction,
               std::string_view text) {
    auto sink = Slot().load();
    if (!sink)
        return;
    sink->Write(level, file, line, FunctionName(prettyFunction), text);
}

std::string FunctionName(std::string_view pretty) {
    // Cut the parameter list: the first '(' at template depth 0 that is not part of "operator()".
    size_t end = std::string_view::npos;
    int depth = 0;
    for (size_t i = 0; i < pretty.size(); ++i) {
        char c = pretty[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            if (i >= 8 && pretty.substr(i - 8, 8) == "operator" && i + 1 < pretty.size() &&
                pretty[i + 1] == ')') {
                ++i;
                continue;
            }
            end = i;
            break;
        }
    }
    std::string_view head = pretty.substr(0, end);
    // The name starts after the last space at template depth 0 (return type and qualifiers come
    // before it).
    size_t start = 0;
    depth = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    head = head.substr(start);
    while (!head.empty() && (head.front() == '*' || head.front() == '&'))
        head.remove_prefix(1);
    // Keep the last two scope parts: "qc::base::CApplicationBase::InitP7Log" ->
    // "CApplicationBase::InitP7Log".
    std::vector<size_t> scopes; // positions just after each "::" at template depth 0
    depth = 0;
    for (size_t i = 0; i + 1 < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == ':' && head[i + 1] == ':' && depth == 0) {
            scopes.push_back(i + 2);
            ++i;
        }
    }
    if (scopes.size() >= 2)
        head = head.substr(scopes[scopes.size() - 2]);
    return std::string(head);
}

} // namespace qc::log
