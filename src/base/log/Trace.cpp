/*
 * Turns the trace configuration text into options and writes log lines into size-limited files in
 * one folder. Create builds a file sink, opens its first file and only then wraps it in a
 * synchronous spdlog logger. Write maps the level and hands the message to that logger, whose sink
 * formats the line, starts a new file when the current one is full and prunes old files after each
 * new one. The sink's mutex guards the descriptor, byte count, file counter and list of files:
 * Open, Close and RunFiles lock it themselves, while the private helpers do not lock.
 */
#include "base/log/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "base/fsutil/Paths.h"
#include "base/log/ThreadName.h"
#include "platform/win/Text.h"

namespace qc::logging {
namespace fs = std::filesystem;

namespace trace_sinks {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && text::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// The whole text must be digits: from_chars takes no leading blank or sign, and the end check
// refuses "5x". Empty text and values beyond 64 bits give nullopt too.
std::optional<std::uint64_t> ParseNumber(std::string_view s) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// "50mb" loses its suffix, parses as 50 and becomes 50 x 1048576 = 52428800; a number without a
// suffix counts bytes.
std::optional<std::uint64_t> ParseSize(std::string_view s) {
    std::uint64_t unit = 1;
    struct Suffix {
        const char* text;
        std::uint64_t unit;
    } suffixes[] = {{"kb", 1024ull}, {"mb", 1024ull * 1024}, {"gb", 1024ull * 1024 * 1024}};
    for (const auto& suffix : suffixes) {
        size_t n = std::strlen(suffix.text);
        // Strictly longer than the suffix, so a bare "mb" keeps its letters and then fails as a
        // number.
        if (s.size() > n && text::EqualsNoCase(s.substr(s.size() - n), suffix.text)) {
            s.remove_suffix(n);
            unit = suffix.unit;
            break;
        }
    }
    auto v = ParseNumber(s);
    // Dividing the maximum by the unit tests for overflow before the multiplication can wrap. Zero
    // is refused because it would start a new file for nearly every line.
    if (!v || *v == 0 || *v > UINT64_MAX / unit)
        return std::nullopt;
    return *v * unit;
}

// Trace and debug share 1; critical falls to the default and prints as 5.
int LevelNumber(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
        return 1;
    case spdlog::level::info:
        return 2;
    case spdlog::level::warn:
        return 3;
    case spdlog::level::err:
        return 4;
    default:
        return 5;
    }
}

spdlog::level::level_enum ToSpdlog(log::Level level) {
    switch (level) {
    case log::Debug:
        return spdlog::level::debug;
    case log::Info:
        return spdlog::level::info;
    case log::Warning:
        return spdlog::level::warn;
    case log::Error:
        return spdlog::level::err;
    default:
        return spdlog::level::critical;
    }
}

class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    // One character is enough because LevelNumber stays within 1 to 5.
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        dest.push_back(char('0' + LevelNumber(msg.level)));
    }
    // spdlog clones custom flags when it copies a formatter; this flag holds no state, so a fresh
    // one is equivalent.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelFlag>();
    }
};

// The registered name of the writing thread (the logger is synchronous, so that is the calling
// thread), or its system thread id when it registered none.
class ThreadFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string& name = GetThreadName();
        std::string text = name.empty() ? std::to_string(msg.thread_id) : name;
        dest.append(text.data(), text.data() + text.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<ThreadFlag>();
    }
};

// Source paths are shown from the source tree down ("base/log/Trace.cpp").
const char* ShortFile(const char* file) {
    if (!file)
        return "";
    // The last "/src/" wins: "/home/src/app/src/base/log/Trace.cpp" gives "base/log/Trace.cpp".
    // The result points into the argument, so it lives only as long as that text.
    const char* best = nullptr;
    for (const char* p = std::strstr(file, "/src/"); p; p = std::strstr(p + 1, "/src/"))
        best = p + 5;
    return best ? best : file;
}

