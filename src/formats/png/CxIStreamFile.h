#pragma once
// File-shaped access to a stream: the kit's file interface (read, write, seek, lines and scanned
// values) over an IStream, so that readers written against files work on streams of the keyed
// storage, memory streams and files alike. Nothing throws: every failing stream call keeps its
// HRESULT as the last error (never cleared by a later success), read back through Error().

#include <cstddef>
#include <cstdint>

#include "platform/win/Stream.h"

namespace qc::png {

// The kit's abstract file.
class CxFile {
public:
    virtual ~CxFile() = default;
    virtual bool Close() = 0;
    // Element counts read or written.
    virtual std::size_t Read(void* buffer, std::size_t size, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t size, std::size_t count) = 0;
    // Origin 1 from the current position, 2 from the end, anything else from the start.
    virtual bool Seek(std::int32_t offset, int origin) = 0;
    virtual std::int32_t Tell() = 0;
    virtual std::int32_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual HRESULT Error() = 0;
    virtual bool PutC(std::uint8_t c) { return Write(&c, 1, 1) == 1; }
    // The byte read (0 to 255), or -1.
    virtual std::int32_t GetC() = 0;
    // Reads a line of at most length - 1 characters, newline kept; null when nothing was read.
    virtual char* GetS(char* buffer, std::int32_t length) = 0;
    // Scans one value by a printf-style format ("%c", "%s", "%d", "%u", "%f", "%g", "%e") into an
    // output of outputSize bytes.
    virtual bool Scanf(const char* format, void* output, std::size_t outputSize) = 0;
};

class CxIStreamFile : public CxFile {
public:
    // Takes a reference to the stream and rewinds it; a null stream or a failed seek becomes the
    // last error.
    explicit CxIStreamFile(IStreamPtr stream);
    ~CxIStreamFile() override = default;

    bool Close() override;
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
    bool Seek(std::int32_t offset, int origin) override;
    std::int32_t Tell() override;
    std::int32_t Size() override;
    bool Flush() override { return true; }
    bool Eof() override;
    HRESULT Error() override { return m_lastError; }
    std::int32_t GetC() override;
    char* GetS(char* buffer, std::int32_t length) override;
    // A "%s" token that does not fit the output (with its terminating zero) is refused.
    bool Scanf(const char* format, void* output, std::size_t outputSize) override;

    // Longest token read by Scanf.
    static constexpr std::size_t kMaxToken = 4096;

private:
    bool HaveStream();
    // Reads or writes size × count bytes (a write only reads the buffer).
    std::size_t Transfer(bool write, void* buffer, std::size_t size, std::size_t count);
    bool Fail(HRESULT result) {
        m_lastError = result;
        return false;
    }

    IStreamPtr m_stream;
    HRESULT m_lastError = S_OK;
};

} // namespace qc::png
