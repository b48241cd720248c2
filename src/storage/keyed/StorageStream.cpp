// The stream operations of a held stream, each a stream helper applied to it.
#include "base/streams/StreamHelper.h"
#include "storage/keyed/Storage.h"

HRESULT CStorageStream::StreamRead(void* buffer, ULONG count, ULONG* read) {
    // Read, write and resize use the pointer directly and so need this check; an S_OK from Read
    // may still cover fewer bytes than count, which only the read argument shows.
    if (!m_stream)
        return E_FAIL;
    return m_stream->Read(buffer, count, read);
}

HRESULT CStorageStream::StreamWrite(const void* buffer, ULONG count, ULONG* written) {
    if (!m_stream)
        return E_FAIL;
    return m_stream->Write(buffer, count, written);
}

HRESULT CStorageStream::SetHeldStreamSize(ULONGLONG size) {
    if (!m_stream)
        return E_FAIL;
    return m_stream->SetSize(size);
}

// Gives 0 when no stream is held, the same as for an empty stream; IsFailed tells the two apart.
ULONGLONG CStorageStream::GetHeldStreamSize() {
    return GetStreamSize(m_stream.get());
}

// Asking for more bytes than the stream has still succeeds, so a caller that needs exactly n
// compares n with GetHeldStreamSize.
HRESULT CStorageStream::ReadHeldStreamBytes(void* buffer, ULONGLONG n) {
    return ReadStreamBytes(m_stream.get(), buffer, n);
}

HRESULT CStorageStream::CopyIntoHeldStream(IStream* source) {
    return CopyStream(source, m_stream.get());
}

HRESULT CStorageStream::CloneHeldStream(IStreamPtr* out) {
    return CloneStreamToMemory(m_stream.get(), out);
}

HRESULT CStorageStream::LoadHeldStreamFromFile(const std::string& path) {
    if (!m_stream)
        return E_FAIL;
    return LoadFileToStream(path, m_stream);
}

HRESULT CStorageStream::SaveHeldStreamToFile(const std::string& path) {
    return SaveStreamToFile(m_stream.get(), path);
}
