#pragma once
// The front of the program's log. Every log statement of every layer goes through QC_LOG; the
// logging system (base/log) installs the sink at start-up and removes it in CloseLogging. Without a
// sink a statement does nothing. A statement racing with the removal either writes whole through
// the old sink or not at all.

#include <memory>
#include <string>
#include <string_view>

namespace qc::log {

// Levels as the trace uses them.
enum Level : int { Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };

class ISink {
public:
    virtual ~ISink() = default;
    // function is "Class::Method" (or the plain function name), file the source path.
    virtual void Write(Level level, const char* file, int line, std::string_view function,
                       std::string_view message) = 0;
};

void SetSink(std::shared_ptr<ISink> sink);
std::shared_ptr<ISink> GetSink();
bool HasSink();

// printf-style statement; the format is the program's narrow format text.
void Write(Level level, const char* file, int line, const char* prettyFunction, const char* format,
           ...) __attribute__((format(printf, 5, 6)));
// Writes a text as it is (not read as a format).
void WriteText(Level level, const char* file, int line, const char* prettyFunction,
               std::string_view text);

// "bool CApplicationBase::InitP7Log(const char*, bool)" -> "CApplicationBase::InitP7Log";
// namespaces are dropped.
std::string FunctionName(std::string_view prettyFunction);

} // namespace qc::log

#define QC_LOG(level, ...)                                                                         \
    ::qc::log::Write((level), __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
#define QC_LOG_DEBUG(...) QC_LOG(::qc::log::Debug, __VA_ARGS__)
#define QC_LOG_INFO(...) QC_LOG(::qc::log::Info, __VA_ARGS__)
#define QC_LOG_WARNING(...) QC_LOG(::qc::log::Warning, __VA_ARGS__)
#define QC_LOG_ERROR(...) QC_LOG(::qc::log::Error, __VA_ARGS__)
#define QC_LOG_FATAL(...) QC_LOG(::qc::log::Fatal, __VA_ARGS__)
#define QC_LOG_TEXT(level, text)                                                                   \
    ::qc::log::WriteText((level), __FILE__, __LINE__, __PRETTY_FUNCTION__, (text))
