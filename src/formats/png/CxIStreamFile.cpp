/*
 * Carries out file-style calls on an IStream. Byte traffic goes through Transfer, and the line and
 * scan calls are built on GetC, one byte at a time. The stream's own position is the only cursor,
 * so nothing is buffered here and a peeked byte is returned by seeking back. Failures come back as
 * 0, -1, false or null; a failing stream call also leaves its code in m_lastError, which later
 * successes do not clear.
 */
#include "formats/png/CxIStreamFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace qc::png {
namespace {

constexpr std::int32_t kMaxPosition = 0x7FFFFFFF;

bool IsSpace(int c) {
    return std::isspace(c) != 0;
}

} // namespace

CxIStreamFile::CxIStreamFile(IStreamPtr stream) : m_stream(std::move(stream)) {
    if (!m_stream) {
        m_lastError = E_POINTER;
        return;
    }
    const HRESULT hr = m_stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        m_lastError = hr;
}

// The guard for calls made after Close or on a null stream: they fail with E_POINTER instead of
// reaching through a null pointer.
bool CxIStreamFile::HaveStream() {
    if (m_stream)
        return true;
    m_lastError = E_POINTER;
    return false;
}

// Drops only this object's reference; other holders keep the stream. A second call does no harm.
bool CxIStreamFile::Close() {
    m_stream.reset();
    return true;
}

// Counts whole elements: 10 bytes moved with a size of 4 return 2, although the stream has
// advanced by 10. A zero size or count returns 0 without touching the last error.
std::size_t CxIStreamFile::Transfer(bool write, void* buffer, std::size_t size, std::size_t count) {
    if (!HaveStream() || !buffer || size == 0 || count == 0)
        return 0;
    // One call moves at most a 32-bit count of bytes.
    if (count > std::numeric_limits<ULONG>::max() / size) {
        m_lastError = E_INVALIDARG;
        return 0;
    }
    ULONG done = 0;
    // The product fits because the check above divides instead of multiplying: with a size of 4,
    // count may be at most 1,073,741,823.
    const ULONG bytes = ULONG(size * count);
    const HRESULT hr =
        write ? m_stream->Write(buffer, bytes, &done) : m_stream->Read(buffer, bytes, &done);
    if (FAILED(hr)) {
        m_lastError = hr;
        return 0;
    }
    return done / size;
}

std::size_t CxIStreamFile::Read(void* buffer, std::size_t size, std::size_t count) {
    return Transfer(false, buffer, size, count);
}

std::size_t CxIStreamFile::Write(const void* buffer, std::size_t size, std::size_t count) {
    return Transfer(true, const_cast<void*>(buffer), size, count);
}

bool CxIStreamFile::Seek(std::int32_t offset, int origin) {
    if (!HaveStream())
        return false;
    const DWORD from = origin == 1   ? STREAM_SEEK_CUR
                       : origin == 2 ? STREAM_SEEK_END
                                     : STREAM_SEEK_SET;
    const HRESULT hr = m_stream->Seek(LONGLONG(offset), from, nullptr);
    return SUCCEEDED(hr) || Fail(hr);
}

std::int32_t CxIStreamFile::Tell() {
    if (!HaveStream())
        return -1;
    ULONGLONG position = 0;
    const HRESULT hr = m_stream->Seek(0, STREAM_SEEK_CUR, &position);
    if (FAILED(hr)) {
        m_lastError = hr;
        return -1;
    }
    // Positions past 2 GB are capped, not wrapped, so a large stream never looks like the -1 of a
    // failure.
    return position > ULONGLONG(kMaxPosition) ? kMaxPosition : std::int32_t(position);
}

std::int32_t CxIStreamFile::Size() {
    if (!HaveStream())
        return -1;
    STATSTG stat;
    // Without the name in the result there is no string for the caller to free.
    const HRESULT hr = m_stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) {
        m_lastError = hr;
        return -1;
    }
    return stat.cbSize > ULONGLONG(kMaxPosition) ? kMaxPosition : std::int32_t(stat.cbSize);
}

