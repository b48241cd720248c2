/*
 * Implements the stream interface twice, over a string in memory and over a file descriptor. Both
 * keep their own position, move it by the bytes transferred and share SeekTarget for seeking, so a
 * position may lie past the end and only a later write fills the gap. Open and Create are the ways
 * to get a file stream: both pass through OpenRegular, which hands back a descriptor only for a
 * regular file, and the stream then owns that descriptor until its destructor closes it.
 */
#include "base/streams/MemoryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace {

// Resolves a seek against the current position and size; false when the result would be negative or
// overflow.
bool SeekTarget(LONGLONG move, DWORD origin, ULONGLONG position, ULONGLONG size,
                ULONGLONG* target) {
    // With a size of 10, an end-relative move of -3 gives 7, +5 gives 15, which is allowed, and
    // -11 gives -1, which is refused. The target is written only on success, so the callers'
    // positions stay put when a seek fails.
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = LONGLONG(position);
        break;
    case STREAM_SEEK_END:
        base = LONGLONG(size);
        break;
    default:
        return false;
    }
    LONGLONG result = 0;
    if (__builtin_add_overflow(base, move, &result) || result < 0)
        return false;
    *target = ULONGLONG(result);
    return true;
}

HRESULT HResultFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return STG_E_ACCESSDENIED;
    case ENOSPC:
        return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    default:
        return E_FAIL;
    }
}

} // namespace

HRESULT MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    // The position test comes first because the unsigned subtraction would wrap for a position
    // past the end. With 10 bytes and the position at 8, a request for 5 yields 2.
    if (m_position < m_data.size())
        n = ULONG(std::min<ULONGLONG>(cb, m_data.size() - m_position));
    if (n)
        std::memcpy(pv, m_data.data() + m_position, n);
    m_position += n;
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

