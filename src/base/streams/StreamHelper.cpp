/*
 * Moves whole streams between memory, files, resources and text. Most functions follow one
 * pattern: ask GetStreamSize for the length, rewind to the start, then transfer in chunks, so the
 * caller's position in a stream is not kept. Copies go through CopyChunks, and failures mostly
 * come back as a plain E_FAIL. The text readers at the end load the stream with ReadWhole, settle
 * on a code page and return UTF-8, either converting the bytes or passing them on unchanged.
 */
#include "base/streams/StreamHelper.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace {

// Reads exactly cb bytes unless the stream ends first; the count that arrived.
ULONG ReadSome(IStream* stream, void* buffer, ULONG cb) {
    ULONG got = 0;
    // A failed read counts as no bytes, so the loops that call this treat an error like the end of
    // the stream and notice it by the missing count.
    if (FAILED(stream->Read(buffer, cb, &got)))
        return 0;
    return got;
}

// Copies count bytes from the source's position to the destination's in chunks; the bytes written.
ULONGLONG CopyChunks(IStream* source, IStream* destination, ULONGLONG count) {
    std::vector<BYTE> buffer(kStreamChunkBytes);
    ULONGLONG done = 0;
    while (done < count) {
        ULONG want = ULONG(std::min<ULONGLONG>(count - done, kStreamChunkBytes));
        ULONG got = ReadSome(source, buffer.data(), want);
        if (got == 0)
            break;
        ULONG written = 0;
        // A short write ends the copy, but the part that was accepted is included in the result.
        if (FAILED(destination->Write(buffer.data(), got, &written)) || written != got) {
            return done + written;
        }
        done += got;
    }
    return done;
}

// Reads the whole stream from position 0; false when it is missing, too large or ends early.
bool ReadWhole(IStream* stream, std::string* bytes) {
    if (!stream)
        return false;
    ULONGLONG size = GetStreamSize(stream);
    // The limit is tested before the buffer is allocated, so an oversized stream costs no memory.
    if (size > kMaxWholeStreamBytes)
        return false;
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return false;
    try {
        bytes->assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < bytes->size()) {
        ULONG want = ULONG(std::min<size_t>(bytes->size() - done, kStreamChunkBytes));
        ULONG got = ReadSome(stream, bytes->data() + done, want);
        if (got == 0)
            break;
        done += got;
    }
    // A stream that delivers less than its stated size is a failure, even though the buffer
    // already holds the part that came.
    return done == bytes->size();
}

