/*
 * Opens and reads regular files under a size cap and turns each refusal into a result with a
 * finished message. OpenRegularFile does the checking; CheckRegularFile and ReadRegularFile both
 * go through it, so the three refuse the same kinds of file. CheckStat runs once on the path and
 * once on the open descriptor, and the reader then enforces the cap again on the bytes that
 * actually arrive. Output arguments are cleared first and filled last, so after a refusal the
 * caller holds a closed handle or an empty string.
 */
#include "platform/win/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qc::fsutil {
namespace {

// Symbolic links have no case of their own because stat follows them and reports the file they
// lead to.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

// Divides by 1024 until the value is below 1024 or the units run out. 1000 stays "1000 bytes",
// 1536 gives "1.5 KiB" and 8 << 30 gives "8 GiB"; a decimal appears only below 10 and when there
// is a fraction.
std::string SizeText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (value < 10 && value != double(std::uint64_t(value)))
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
    return text;
}

// The error number is passed in by value, so building the message or closing a handle cannot
// overwrite errno before it is recorded.
FileResult SystemError(FileRefusal refusal, int error, const std::string& path, const char* verb) {
    return {refusal, error, path + ": cannot " + verb + ": " + ErrorText(error)};
}

// size 0: the file grew past the cap while it was read.
FileResult TooLarge(const std::string& path, std::uint64_t size, const FileCap& cap) {
    const std::string limit = SizeText(cap.maxBytes) + " a " + std::string(cap.what) + " may hold";
    return {FileRefusal::kTooLarge, 0,
            path + ": " + (size ? SizeText(size) + ", more than the " : "grew past the ") + limit};
}

FileResult CheckStat(const std::string& path, const struct stat& st, const FileCap& cap) {
    if (!S_ISREG(st.st_mode))
        return {FileRefusal::kNotRegular, 0,
                path + ": not a regular file (" + KindOf(st.st_mode) + ")"};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // A file of exactly maxBytes is accepted. A size that is refused is above the cap and so above
    // 0, which keeps it apart from the 0 that means "grew" in TooLarge.
    if (size > cap.maxBytes)
        return TooLarge(path, size, cap);
    return {};
}

} // namespace

void CFileHandle::Reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Forgetting the number makes a second Reset harmless; otherwise it could close an unrelated
    // file that has since been given the same descriptor.
    m_fd = -1;
}

FileResult OpenRegularFile(const std::string& path, const FileCap& cap, CFileHandle& file,
                           std::uint64_t* size) {
    file.Reset();
    // Looked at before opening, since opening a device can act on it; checked again on the open
    // file in case the name changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return SystemError(FileRefusal::kCannotOpen, errno, path, "open");
    if (FileResult checked = CheckStat(path, st, cap); !checked)
        return checked;
    // If the name has become a FIFO since the first check, O_NONBLOCK lets the open return at once
    // instead of waiting for a writer, and the fstat check below then refuses it.
    CFileHandle opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!opened.IsOpen())
        return SystemError(FileRefusal::kCannotOpen, errno, path, "open");
    if (::fstat(opened.Get(), &st) != 0)
        return SystemError(FileRefusal::kCannotOpen, errno, path, "open");
    if (FileResult checked = CheckStat(path, st, cap); !checked)
        return checked;
    // O_NONBLOCK was needed for the open alone, so it is taken off again while the other status
    // flags are kept.
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return SystemError(FileRefusal::kCannotOpen, errno, path, "open");
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    file = std::move(opened);
    return {};
}

FileResult CheckRegularFile(const std::string& path, const FileCap& cap, std::uint64_t* size) {
    CFileHandle file;
    return OpenRegularFile(path, cap, file, size);
}

FileResult ReadRegularFile(const std::string& path, const FileCap& cap, std::string& bytes) {
    bytes.clear();
    CFileHandle file;
    std::uint64_t size = 0;
    if (FileResult opened = OpenRegularFile(path, cap, file, &size); !opened)
        return opened;
    // The size found is only a hint (a file may grow or shrink while read, and some report 0): read
    // to the end, but never past the cap.
    const std::uint64_t limit = std::min<std::uint64_t>(cap.maxBytes, SIZE_MAX - 1) + 1;
    std::string data;
    // The spare byte lets an unchanged file reach its end without growing the buffer: the next
    // read has room for one byte and returns 0.
    data.resize(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == data.size()) {
            // The limit is one byte above the cap, so a full buffer of that size proves an
            // overrun. With a cap of 16 and a reported size of 0, the buffer grows from 1 to 17
            // bytes, and filling it leads to the refusal.
            if (data.size() >= limit)
                return TooLarge(path, 0, cap);
            data.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(limit, std::max<std::uint64_t>(data.size() * 2, 4096))));
        }
        const ssize_t n = ::read(file.Get(), data.data() + done, data.size() - done);
        // A signal interrupted the read before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemError(FileRefusal::kReadFailed, errno, path, "read");
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > cap.maxBytes)
        return TooLarge(path, 0, cap);
    data.resize(done);
    bytes = std::move(data);
    return {};
}

std::string ErrorText(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return "no space left on the disk";
    return std::strerror(error);
}

} // namespace qc::fsutil
