#pragma once
// Byte streams over memory and over files, with the behaviour of the COM streams they stand in for:
// reading at or past the end gives S_OK and no bytes, writing past the end grows the stream (the
// gap reads as zeros), and a seek before the start gives STG_E_INVALIDFUNCTION without moving.

#include <memory>
#include <string>

#include "platform/win/Stream.h"

class MemoryStream : public IStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_data(std::move(bytes)) {}

    static std::shared_ptr<MemoryStream> Create(std::string bytes = {}) {
        return std::make_shared<MemoryStream>(std::move(bytes));
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG newSize) override;
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override;

    const std::string& Data() const { return m_data; }
    std::string& Data() { return m_data; }

private:
    std::string m_data;
    ULONGLONG m_position = 0;
};

class FileStream : public IStream {
public:
    ~FileStream() override;
    // Opens an existing file (for reading, or reading and writing).
    static HRESULT Open(const std::string& path, bool write, IStreamPtr* out);
    // Creates the file or truncates it, for reading and writing.
    static HRESULT Create(const std::string& path, IStreamPtr* out);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG newSize) override;
    HRESULT Stat(STATSTG* stat, DWORD statFlag) override;
    // Makes the written bytes durable (fsync).
    HRESULT Commit(DWORD flags) override;

private:
    FileStream(int fd, std::string path, bool write)
        : m_fd(fd), m_path(std::move(path)), m_write(write) {}
    int m_fd = -1;
    std::string m_path;
    bool m_write = false;
    ULONGLONG m_position = 0;
};
