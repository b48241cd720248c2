#pragma once
// The keyed storage: the thin layer through which every project, scene and profile file is created,
// opened, committed and closed. A CStorage holds one storage of a compound file and the result of
// the operation that produced it; a CStorageStream holds one stream. Both are values; failures are
// results and log lines, never exceptions.

#include <string>

#include "platform/compound_file/CompoundFile.h"
#include "platform/win/Stream.h"

class CStorage {
public:
    CStorage() = default;
    CStorage(cfb::IStoragePtr storage, HRESULT result)
        : m_storage(std::move(storage)), m_result(result) {}
    // Wraps a storage obtained elsewhere: result 0 when there is one, E_FAIL otherwise.
    explicit CStorage(cfb::IStoragePtr storage)
        : m_storage(std::move(storage)), m_result(m_storage ? S_OK : E_FAIL) {}
    ~CStorage() { Close(); }
    CStorage(const CStorage&) = default;
    CStorage& operator=(const CStorage&) = default;
    CStorage(CStorage&&) = default;
    CStorage& operator=(CStorage&&) = default;

    // Flushes the storage; true when there is nothing to commit (failed or closed).
    bool Commit();
    // Releases the storage; the result becomes E_FAIL.
    void Close();
    bool IsFailed() const { return m_result < 0; }
    HRESULT GetResult() const { return m_result; }
    const cfb::IStoragePtr& GetStorage() const { return m_storage; }

protected:
    cfb::IStoragePtr m_storage;
    HRESULT m_result = E_FAIL;
};

class CStorageStream {
public:
    CStorageStream() = default;
    CStorageStream(IStreamPtr stream, HRESULT result)
        : m_stream(std::move(stream)), m_result(result) {}

    bool IsFailed() const { return m_result < 0; }
    HRESULT GetResult() const { return m_result; }
    IStream* GetStream() const { return m_stream.get(); }
    const IStreamPtr& GetStreamPtr() const { return m_stream; }
    void Close() {
        m_stream.reset();
        m_result = E_FAIL;
    }

    HRESULT StreamRead(void* buffer, ULONG count, ULONG* read);
    HRESULT StreamWrite(const void* buffer, ULONG count, ULONG* written);
    HRESULT SetHeldStreamSize(ULONGLONG size);
    ULONGLONG GetHeldStreamSize();
    [[nodiscard]] HRESULT ReadHeldStreamBytes(void* buffer, ULONGLONG n);
    // The held stream becomes a copy of the whole source.
    HRESULT CopyIntoHeldStream(IStream* source);
    // A memory copy of the held stream.
    HRESULT CloneHeldStream(IStreamPtr* out);
    // The file replaces the content; the stream is sized to the file.
    [[nodiscard]] HRESULT LoadHeldStreamFromFile(const std::string& path);
    HRESULT SaveHeldStreamToFile(const std::string& path);

private:
    IStreamPtr m_stream;
    HRESULT m_result = E_FAIL;
};
