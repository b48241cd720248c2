/*
 * Moves whole streams to and from memory, other streams and files. The transfers take their length
 * up front, from GetStreamSize or from the file, rewind the streams they use and then loop in
 * chunks. Stream positions are therefore not preserved for the caller.
 */
#include "storage/keyed/StreamOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace storage_streams {
namespace {

// Bounds the buffer and keeps each request within a ULONG although sizes are 64-bit. A stream of
// 150000 bytes goes in pieces of 65536, 65536 and 18928.
constexpr ULONG kChunk = 0x10000;

} // namespace

// A null stream or a failed Stat gives 0, which callers cannot tell from an empty stream.
// STATFLAG_NONAME leaves out the name, so there is no string to free.
ULONGLONG GetStreamSize(IStream* stream) {
    STATSTG stat;
    if (!stream || FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return 0;
    return stat.cbSize;
}

HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONGLONG n) {
    if (!stream || !buffer)
        return E_FAIL;
    // A stream shorter than n is not an error: only its own bytes are stored and the rest of the
    // buffer stays untouched.
    const ULONGLONG want = std::min(GetStreamSize(stream), n);
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return E_FAIL;
    auto* p = static_cast<BYTE*>(buffer);
    ULONGLONG done = 0;
    while (done < want) {
        ULONG got = 0;
        const ULONG ask = ULONG(std::min<ULONGLONG>(want - done, kChunk));
        // A read may return less than asked, so the loop goes on from what arrived. Zero bytes
        // must end it, or it would never finish.
        if (FAILED(stream->Read(p + done, ask, &got)) || got == 0)
            return E_FAIL;
        done += got;
    }
    return S_OK;
}

HRESULT CopyStream(IStream* source, IStream* destination) {
    if (!source || !destination)
        return E_FAIL;
    const ULONGLONG size = GetStreamSize(source);
    // Setting the size first cuts off old content when the destination was longer than the source.
    if (FAILED(source->Seek(0, STREAM_SEEK_SET, nullptr)) || FAILED(destination->SetSize(size)) ||
        FAILED(destination->Seek(0, STREAM_SEEK_SET, nullptr)))
        return E_FAIL;
    std::vector<BYTE> buffer(kChunk);
    ULONGLONG done = 0;
    while (done < size) {
        ULONG got = 0, written = 0;
        if (FAILED(source->Read(buffer.data(), ULONG(std::min<ULONGLONG>(size - done, kChunk)),
                                &got)) ||
            got == 0)
            return E_FAIL;
        if (FAILED(destination->Write(buffer.data(), got, &written)) || written != got)
            return E_FAIL;
        done += got;
    }
    return S_OK;
}

HRESULT CloneStreamToMemory(IStream*, IStreamPtr*) {
    return E_NOTIMPL;
}

HRESULT LoadFileToStream(const std::string& path, IStreamPtr& stream) {
    // The caller supplies the stream to fill; none is created here.
    if (!stream)
        return E_FAIL;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return E_FAIL;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    HRESULT hr = S_OK;
    if (size < 0 || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->SetSize(ULONGLONG(size)))) {
        hr = E_FAIL;
    } else {
        std::vector<BYTE> buffer(kChunk);
        ULONGLONG done = 0;
        while (done < ULONGLONG(size)) {
            // pread takes its own offset, so the file position that lseek left at the end does not
            // matter.
            const ssize_t got = ::pread(
                fd, buffer.data(), size_t(std::min<ULONGLONG>(size - done, kChunk)), off_t(done));
            if (got <= 0)
                break;
            stream->Write(buffer.data(), ULONG(got), nullptr);
            done += ULONGLONG(got);
        }
    }
    ::close(fd);
    return hr;
}

HRESULT SaveStreamToFile(IStream* stream, const std::string& path) {
    if (!stream)
        return E_FAIL;
    // An existing file is emptied at once, before anything is read from the stream. The mode
    // applies only to a new file and is reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return E_FAIL;
    const ULONGLONG size = GetStreamSize(stream);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> buffer(kChunk);
    ULONGLONG done = 0;
    while (done < size) {
        ULONG got = 0;
        stream->Read(buffer.data(), ULONG(std::min<ULONGLONG>(size - done, kChunk)), &got);
        if (got == 0 || ::write(fd, buffer.data(), got) != ssize_t(got))
            break;
        done += got;
    }
    ::close(fd);
    return S_OK;
}

} // namespace storage_streams