HRESULT MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    // Returning here means an empty write past the end does not grow the data.
    if (cb == 0)
        return S_OK;
    ULONGLONG end = m_position + cb;
    // resize would throw std::length_error beyond max_size, and the handler below catches only
    // bad_alloc.
    if (end > m_data.max_size())
        return E_OUTOFMEMORY;
    try {
        // Growing fills with zeros: with 4 bytes of data and the position at 6, writing 3 bytes
        // gives a size of 9, and bytes 4 and 5 are zero. A write inside the data overwrites it and
        // keeps the size.
        if (end > m_data.size())
            m_data.resize(size_t(end), '\0');
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(m_data.data() + m_position, pv, cb);
    m_position = end;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT MemoryStream::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) {
    ULONGLONG target = 0;
    if (!SeekTarget(move, origin, m_position, m_data.size(), &target))
        return STG_E_INVALIDFUNCTION;
    m_position = target;
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT MemoryStream::SetSize(ULONGLONG newSize) {
    if (newSize > m_data.max_size())
        return E_OUTOFMEMORY;
    try {
        // The position is left alone, so after shrinking it may lie past the end; reads then give
        // nothing until the data grows again or the caller seeks.
        m_data.resize(size_t(newSize), '\0');
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG* stat, DWORD) {
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = m_data.size();
    return S_OK;
}

// ---- FileStream
// ----------------------------------------------------------------------------------------------

FileStream::~FileStream() {
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// A stream lives on a regular file only: a FIFO would block, a device swallow what is written.
// The open does not wait on a FIFO that slipped in after the check; the fd is then refused.
int OpenRegular(const std::string& path, int flags, HRESULT* failure) {
    // The mode matters only with O_CREAT and is reduced by the process umask. O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        *failure = HResultFromErrno(errno);
        return -1;
    }
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that will be used,
    // whatever the path names by then.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        QC_LOG_WARNING("%s: not a regular file, not opened as a stream", path.c_str());
        *failure = STG_E_ACCESSDENIED;
        return -1;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

HRESULT FileStream::Open(const std::string& path, bool write, IStreamPtr* out) {
    if (!out)
        return STG_E_INVALIDPOINTER;
    HRESULT failure = S_OK;
    const int fd = OpenRegular(path, write ? O_RDWR : O_RDONLY, &failure);
    if (fd < 0)
        return failure;
    // The constructor is private, so make_shared cannot be used here; from this point the stream
    // closes the descriptor.
    out->reset(new FileStream(fd, path, write));
    return S_OK;
}

HRESULT FileStream::Create(const std::string& path, IStreamPtr* out) {
    if (!out)
        return STG_E_INVALIDPOINTER;
    // The target is checked before anything is opened (links followed), as every writer of a
    // named file does; the stream then writes the file in place.
    if (const qc::fsutil::FileResult target = qc::fsutil::CheckSaveTarget(path); !target) {
        QC_LOG_WARNING("%s", target.message.c_str());
        return target.refusal == qc::fsutil::FileRefusal::kNotRegular
                   ? STG_E_ACCESSDENIED
                   : HResultFromErrno(target.error);
    }
    HRESULT failure = S_OK;
    // O_TRUNC is left out on purpose: the old content is cut below, once the file is known to be a
    // regular one.
    const int fd = OpenRegular(path, O_RDWR | O_CREAT, &failure);
    if (fd < 0)
        return failure;
    if (::ftruncate(fd, 0) != 0) {
        const HRESULT truncated = HResultFromErrno(errno);
        ::close(fd);
        return truncated;
    }
    out->reset(new FileStream(fd, path, true));
    return S_OK;
}

HRESULT FileStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (pcbRead)
        *pcbRead = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    while (done < cb) {
        // pread takes an explicit offset, so m_position alone decides where reading happens and
        // the descriptor's own offset is not used. The loop goes on after short reads until the
        // request is met or the file ends.
        ssize_t n =
            ::pread(m_fd, static_cast<char*>(pv) + done, cb - done, off_t(m_position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Bytes that arrived before the error still count: the position moves past them and
            // the caller is told how many there are.
            m_position += done;
            if (pcbRead)
                *pcbRead = done;
            return STG_E_READFAULT;
        }
        if (n == 0)
            break;
        done += ULONG(n);
    }
    m_position += done;
    if (pcbRead)
        *pcbRead = done;
    return S_OK;
}

HRESULT FileStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (pcbWritten)
        *pcbWritten = 0;
    if (!m_write)
        return STG_E_ACCESSDENIED;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    while (done < cb) {
        ssize_t n = ::pwrite(m_fd, static_cast<const char*>(pv) + done, cb - done,
                             off_t(m_position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // As in Read, a partly finished transfer is reported and the position follows it.
            m_position += done;
            if (pcbWritten)
                *pcbWritten = done;
            return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        }
        done += ULONG(n);
    }
    m_position += done;
    if (pcbWritten)
        *pcbWritten = done;
    return S_OK;
}

HRESULT FileStream::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) {
    struct stat st {};
    // Only an end-relative seek needs the file's size, and it is asked for each time because the
    // file may have changed. For the other origins st stays zeroed and SeekTarget does not use the
    // size.
    if (origin == STREAM_SEEK_END && ::fstat(m_fd, &st) != 0)
        return STG_E_INVALIDFUNCTION;
    ULONGLONG target = 0;
    if (!SeekTarget(move, origin, m_position, ULONGLONG(st.st_size), &target) ||
        target > ULONGLONG(std::numeric_limits<off_t>::max())) {
        return STG_E_INVALIDFUNCTION;
    }
    m_position = target;
    if (newPosition)
        *newPosition = m_position;
    return S_OK;
}

HRESULT FileStream::SetSize(ULONGLONG newSize) {
    if (!m_write)
        return STG_E_ACCESSDENIED;
    if (newSize > ULONGLONG(std::numeric_limits<off_t>::max()))
        return STG_E_INVALIDPARAMETER;
    return ::ftruncate(m_fd, off_t(newSize)) == 0 ? S_OK : HResultFromErrno(errno);
}

HRESULT FileStream::Stat(STATSTG* stat, DWORD statFlag) {
    if (!stat)
        return STG_E_INVALIDPOINTER;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return STG_E_ACCESSDENIED;
    *stat = STATSTG{};
    // For "/tmp/a.bin" the name is "a.bin". Without a slash rfind returns npos, and adding 1 wraps
    // to 0, so the whole path is taken.
    if (!(statFlag & STATFLAG_NONAME))
        stat->name = m_path.substr(m_path.rfind('/') + 1);
    stat->type = STGTY_STREAM;
    stat->cbSize = ULONGLONG(st.st_size);
    stat->mtime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    stat->atime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    stat->ctime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    return S_OK;
}

HRESULT FileStream::Commit(DWORD) {
    // A read-only stream has written nothing, so there is nothing to flush and the call succeeds.
    if (!m_write)
        return S_OK;
    return ::fsync(m_fd) == 0 ? S_OK : STG_E_WRITEFAULT;
}
