/*
 * Holds one POSIX shared memory object at a time and the views mapped from it. Create or Open
 * leaves its descriptor in m_fd, which MapView needs and whose presence means that a block is
 * held. MapView records each mapping in m_views, from which UnmapView and Close find the pages to
 * give back. A failing step puts its reason in m_strError and leaves m_fd as it was.
 */
#include "platform/ipc/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qc::ipc {

// The callers put "/" in front of the name and pass it on as a C string, so a second slash would
// make it a path and a NUL would silently cut it short.
bool IsValidSharedName(std::string_view name) {
    if (name.empty() || name.size() > 250 || name == "." || name == "..")
        return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string NewSharedName() {
    std::string text = GuidToString(NewGuid());
    std::string name;
    for (char c : text)
        if (c != '{' && c != '}' && c != '-')
            name += c;
    return name;
}

MappedFile::~MappedFile() {
    Close();
}

// Looks at the open descriptor, not at the name, so the answer holds for the very object that will
// be mapped even if the name is given to another one meanwhile.
bool MappedFile::CheckOwner(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_strError = std::strerror(errno);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        m_strError = "the shared object belongs to another user";
        return false;
    }
    // Any permission bit of group or others refuses the object, reading included: mode 0640 leaves
    // 040 after the mask, 0600 leaves 0.
    if (st.st_mode & 077) {
        m_strError = "the shared object is open to other users";
        return false;
    }
    return true;
}

bool MappedFile::Create(DWORD protection, const char* name, std::uint64_t size) {
    // A block already held is kept as it is; the name, size and protection asked for are not
    // compared with it.
    if (m_fd >= 0)
        return true;
    std::string objectName = name ? name : "";
    if (objectName.empty())
        objectName = NewSharedName();
    if (!IsValidSharedName(objectName)) {
        m_strError = "invalid shared object name";
        return false;
    }
    if (size == 0 || size > kMaxMappedSize) {
        m_strError = "invalid shared object size";
        return false;
    }
    const std::string path = "/" + objectName;
    // O_EXCL makes an existing name fail with EEXIST, which tells a new object from a left-over
    // one that must pass CheckOwner first.
    int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // A name left by a creator that ended without closing: take it over when it is ours.
        fd = ::shm_open(path.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0 && !CheckOwner(fd)) {
            ::close(fd);
            return false;
        }
    }
    if (fd < 0) {
        m_strError = std::strerror(errno);
        return false;
    }
    // A new object has size 0 and is grown here. A larger left-over one is not cut: with 4096
    // bytes there and 1000 asked for it stays at 4096, so GetObjectSize can exceed the size
    // requested.
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        (std::uint64_t(st.st_size) < size && ::ftruncate(fd, off_t(size)) != 0)) {
        // The reason is read before close and shm_unlink, which may overwrite errno.
        m_strError = std::strerror(errno);
        ::close(fd);
        ::shm_unlink(path.c_str());
        return false;
    }
    m_fd = fd;
    m_strName = objectName;
    m_bCreator = true;
    // The descriptor is open for reading and writing in either case; this flag is what makes
    // MapView refuse writable views.
    m_bWritable = protection != PAGE_READONLY;
    return true;
}

bool MappedFile::Open(DWORD access, const char* name) {
    if (m_fd >= 0)
        return true;
    std::string objectName = name ? name : "";
    // Unlike Create, a null or empty name is an error here, since there is no block to find under
    // a generated name.
    if (!IsValidSharedName(objectName)) {
        m_strError = "invalid shared object name";
        return false;
    }
    // Only this one bit decides: FILE_MAP_ALL_ACCESS (0x000F001F) contains 0x0002 and opens for
    // writing, FILE_MAP_READ (0x0004) does not.
    bool write = (access & FILE_MAP_WRITE) != 0;
    int fd = ::shm_open(("/" + objectName).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0) {
        m_strError = std::strerror(errno);
        return false;
    }
    if (!CheckOwner(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_strName = objectName;
    m_bCreator = false;
    m_bWritable = write;
    return true;
}

std::uint64_t MappedFile::GetObjectSize() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return std::uint64_t(st.st_size);
}

void* MappedFile::MapView(DWORD access, std::uint64_t offset, std::size_t size, bool zeroFill) {
    if (m_fd < 0) {
        m_strError = "no shared object";
        return nullptr;
    }
    bool write = (access & FILE_MAP_WRITE) != 0;
    if ((write || zeroFill) && !m_bWritable) {
        m_strError = "the shared object is open for reading only";
        return nullptr;
    }
    // The range is checked against the object as it is now, so no access can fall beyond its end.
    std::uint64_t objectSize = GetObjectSize();
    // This also refuses an object of size 0, and it keeps the subtractions below from wrapping
    // around.
    if (offset >= objectSize) {
        m_strError = "view outside the shared object";
        return nullptr;
    }
    if (size == 0)
        size = std::size_t(objectSize - offset);
    // Compared by subtraction because offset + size could overflow and pass.
    if (size > objectSize - offset || size > kMaxMappedSize) {
        m_strError = "view outside the shared object";
        return nullptr;
    }
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    // mmap takes only offsets that are multiples of the page size. With pages of 4096 bytes,
    // offset 5000 and size 100 give alignedOffset 4096, lead 904 and length 1004; the caller gets
    // base + 904.
    std::uint64_t alignedOffset = offset - offset % page;
    std::size_t lead = std::size_t(offset - alignedOffset);
    std::size_t length = size + lead;
    void* base = ::mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, m_fd,
                        off_t(alignedOffset));
    if (base == MAP_FAILED) {
        m_strError = std::strerror(errno);
        return nullptr;
    }
    void* address = static_cast<char*>(base) + lead;
    if (zeroFill)
        std::memset(address, 0, size);
    // munmap needs the aligned base and the full length, which the caller's address alone does not
    // give.
    m_views.push_back({address, base, length});
    return address;
}

void MappedFile::UnmapView(void* address) {
    auto it = std::find_if(m_views.begin(), m_views.end(),
                           [&](const View& v) { return v.address == address; });
    if (it == m_views.end())
        return;
    ::munmap(it->base, it->length);
    // Later views move down by one, so an index used with GetView before this call may now mean
    // another view.
    m_views.erase(it);
}

void* MappedFile::GetView(std::size_t index) const {
    return index < m_views.size() ? m_views[index].address : nullptr;
}

void MappedFile::Close() {
    for (const View& v : m_views)
        ::munmap(v.base, v.length);
    m_views.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        if (m_bCreator)
            ::shm_unlink(("/" + m_strName).c_str());
    }
    // Back to the initial state, so a second Close does nothing and the object can Create or Open
    // again. m_strError is kept.
    m_fd = -1;
    m_bCreator = false;
    m_bWritable = false;
    m_strName.clear();
}

} // namespace qc::ipc
