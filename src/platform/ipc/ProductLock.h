#pragma once
// The product lock: one running instance per user holds an exclusive lock (flock) on
// <runtime folder>/<name>.lock. The descriptor is not inherited by programs the holder starts, and
// the lock ends with the holder's process, also when it is killed.

#include <string>

namespace qc::ipc {

enum class ProductLockState {
    Acquired,      // this process holds the lock
    HeldElsewhere, // another process holds it: another instance runs
    Failed,        // the lock could not be taken for another reason (see GetError)
};

class CProductLock {
public:
    CProductLock() = default;
    ~CProductLock();
    CProductLock(const CProductLock&) = delete;
    CProductLock& operator=(const CProductLock&) = delete;

    // Takes the lock of that name (1 to 200 bytes, no "/", not "." or ".."). Calling it again while
    // held returns Acquired.
    ProductLockState Acquire(const std::string& name);
    // Gives the lock up.
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetError() const { return m_strError; }

private:
    int m_fd = -1;
    std::string m_strPath;
    std::string m_strError;
};

} // namespace qc::ipc
