#pragma once
// Free functions that move bytes and text in and out of streams. None keeps state; each returns
// S_OK or E_FAIL (GetStreamSize: the size). Whole-stream copies go through one 64 KB buffer at a
// time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/Stream.h"

namespace qc::resources {
class ResourceStore;
}

// Chunk size of stream and file transfers.
constexpr ULONG kStreamChunkBytes = 0x10000;
// Largest stream read whole into memory by the text readers and ReadStreamToHeap.
constexpr ULONGLONG kMaxWholeStreamBytes = 1ull << 30;

// A zero-filled block from the heap, owned by the holder.
class CHeapBuffer {
public:
    BYTE* Get() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    bool Allocate(size_t size);
    void Free() {
        m_data.reset();
        m_size = 0;
    }

private:
    std::unique_ptr<BYTE[]> m_data;
    size_t m_size = 0;
};

// Copies the whole source over the destination (sized to it) from position 0 of both.
HRESULT CopyStream(IStream* source, IStream* destination);
// Makes the stream exactly the buffer: seek to 0, size to count, write.
HRESULT WriteBufferToStream(const void* buffer, DWORD count, IStream* stream);
HRESULT CreateMemoryStreamFromBuffer(const void* buffer, DWORD count, IStreamPtr* out);
// Reads min(stream size, n) bytes from position 0.
HRESULT ReadStreamBytes(IStream* stream, void* buffer, ULONGLONG n);
// Reads the whole stream into the holder's block; an empty holder gets a new block of the stream's
// size. A block smaller than the stream fails rather than being overrun.
HRESULT ReadStreamToHeap(IStream* stream, CHeapBuffer& holder);
// The stream's size from its status; 0 when the status cannot be read.
ULONGLONG GetStreamSize(IStream* stream);
// Makes a new memory stream in *out (even when the source is missing) and copies the source into
// it.
HRESULT CloneStreamToMemory(IStream* source, IStreamPtr* out);
// Reads a file into the given stream (sized to the file) or, when it is null, into a new memory
// stream.
HRESULT LoadFileToStream(const std::string& path, IStreamPtr& stream);
// A new memory stream holding a resource of the store (null: the program's resources).
HRESULT LoadModuleResourceStream(const qc::resources::ResourceStore* module, std::string_view name,
                                 std::string_view type, IStreamPtr* out);
HRESULT LoadResourceStream(std::string_view name, std::string_view type, IStreamPtr* out);
// A new memory stream with a copy of a resource of the store (null: the program's), or null when
// the resource is missing or its name is refused.
IStreamPtr LoadResourceToStream(const qc::resources::ResourceStore* module, std::string_view name,
                                std::string_view type);
// Writes the whole stream to a file, created or replaced. The file is written beside its final name
// and renamed over it when complete, so a failed save leaves the previous file intact.
HRESULT SaveStreamToFile(IStream* stream, const std::string& path);

// Text readers. The whole stream is read from position 0; E_FAIL when fewer bytes arrive than its
// size. Code pages: 1200 UTF-16LE; -1 ("Auto") detects FF FE (UTF-16LE), EF BB BF or bytes valid as
// UTF-8 beyond ASCII (UTF-8), else as 0 (qc::text::DetectTextCodePage); 0 and 1 the ANSI page
// (Windows-1252); any other page through iconv. Text taken as it is (UTF-16,
// ANSI) ends at its first zero; text converted from another page keeps the stream's full length.
// Bytes that do not convert become U+FFFD. ReadStreamText gives the text as UTF-8.
HRESULT ReadStreamText(IStream* stream, int codePage, std::string* out);
// ReadStreamUtf8 gives UTF-8 bytes: UTF-16 converted, anything else as it is (after a UTF-8 mark
// with -1), ending at the first zero byte.
HRESULT ReadStreamUtf8(IStream* stream, int codePage, std::string* out);
HRESULT ReadStreamUtf8A(IStream* stream, int codePage, std::string* out);
inline HRESULT ReadStreamTextAuto(IStream* stream, std::string* out) {
    return ReadStreamText(stream, -1, out);
}
inline HRESULT ReadStreamUtf8Auto(IStream* stream, std::string* out) {
    return ReadStreamUtf8(stream, -1, out);
}
inline HRESULT ReadStreamUtf8AAuto(IStream* stream, std::string* out) {
    return ReadStreamUtf8A(stream, -1, out);
}
