#pragma once
// A named block of shared memory (POSIX shm_open under /dev/shm) and the views mapped from it. The
// block lives in the system's memory, not in a file of the user. Objects are created with mode 0600
// and opened only when they belong to this user and nobody else may write them. The creator removes
// the name when it closes, because POSIX shared memory outlives its users.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ipc {

// Protection of a new block and access of an opened block or a view.
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Largest block this class creates or maps.
constexpr std::uint64_t kMaxMappedSize = 1ull << 30;

// A name of a shared object: 1 to 250 bytes, no "/" and no NUL, not "." or "..".
bool IsValidSharedName(std::string_view name);
// A new unique name: a GUID in upper case without braces and "-", 32 hexadecimal digits.
std::string NewSharedName();

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Creates the named block (a generated name when name is null or empty) of the given size. When
    // a block of that name is left over (a creator that crashed), it is taken over when it belongs
    // to this user with mode 0600, and grown to the size when smaller. True when a block is held
    // afterwards (also when one was held already).
    bool Create(DWORD protection, const char* name, std::uint64_t size);
    // Opens an existing block; true when a block is held afterwards.
    bool Open(DWORD access, const char* name);
    // Maps size bytes from offset (size 0: up to the end of the block); null when the range lies
    // outside the block or the mapping fails. The view is filled with zeros when asked (writable
    // views only).
    void* MapView(DWORD access, std::uint64_t offset, std::size_t size, bool zeroFill);
    // Unmaps a view of this object; an unknown address is ignored.
    void UnmapView(void* address);
    // The index-th view in mapping order, or null.
    void* GetView(std::size_t index) const;
    std::size_t GetViewCount() const { return m_views.size(); }
    // Unmaps every view, closes the block and, when this object created it, removes its name.
    void Close();

    const std::string& GetName() const { return m_strName; }
    bool IsOpen() const { return m_fd >= 0; }
    bool IsCreator() const { return m_bCreator; }
    // Current size of the block (0 when none is held).
    std::uint64_t GetObjectSize() const;
    // Why the last Create, Open or MapView failed.
    const std::string& GetLastError() const { return m_strError; }

private:
    struct View {
        void* address; // what the caller gets
        void* base;    // the page-aligned start of the mapping
        std::size_t length;
    };
    bool CheckOwner(int fd);

    std::string m_strName;
    int m_fd = -1;
    bool m_bCreator = false;
    bool m_bWritable = false;
    std::vector<View> m_views;
    std::string m_strError;
};

} // namespace qc::ipc
