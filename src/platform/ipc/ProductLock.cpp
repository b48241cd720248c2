/*
 * Takes an exclusive flock on a file in the runtime folder and keeps it for as long as the
 * descriptor in m_fd stays open. The file's existence means nothing; only the lock on it counts,
 * so a file left behind does not block the next Acquire.
 */
#include "platform/ipc/ProductLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ipc/RuntimeFolder.h"

namespace qc::ipc {

CProductLock::~CProductLock() {
    Release();
}

ProductLockState CProductLock::Acquire(const std::string& name) {
    if (m_fd >= 0)
        return ProductLockState::Acquired;
    m_strError.clear();
    if (name.empty() || name.size() > 200 || name == "." || name == ".." ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        m_strError = "invalid lock name";
        return ProductLockState::Failed;
    }
    std::string error;
    auto folder = GetRuntimeFolder(&error);
    if (!folder) {
        m_strError = error;
        return ProductLockState::Failed;
    }
    // GetRuntimeFolder returns the folder with its trailing "/".
    m_strPath = *folder + name + ".lock";
    int fd = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        m_strError = "cannot open " + m_strPath + ": " + std::strerror(errno);
        return ProductLockState::Failed;
    }
    // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to this open of
    // the file, so a second CProductLock in the same process is turned away too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        // No error text is set: this is an expected answer, not a failure.
        if (e == EWOULDBLOCK)
            return ProductLockState::HeldElsewhere;
        m_strError = "cannot lock " + m_strPath + ": " + std::strerror(e);
        return ProductLockState::Failed;
    }
    m_fd = fd;
    return ProductLockState::Acquired;
}

void CProductLock::Release() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace qc::ipc