// write may take only part of the data, so the loop advances by what was accepted and retries
// after a signal. On another error part of the data may already be in the file.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// base_sink locks mutex_ and then calls sink_it_, so formatting, rolling and pruning for one
// message finish before the next message starts.
class TraceFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit TraceFileSink(TraceOptions options) : m_options(std::move(options)) {
        // The file being written counts towards the limit, so the limit cannot go below one.
        if (m_options.files < 1)
            m_options.files = 1;
        if (!m_options.folder.empty() && m_options.folder.back() != '/')
            m_options.folder += '/';
        // The time stamp and process id are taken once, so the files of one run share a prefix and
        // differ only in the counter: for process 4711 the second name ends in "_4711_2.trace".
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        m_prefix = m_options.name + "_" + stamp + "_" + std::to_string(::getpid()) + "_";
    }
    ~TraceFileSink() override { CloseFile(); }

    bool Open(std::string* error) {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        fs::create_directories(m_options.folder, ec);
        // This check decides, not the error from create_directories, so a folder that already
        // exists is accepted.
        if (!fs::is_directory(m_options.folder, ec)) {
            if (error)
                *error = "cannot open the logs folder " + m_options.folder;
            return false;
        }
        if (!OpenNext(error))
            return false;
        return true;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        CloseFile();
        // Makes closing final: OpenNext refuses from here on.
        m_closed = true;
    }

    // Returns a copy made under the lock, so a roll on another thread cannot change the caller's
    // list. Files pruned since remain listed.
    std::vector<std::string> RunFiles() {
        std::lock_guard lock(mutex_);
        return m_runFiles;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (m_fd < 0)
            return;
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        // Checked before writing, so a line is never split between files. With rollBytes 100 and
        // 90 bytes written, a 20-byte line starts a new file, while a 10-byte line still fits. The
        // test for m_written > 0 lets a line larger than the limit go whole into an empty file.
        if (m_written > 0 && m_written + formatted.size() > m_options.rollBytes) {
            CloseFile();
            // When no new file can be made, m_fd stays -1 and this message and later ones are
            // dropped.
            if (!OpenNext(nullptr))
                return;
        }
        if (WriteAll(m_fd, formatted.data(), formatted.size()))
            m_written += formatted.size();
    }
    // Nothing to do: lines go straight to write and no buffer is held in the process.
    void flush_() override {}

private:
    void CloseFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes a second call harmless, as when the destructor runs after Close.
        m_fd = -1;
    }

    bool OpenNext(std::string* error) {
        if (m_closed)
            return false;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::string path = m_options.folder + m_prefix + std::to_string(++m_counter) + ".trace";
            // O_EXCL makes creation fail when the name exists, so an existing trace is never
            // overwritten; the counter has already moved on, and the next attempt tries the next
            // number. O_CLOEXEC keeps the descriptor out of programs the process starts.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                if (error)
                    *error = "cannot create " + path + ": " + std::strerror(errno);
                return false;
            }
            m_fd = fd;
            m_written = 0;
            // Must come before Prune, which takes the last entry as the file being written.
            m_runFiles.push_back(path);
            Prune();
            return true;
        }
        if (error)
            *error = "no free trace file name in " + m_options.folder;
        return false;
    }

    // Keeps at most `files` trace files in the folder: older runs' files go first (oldest by time),
    // then this run's in the order they were made; the file being written stays.
    void Prune() {
        std::vector<std::string> all;
        fsutil::FindFilesByMask(m_options.folder, "*.trace", all);
        // Besides saving work, this keeps the unsigned subtraction for the excess below from
        // wrapping.
        if (all.size() <= m_options.files)
            return;
        struct Entry {
            std::string path;
            bool ours;
            size_t order;
            fs::file_time_type time;
        };
        std::vector<Entry> entries;
        for (auto& path : all) {
            auto it = std::find(m_runFiles.begin(), m_runFiles.end(), path);
            std::error_code ec;
            auto time = fs::last_write_time(path, ec);
            // Ownership is decided by equal path text; any other ".trace" file in the folder is
            // treated as belonging to another run.
            bool ours = it != m_runFiles.end();
            entries.push_back({path, ours, ours ? size_t(it - m_runFiles.begin()) : 0, time});
        }
        // Puts the files to delete first. With a limit of 3, other runs' files A (older) and B and
        // this run's 1 and 2 sort as A, B, 1, 2; the excess is 1, so A goes. The path breaks ties
        // between equal times.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.ours != b.ours)
                return !a.ours;
            if (a.ours)
                return a.order < b.order;
            if (a.time != b.time)
                return a.time < b.time;
            return a.path < b.path;
        });
        size_t excess = entries.size() - m_options.files;
        for (size_t i = 0; i < entries.size() && excess > 0; ++i) {
            if (entries[i].path == m_runFiles.back())
                continue;
            std::error_code ec;
            // Only a successful removal counts, so a file that cannot be deleted is passed over
            // and the next one goes instead.
            if (fs::remove(entries[i].path, ec))
                --excess;
        }
    }

    TraceOptions m_options;
    std::string m_prefix;
    int m_fd = -1;
    // Bytes in the current file only; OpenNext sets it back to 0.
    std::uint64_t m_written = 0;
    unsigned m_counter = 0;
    bool m_closed = false;
    // In order of creation, the current file last.
    std::vector<std::string> m_runFiles;
};

} // namespace trace_sinks
using namespace trace_sinks;