// Compares position and size, so it is true as soon as the last byte has been read, without a
// further failed read. False can also mean that a call failed; Error() then has the code.
bool CxIStreamFile::Eof() {
    if (!HaveStream())
        return false;
    ULONGLONG position = 0;
    HRESULT hr = m_stream->Seek(0, STREAM_SEEK_CUR, &position);
    if (FAILED(hr))
        return Fail(hr);
    STATSTG stat;
    hr = m_stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return Fail(hr);
    return position >= stat.cbSize;
}

std::int32_t CxIStreamFile::GetC() {
    std::uint8_t c = 0;
    // Going through an unsigned byte keeps 0xFF as 255, distinct from -1.
    return Read(&c, 1, 1) == 1 ? std::int32_t(c) : -1;
}

// With a length of 5, "abcdef" gives "abcd" and the rest stays for the next call.
char* CxIStreamFile::GetS(char* buffer, std::int32_t length) {
    if (!buffer || length <= 1)
        return nullptr;
    std::int32_t stored = 0;
    while (stored < length - 1) {
        const std::int32_t c = GetC();
        if (c < 0)
            break;
        buffer[stored++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[stored] = 0;
    return stored ? buffer : nullptr;
}

// The format is only searched for a conversion; other text in it is not matched against the input.
bool CxIStreamFile::Scanf(const char* format, void* output, std::size_t outputSize) {
    if (!format || !output)
        return Fail(E_INVALIDARG);
    const std::string_view fmt(format);
    const bool hasChar = fmt.find("%c") != std::string_view::npos;
    const bool oneConversion = std::count(fmt.begin(), fmt.end(), '%') == 1;
    // A lone "%c" must return the very next byte, even a space, so only other formats skip leading
    // white space.
    if (!hasChar || !oneConversion) {
        std::int32_t c;
        while ((c = GetC()) >= 0 && IsSpace(c)) {
        }
        // The loop has already taken the first byte of the value, so it is put back. At the end of
        // the stream there is nothing to return.
        if (c >= 0)
            (void)Seek(-1, 1);
    }
    if (hasChar) {
        if (outputSize < 1)
            return Fail(E_INVALIDARG);
        const std::int32_t c = GetC();
        if (c < 0)
            return false;
        static_cast<char*>(output)[0] = char(c);
        return true;
    }
    // The white space that ends a token is consumed too: after "12 34" yields 12, the stream
    // stands at the 3.
    std::string token;
    while (token.size() < kMaxToken) {
        const std::int32_t c = GetC();
        if (c < 0 || IsSpace(c))
            break;
        token.push_back(char(c));
    }
    if (token.empty())
        return false;

    // A number counts if at least one character was converted: "12abc" gives 12, "abc" fails.
    auto converted = [](const char* start, const char* end) { return end != start; };
    if (fmt.find("%s") != std::string_view::npos) {
        if (token.size() + 1 > outputSize)
            return Fail(E_INVALIDARG);
        std::memcpy(output, token.c_str(), token.size() + 1);
        return true;
    }
    char* end = nullptr;
    if (fmt.find("%d") != std::string_view::npos) {
        if (outputSize < sizeof(std::int32_t))
            return Fail(E_INVALIDARG);
        const std::int32_t value = std::int32_t(std::strtol(token.c_str(), &end, 10));
        if (!converted(token.c_str(), end))
            return false;
        // Copied bytewise, so the output needs no particular alignment.
        std::memcpy(output, &value, sizeof value);
        return true;
    }
    if (fmt.find("%u") != std::string_view::npos) {
        if (outputSize < sizeof(std::uint32_t))
            return Fail(E_INVALIDARG);
        const std::uint32_t value = std::uint32_t(std::strtoul(token.c_str(), &end, 10));
        if (!converted(token.c_str(), end))
            return false;
        std::memcpy(output, &value, sizeof value);
        return true;
    }
    if (fmt.find("%f") != std::string_view::npos || fmt.find("%g") != std::string_view::npos ||
        fmt.find("%e") != std::string_view::npos) {
        if (outputSize < sizeof(float))
            return Fail(E_INVALIDARG);
        const float value = float(std::strtod(token.c_str(), &end));
        if (!converted(token.c_str(), end))
            return false;
        std::memcpy(output, &value, sizeof value);
        return true;
    }
    return Fail(E_NOTIMPL);
}

} // namespace qc::png
