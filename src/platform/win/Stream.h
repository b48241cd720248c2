#pragma once
// A byte stream shaped like the COM stream interface: memory streams, file streams and the streams
// inside compound files all implement it, so the record, property and value readers work over any
// of them.

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// Element types reported by Stat.
enum STGTY : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };

// Stat flags: STATFLAG_NONAME leaves the name empty.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    std::string name; // UTF-8
    DWORD type = 0;   // STGTY
    ULONGLONG cbSize = 0;
    FILETIME mtime{};
    FILETIME ctime{};
    FILETIME atime{};
    DWORD grfMode = 0;
    CLSID clsid{};
    DWORD grfStateBits = 0;
};

class IStream {
public:
    virtual ~IStream() = default;
    // Reads up to cb bytes; *pcbRead (when given) receives the count. Reading at the end gives S_OK
    // and 0 bytes.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    // A position before the start gives STG_E_INVALIDFUNCTION and leaves the position unchanged.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG newSize) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD statFlag) = 0;
    // Makes written data durable where the stream has a backing store (a no-op elsewhere).
    virtual HRESULT Commit(DWORD /*flags*/) { return S_OK; }
};

using IStreamPtr = std::shared_ptr<IStream>;