std::optional<TraceOptions> ParseTraceConfiguration(std::string_view textIn) {
    // Split at every token start: "/P7." or "P7." at the beginning or after a blank.
    std::vector<size_t> starts;
    for (size_t i = 0; i < textIn.size(); ++i) {
        // A token starts only at the beginning or after a blank, so the "P7." inside "/P7." is not
        // counted a second time.
        if (i > 0 && textIn[i - 1] != ' ' && textIn[i - 1] != '\t')
            continue;
        std::string_view rest = textIn.substr(i);
        if (StartsWithNoCase(rest, "/P7.") || StartsWithNoCase(rest, "P7."))
            starts.push_back(i);
    }
    TraceOptions options;
    bool haveFolder = false;
    for (size_t k = 0; k < starts.size(); ++k) {
        // A token runs to the next start, which lets values hold blanks: "/P7.Dir=/tmp/my logs
        // /P7.Files=3" has starts at 0 and 21, and the first token yields the key "Dir" and the
        // value "/tmp/my logs".
        size_t end = k + 1 < starts.size() ? starts[k + 1] : textIn.size();
        std::string_view token = text::Trim(textIn.substr(starts[k], end - starts[k]));
        if (token.front() == '/')
            token.remove_prefix(1);
        token.remove_prefix(3); // "P7."
        // The first "=" divides key from value, so a value may contain further ones.
        size_t eq = token.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = token.substr(0, eq), value = token.substr(eq + 1);
        if (text::EqualsNoCase(key, "Dir") && !value.empty()) {
            options.folder = std::string(value);
            haveFolder = true;
        } else if (text::EqualsNoCase(key, "Files")) {
            if (auto n = ParseNumber(value); n && *n >= 1 && *n <= 1000000)
                options.files = unsigned(*n);
        } else if (text::EqualsNoCase(key, "Roll")) {
            if (auto n = ParseSize(value))
                options.rollBytes = *n;
        }
    }
    if (!haveFolder)
        return std::nullopt;
    return options;
}

// The sink is kept beside the logger because closing and listing files are calls on the sink's own
// type.
struct CTrace::Impl {
    std::shared_ptr<TraceFileSink> sink;
    std::shared_ptr<spdlog::logger> logger;
};

CTrace::CTrace() : m_impl(std::make_unique<Impl>()) {}
CTrace::~CTrace() = default;

std::shared_ptr<CTrace> CTrace::Create(const TraceOptions& options, std::string* error) {
    try {
        auto sink = std::make_shared<TraceFileSink>(options);
        if (!sink->Open(error))
            return nullptr;
        auto logger = std::make_shared<spdlog::logger>("Core", sink);
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        // The custom flags must be added before set_pattern, which compiles the pattern and looks
        // them up at that moment.
        formatter->add_flag<LevelFlag>('*').add_flag<ThreadFlag>('~').set_pattern(
            "%Y-%m-%d %H:%M:%S.%e %* [%~] %@ %!: %v");
        logger->set_formatter(std::move(formatter));
        // A new spdlog logger starts at info and would drop debug messages.
        logger->set_level(spdlog::level::trace);
        // The constructor is private, so make_shared cannot reach it.
        std::shared_ptr<CTrace> trace(new CTrace());
        trace->m_impl->sink = std::move(sink);
        trace->m_impl->logger = std::move(logger);
        return trace;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
}

void CTrace::Write(log::Level level, const char* file, int line, std::string_view function,
                   std::string_view message) {
    std::string functionName(function); // the source location takes terminated texts
    try {
        // The location holds bare pointers; they stay valid because the synchronous logger is done
        // with them before this call returns. The message goes in as a string view, so braces in
        // it are not read as a format.
        m_impl->logger->log(spdlog::source_loc{ShortFile(file), line, functionName.c_str()},
                            ToSpdlog(level), spdlog::string_view_t(message.data(), message.size()));
    } catch (...) {
        // A log statement never throws into its caller.
    }
}

void CTrace::Close() {
    m_impl->sink->Close();
}

std::vector<std::string> CTrace::GetRunFiles() const {
    return m_impl->sink->RunFiles();
}

} // namespace qc::logging
