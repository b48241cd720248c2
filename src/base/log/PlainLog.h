#pragma once
// The plain text log: one file, truncated at each start, written line by line with the prefix
// "(MM/DD/YY HH:MM:SS): ", UTF-8 text and "\r\n" line ends. The file is locked (flock) so that no
// other writer uses it while this process does; other processes may read it.

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace qc::logging {

// Level word of WriteLogLine: bits tested against the log's mask; 0x40000000 asks for the date and
// time prefix, a negative value for a flush after the line. The program passes -1.
constexpr int kLogLevelAll = -1;
constexpr int kLogDateTimePrefix = 0x40000000;

class CPlainLog {
public:
    // Opens (and truncates) the file at once; an empty path or a failed open leaves the log without
    // a file.
    explicit CPlainLog(std::string path);
    ~CPlainLog();
    CPlainLog(const CPlainLog&) = delete;
    CPlainLog& operator=(const CPlainLog&) = delete;

    bool IsOpen() const;
    const std::string& GetPath() const { return m_strPath; }
    int GetLevelMask() const { return m_nLevelMask; }
    // Why the open failed (empty when it did not): the system's reason, or that the path names
    // something other than a regular file (a device, FIFO or folder is never written).
    const std::string& GetOpenError() const { return m_strOpenError; }
    // Why a line, a flush or the close did not reach the file (the first failure; empty when
    // every write did). Kept after Close, so a writer can tell whether the whole log was written.
    std::string GetWriteError() const;

    // Writes one line by the level-word rules; the text is written as it is.
    void WriteLine(int level, std::string_view message);
    void Flush();
    // Closes the file; later writes do nothing. False when the close (or an earlier write)
    // failed.
    bool Close();

private:
    void NoteWriteError(); // under m_lock

    std::string m_strPath;
    std::FILE* m_pFile = nullptr;
    int m_nLevelMask = kLogLevelAll;
    std::string m_strOpenError;
    int m_nWriteError = 0; // errno of the first failed write
    mutable std::mutex m_lock;
};

// Formats and writes one line. The message is made valid UTF-8 (invalid bytes become U+FFFD) before
// writing.
void WriteLogLine(CPlainLog* log, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The narrow twin: the formatted bytes are written as they are.
void WriteLogLineA(CPlainLog* log, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Makes a text valid UTF-8, replacing invalid bytes with U+FFFD.
std::string ToValidUtf8(std::string_view text);

} // namespace qc::logging
