/*
 * Serves a string as a read-only IStream whose reads come back short, to exercise the loops that
 * gather full blocks. Read and Seek share one position, kept between zero and the data size.
 */
#pragma once
// A memory stream for the digest tests.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/Stream.h"

namespace qc::test {

// A plain memory stream that hands out at most 1000 bytes per Read, so block reads must loop.
class ChoppyMemoryStream : public IStream {
public:
    explicit ChoppyMemoryStream(std::string data) : m_data(std::move(data)) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // The count is the smallest of the request, 1000 and what is left. At the end it is 0 and
        // the result is still S_OK, so callers must detect the end by the count.
        ULONG n = static_cast<ULONG>(std::min<std::size_t>({cb, 1000, m_data.size() - m_pos}));
        std::memcpy(pv, m_data.data() + m_pos, n);
        m_pos += n;
        if (pcbRead)
            *pcbRead = n;
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? m_pos
                                                    : m_data.size();
        // Refused before the position is touched, so a failed seek leaves it unchanged.
        if (base + move < 0)
            return STG_E_INVALIDFUNCTION;
        // Clamping to the size keeps the subtraction in Read from wrapping below zero.
        m_pos = std::min<std::size_t>(base + move, m_data.size());
        if (newPosition)
            *newPosition = m_pos;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD) override {
        stat->cbSize = m_data.size();
        return S_OK;
    }

private:
    std::string m_data;
    std::size_t m_pos = 0;
};

} // namespace qc::test
