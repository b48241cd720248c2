/*
 * Writes text lines to one file held under an exclusive lock. The constructor either ends with an
 * open stream or records why not, and later writes to a log without a stream return silently. Each
 * line is put together outside the mutex and handed over in one call under it, so lines of
 * different threads do not mix. The first failure to write, flush or close is kept, even after the
 * close.
 */
#include "base/log/PlainLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace qc::logging {

CPlainLog::CPlainLog(std::string path) : m_strPath(std::move(path)) {
    if (m_strPath.empty())
        return;
    // A device, FIFO or folder is never written (a FIFO without a reader would block the open).
    if (const fsutil::FileResult target = fsutil::CheckSaveTarget(m_strPath);
        target.refusal == fsutil::FileRefusal::kNotRegular) {
        // Drops the path and two more characters from the front of the message, as StartPlainLog
        // adds the path itself: for a path of 8 characters the reason starts at index 10. The
        // minimum keeps substr from throwing on a shorter message.
        m_strOpenError =
            target.message.substr(std::min(target.message.size(), m_strPath.size() + 2));
        return;
    }
    // Lock before truncating, so a log that another process is writing is never cut.
    int fd =
        ::open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_strOpenError = std::strerror(errno);
        return;
    }
    struct stat st {};
    // Checks the opened file itself, since the path may name something else by now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_strOpenError = "not a regular file, not written";
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is turned into text before the close, which could change it.
        m_strOpenError =
            errno == EWOULDBLOCK ? "the file is in use by another writer" : std::strerror(errno);
        ::close(fd);
        return;
    }
    if (::ftruncate(fd, 0) != 0) {
        m_strOpenError = std::strerror(errno);
        ::close(fd);
        return;
    }
    // On success the stream owns the descriptor, and fclose closes both; on failure it must be
    // closed here.
    m_pFile = ::fdopen(fd, "wb");
    if (!m_pFile) {
        m_strOpenError = std::strerror(errno);
        ::close(fd);
    }
}

CPlainLog::~CPlainLog() {
    Close();
}

bool CPlainLog::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_pFile != nullptr;
}

void CPlainLog::WriteLine(int level, std::string_view message) {
    // The mask has all bits set, so only level 0 is dropped here.
    if ((level & m_nLevelMask) == 0)
        return;
    std::string line;
    // Level -1 has every bit set, so it also asks for the prefix.
    if (level & kLogDateTimePrefix) {
        // The C run-time's date and time: month/day/year and 24-hour time, local.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        char prefix[64];
        std::strftime(prefix, sizeof prefix, "(%m/%d/%y %H:%M:%S): ", &tm);
        line = prefix;
    }
    line.append(message);
    line += "\r\n";
    std::lock_guard lock(m_lock);
    if (!m_pFile)
        return;
    // fwrite may only fill the buffer and report success. For levels that are not negative, a full
    // disk may thus show up only at a later flush or close.
    if (std::fwrite(line.data(), 1, line.size(), m_pFile) != line.size() ||
        (level < 0 && std::fflush(m_pFile) != 0))
        NoteWriteError();
}

void CPlainLog::Flush() {
    std::lock_guard lock(m_lock);
    if (m_pFile && std::fflush(m_pFile) != 0)
        NoteWriteError();
}

bool CPlainLog::Close() {
    std::lock_guard lock(m_lock);
    if (m_pFile && std::fclose(m_pFile) != 0) // closing the descriptor releases the lock
        NoteWriteError();
    // The stream is gone even if fclose failed, so the pointer is cleared either way and a second
    // Close only repeats the result.
    m_pFile = nullptr;
    return m_nWriteError == 0;
}

void CPlainLog::NoteWriteError() {
    // Later failures do not replace the first; EIO stands in when errno is 0, so that a failure is
    // never stored as success.
    if (m_nWriteError == 0)
        m_nWriteError = errno ? errno : EIO;
}

std::string CPlainLog::GetWriteError() const {
    std::lock_guard lock(m_lock);
    return m_nWriteError ? std::strerror(m_nWriteError) : std::string();
}

std::string ToValidUtf8(std::string_view text) {
    if (text::IsValidUtf8(text))
        return std::string(text);
    // Decoding to UTF-32 and encoding again is what replaces the invalid bytes.
    return text::Utf32ToUtf8(text::Utf8ToUtf32(text));
}

void WriteLogLine(CPlainLog* log, int level, const char* format, ...) {
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    std::string message = text::FormatV(format, args);
    va_end(args);
    log->WriteLine(level, ToValidUtf8(message));
}

void WriteLogLineA(CPlainLog* log, int level, const char* format, ...) {
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    std::string message = text::FormatV(format, args);
    va_end(args);
    log->WriteLine(level, message);
}

} // namespace qc::logging