// Converts bytes of a code page to UTF-8; a byte that does not convert becomes U+FFFD and is
// skipped.
bool CodePageToUtf8Lossy(std::string_view in, int codePage, std::string* out) {
    if (codePage == 65001) {
        *out = qc::text::Utf16ToUtf8(qc::text::Utf8ToUtf16(in));
        return true;
    }
    iconv_t cd = ::iconv_open("UTF-8", qc::text::IconvName(unsigned(codePage)).c_str());
    // iconv_open fails for a pair of encodings it does not support; the output is still untouched
    // then.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->clear();
    std::string buffer(4096, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out->append(buffer.data(), buffer.size() - outLeft);
        // E2BIG only says that the 4096-byte buffer is full. What it held has been appended above,
        // and the next round converts the rest.
        if (r != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): replace one byte and go on.
        out->append("\xEF\xBF\xBD");
        // Stepping over the bad byte is what lets the loop end; two bad bytes in a row give two
        // replacement characters. The iconv call with null arguments then resets the conversion
        // state before the next round.
        ++inPtr;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return true;
}

// UTF-16LE from an offset up to its first zero unit. An odd last byte pairs with the zero that ends
// the read buffer, as it did where the text was written.
std::string Utf16Text(const std::string& bytes, size_t offset) {
    std::u16string units;
    for (size_t i = offset; i < bytes.size(); i += 2) {
        // The casts to unsigned char prevent sign extension: the bytes E4 00 must give 0x00E4, not
        // a value with its high bits set.
        unsigned lo = static_cast<unsigned char>(bytes[i]);
        unsigned hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        char16_t u = char16_t(lo | (hi << 8));
        if (u == 0)
            break;
        units += u;
    }
    return qc::text::Utf16ToUtf8(units);
}

std::string UpToZero(std::string_view bytes) {
    // Without a zero byte find returns npos, and substr then takes everything.
    return std::string(bytes.substr(0, bytes.find('\0')));
}

bool HasUtf8Mark(const std::string& b) {
    return b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

mode_t NewFileMode() {
    // The process umask, read without changing it (umask() would race with other threads).
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                // The value is octal, and strtoul skips the blanks in front of it. A mask of 0027
                // leaves 0666 & ~0027 = 0640; if the line cannot be read, the default 022 leaves
                // 0644.
                mask = mode_t(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

} // namespace

bool CHeapBuffer::Allocate(size_t size) {
    // The block is zero-filled, and a size of 0 still allocates one byte, so that a successful
    // call always leaves a block in place. On failure the old block and size are kept.
    BYTE* block = new (std::nothrow) BYTE[size ? size : 1]();
    if (!block)
        return false;
    m_data.reset(block);
    m_size = size;
    return true;
}

ULONGLONG GetStreamSize(IStream* stream) {
    if (!stream)
        return 0;
    STATSTG stat;
    // A missing stream and one whose Stat fails both report 0, so callers cannot tell them from an
    // empty stream.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return 0;
    return stat.cbSize;
}

HRESULT CopyStream(IStream* source, IStream* destination) {
    if (!source || !destination)
        return E_FAIL;
    ULONGLONG size = GetStreamSize(source);
    // Setting the size first cuts a longer destination down to the source's length. It also means
    // that the old content is already affected if the copy fails later.
    if (FAILED(source->Seek(0, STREAM_SEEK_SET, nullptr)) || FAILED(destination->SetSize(size)) ||
        FAILED(destination->Seek(0, STREAM_SEEK_SET, nullptr))) {
        return E_FAIL;
    }
    return CopyChunks(source, destination, size) == size ? S_OK : E_FAIL;
}

HRESULT WriteBufferToStream(const void* buffer, DWORD count, IStream* stream) {
    if (!stream || (!buffer && count))
        return E_FAIL;
    // The stream ends up holding exactly the buffer: a 10-byte stream given 4 bytes is 4 bytes
    // long afterwards.
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) || FAILED(stream->SetSize(count)))
        return E_FAIL;
    ULONG written = 0;
    if (FAILED(stream->Write(buffer, count, &written)))
        return E_FAIL;
    return written == count ? S_OK : E_FAIL;
}

HRESULT CreateMemoryStreamFromBuffer(const void* buffer, DWORD count, IStreamPtr* out) {
    if (!out)
        return E_FAIL;
    *out = MemoryStream::Create();
    // The new stream is left positioned after the written bytes, so a caller that wants to read
    // them has to seek back first.
    return WriteBufferToStream(buffer, count, out->get());
}

HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONGLONG n) {
    if (!stream || (!buffer && n))
        return E_FAIL;
    // Asking for more than there is succeeds: with a 10-byte stream and n = 16, 10 bytes are read,
    // the last 6 of the buffer stay untouched, and the result is S_OK. The buffer must have room
    // for the smaller of the two counts.
    ULONGLONG want = std::min(GetStreamSize(stream), n);
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return E_FAIL;
    ULONGLONG done = 0;
    while (done < want) {
        // One read can ask for at most ULONG_MAX bytes, so larger amounts take several rounds.
        ULONG got = ReadSome(stream, static_cast<BYTE*>(buffer) + done,
                             ULONG(std::min<ULONGLONG>(want - done, ULONG_MAX)));
        if (got == 0)
            break;
        done += got;
    }
    return done == want ? S_OK : E_FAIL;
}

HRESULT ReadStreamToHeap(IStream* stream, CHeapBuffer& holder) {
    if (!stream)
        return E_FAIL;
    ULONGLONG size = GetStreamSize(stream);
    if (size > kMaxWholeStreamBytes)
        return E_FAIL;
    // An empty holder gets a block of the stream's size. One that already has a block is reused as
    // it is, never enlarged, and refused when too small; its Size() may then exceed the bytes
    // read.
    if (!holder.Get()) {
        if (!holder.Allocate(size_t(size)))
            return E_FAIL;
    } else if (holder.Size() < size) {
        return E_FAIL;
    }
    return ReadStreamBytes(stream, holder.Get(), size);
}

HRESULT CloneStreamToMemory(IStream* source, IStreamPtr* out) {
    if (!out)
        return E_FAIL;
    *out = MemoryStream::Create();
    // Tested after the output is set, so a missing source fails but still leaves the caller an
    // empty stream.
    if (!source)
        return E_FAIL;
    return CopyStream(source, out->get());
}

HRESULT LoadFileToStream(const std::string& path, IStreamPtr& stream) {
    IStreamPtr file;
    if (FAILED(FileStream::Open(path, false, &file)))
        return E_FAIL;
    // A stream passed in is overwritten from its start and resized to the file's length; a null
    // one is replaced by a new memory stream.
    if (stream) {
        if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
            return E_FAIL;
    } else {
        stream = MemoryStream::Create();
    }
    ULONGLONG size = GetStreamSize(file.get());
    if (FAILED(stream->SetSize(size)))
        return E_FAIL;
    CopyChunks(file.get(), stream.get(), size); // errors inside the copy are not reported
    return S_OK;
}

