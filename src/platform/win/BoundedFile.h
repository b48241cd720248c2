#pragma once
// Opening and reading files that come from outside. Only a regular file is opened: a FIFO, device,
// socket or folder would block, never end or read differently each time. Each format names the most
// bytes a file of it may hold (a FileCap), and a larger file is refused before a byte is read.
// Every refusal carries a message that says what and where, ready for a log line or a tool's
// stderr.
//
// Kept in the lowest layer so the registry and compound-file layers read their files the same way
// as everything above them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qc::fsutil {

// The most bytes a file of one format may hold, and what the format is called in messages.
struct FileCap {
    std::uint64_t maxBytes;
    std::string_view what; // "LUT file", "settings hive", ...
};

enum class FileRefusal {
    kNone,
    kCannotOpen, // missing, not permitted, ...: error holds errno
    kNotRegular, // a folder, FIFO, device or socket
    kTooLarge,   // past the format's cap
    kReadFailed, // error holds errno
};

struct [[nodiscard]] FileResult {
    FileRefusal refusal = FileRefusal::kNone;
    int error = 0;       // errno where the system refused
    std::string message; // "<path>: <reason>"; empty when accepted
    explicit operator bool() const { return refusal == FileRefusal::kNone; }
};

// An open file descriptor, closed with the holder.
class CFileHandle {
public:
    CFileHandle() = default;
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle() { Reset(); }
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.Release()) {}
    CFileHandle& operator=(CFileHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = other.Release();
        }
        return *this;
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset();

private:
    int m_fd = -1;
};

// Opens a regular file of at most cap.maxBytes for reading (blocking reads, close-on-exec). Opening
// never waits on a FIFO and never becomes a terminal's controlling file. *size (when given)
// receives the size found.
FileResult OpenRegularFile(const std::string& path, const FileCap& cap, CFileHandle& file,
                           std::uint64_t* size = nullptr);

// The same check for readers that open the path themselves (a library that takes a name): the file
// is opened and closed again.
FileResult CheckRegularFile(const std::string& path, const FileCap& cap,
                            std::uint64_t* size = nullptr);

// Reads the whole of a regular file of at most cap.maxBytes. A file that grows past the cap while
// it is read is refused as well; bytes is then left empty.
FileResult ReadRegularFile(const std::string& path, const FileCap& cap, std::string& bytes);

// The reason of a system error in the user's words: "no space left on the disk" for a full disk
// or a used-up quota, else the system's own text.
std::string ErrorText(int error);

} // namespace qc::fsutil
