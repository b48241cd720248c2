/*
 * Formats a printf-style message into a string of exactly the needed length and passes it to the
 * current log sink; without a sink it returns before formatting anything.
 */
#include "gl/device/GLLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qc::opengl {

void GLLog(qc::log::Level level, const char* file, int line, const char* function,
           const char* format, ...) {
    auto sink = qc::log::GetSink();
    if (!sink)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and the original stays fresh for
    // the writing pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    sink->Write(level, file, line, function, text);
}

} // namespace qc::opengl