HRESULT LoadModuleResourceStream(const qc::resources::ResourceStore* module, std::string_view name,
                                 std::string_view type, IStreamPtr* out) {
    if (!out)
        return E_FAIL;
    // No module means the program's own store, not the one chosen with SetCurrent.
    const auto& store = module ? *module : qc::resources::ResourceStore::Program();
    auto bytes = store.Load(type, name);
    if (!bytes)
        return E_FAIL;
    *out = MemoryStream::Create(std::move(*bytes));
    return S_OK;
}

HRESULT LoadResourceStream(std::string_view name, std::string_view type, IStreamPtr* out) {
    return LoadModuleResourceStream(nullptr, name, type, out);
}

IStreamPtr LoadResourceToStream(const qc::resources::ResourceStore* module, std::string_view name,
                                std::string_view type) {
    IStreamPtr stream;
    if (FAILED(LoadModuleResourceStream(module, name, type, &stream)))
        return nullptr;
    return stream;
}

HRESULT SaveStreamToFile(IStream* stream, const std::string& path) {
    if (!stream || path.empty())
        return E_FAIL;
    qc::fsutil::CSaveFile save;
    if (!save.Open(path))
        return E_FAIL;
    // Only a file that did not exist before gets its mode set here, to what an ordinary create
    // under the process umask would give.
    if (!save.Target().exists)
        ::fchmod(save.Fd(), NewFileMode());
    const int fd = save.Fd();
    ULONGLONG size = GetStreamSize(stream);
    bool ok = SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr));
    std::vector<BYTE> buffer(kStreamChunkBytes);
    ULONGLONG remaining = size;
    while (ok && remaining > 0) {
        ULONG got = ReadSome(stream, buffer.data(),
                             ULONG(std::min<ULONGLONG>(remaining, kStreamChunkBytes)));
        if (got == 0)
            break;
        // write may accept only part of the chunk, so the rest is offered again; an interrupted
        // call is repeated, while any other error or a zero result clears ok and ends both loops.
        for (ULONG done = 0; ok && done < got;) {
            ssize_t n = ::write(fd, buffer.data() + done, got - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += ULONG(n);
        }
        remaining -= got;
    }
    // Commit is reached only if the rewind and the writes succeeded.
    return ok && save.Commit() ? S_OK : E_FAIL;
}

namespace {

// The two readers agree on UTF-16 (1200, or found with -1); after that the text reader converts
// the bytes to UTF-8 and the UTF-8 reader takes them as they are. -1 ("Auto") finds the page by
// the text's marks and bytes, else the ANSI page.
HRESULT ReadText(IStream* stream, int codePage, bool convert, std::string* out) {
    std::string bytes;
    if (!out || !ReadWhole(stream, &bytes))
        return E_FAIL;
    const bool detect = codePage == -1;
    if (detect)
        codePage = int(qc::text::DetectTextCodePage(bytes, 0));
    // When the page was detected, the first two bytes are skipped as the mark: FF FE 41 00 gives
    // "A". A caller that names 1200 itself gets the text from offset 0.
    if (codePage == 1200) {
        *out = Utf16Text(bytes, detect ? 2 : 0);
        return S_OK;
    }
    // The three-byte mark is dropped only under detection; with an explicit page it stays in the
    // body.
    bool utf8Mark = detect && HasUtf8Mark(bytes);
    std::string_view body = std::string_view(bytes).substr(utf8Mark ? 3 : 0);
    // Unconverted text and pages 0 and 1, both read as Windows-1252, end at the first zero byte.
    // Page 65001 and the other pages convert the whole body, zero bytes included.
    if (!convert)
        *out = UpToZero(body);
    else if (codePage == 65001)
        CodePageToUtf8Lossy(body, 65001, out);
    else if (codePage == 0 || codePage == 1)
        CodePageToUtf8Lossy(UpToZero(body), 1252, out);
    else if (!CodePageToUtf8Lossy(body, codePage, out))
        return E_FAIL; // a code page iconv does not know
    return S_OK;
}

} // namespace

// The result is UTF-8 whatever the page; bytes that do not convert are replaced, not reported.
HRESULT ReadStreamText(IStream* stream, int codePage, std::string* out) {
    return ReadText(stream, codePage, true, out);
}

// The page matters here only for recognising UTF-16; bytes of another page come back unconverted.
HRESULT ReadStreamUtf8(IStream* stream, int codePage, std::string* out) {
    return ReadText(stream, codePage, false, out);
}

// Makes the same call as ReadStreamUtf8, so both give the same result.
HRESULT ReadStreamUtf8A(IStream* stream, int codePage, std::string* out) {
    return ReadText(stream, codePage, false, out);
}
