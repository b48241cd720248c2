/*
 * Keeps, for a list of key colours, the product tables that turn a pixel's Y, U and V differences
 * from a key into three lookups and a shift. Matches compares a colour list with the stored one,
 * and Rebuild refills the tables and the packed copy Matches reads. Both live in buffers that move
 * between an inline area and the heap as their size changes, so a pointer into them may not
 * outlive a reallocation.
 */
#include "pixel/chroma/ChromaSettings.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ipp/IppCore.h"

namespace qc::pixel {

void ChromaFillColourBlock(ChromaColourBlock& b, int32_t kB, int32_t kG, int32_t kR) {
    // Scaled by 65536, with the shift left to the reader after summing, so the total is floored
    // once: red 10 above the key gives 195950 >> 16 = 2, 10 below gives -3.
    for (int32_t i = 0; i < 256; ++i) {
        b.YR[i] = (i - kR) * 19595;
        b.YG[i] = (i - kG) * 38470;
        b.YB[i] = (i - kB) * 7471;
        b.UR[i] = (kR - i) * 11058;
        b.UG[i] = (kG - i) * 21710;
        b.UB[i] = (i - kB) * 32768;
        b.VR[i] = (i - kR) * 32768;
        b.VG[i] = (kG - i) * 27439;
        b.VB[i] = (kB - i) * 5329;
    }
}

ChromaTableBuffer::~ChromaTableBuffer() {
    if (onHeap)
        ipp::Free(data);
}

uint8_t* ChromaScratchReallocate(ChromaTableBuffer& buffer, size_t bytes) {
    if (bytes <= sizeof(buffer.inlineArea)) {
        if (buffer.onHeap) {
            // A heap block is always larger than the inline area, so this copy stays inside it.
            std::memcpy(buffer.inlineArea, buffer.data, bytes);
            ipp::Free(buffer.data);
            buffer.data = buffer.inlineArea;
            buffer.onHeap = false;
        }
        buffer.bytes = bytes;
        return buffer.data;
    }
    if (buffer.onHeap && bytes <= buffer.bytes) {
        // The larger capacity is forgotten here, so growing again allocates anew.
        buffer.bytes = bytes;
        return buffer.data;
    }
    auto* block = static_cast<uint8_t*>(ipp::Malloc(bytes));
    // On failure the buffer still holds its old block and size.
    if (!block)
        return nullptr;
    std::memcpy(block, buffer.data, std::min(bytes, buffer.bytes));
    if (buffer.onHeap)
        ipp::Free(buffer.data);
    buffer.data = block;
    buffer.bytes = bytes;
    buffer.onHeap = true;
    return block;
}

uint8_t* ChromaTablesReallocate(ChromaTableBuffer& buffer, uint64_t count) {
    if (count > std::numeric_limits<size_t>::max() / sizeof(ChromaColourBlock))
        return nullptr;
    return ChromaScratchReallocate(buffer, size_t(count) * sizeof(ChromaColourBlock));
}

bool CChromaSettings::Matches(const uint8_t* keyColours, int32_t count) const {
    if (count != m_ColourCount)
        return false;
    // Stored colours are packed in 3 bytes, incoming ones take 4; the fourth is ignored, but order
    // counts.
    for (int32_t j = 0; j < count; ++j)
        if (std::memcmp(m_KeyColours.data + size_t(j) * 3, keyColours + size_t(j) * 4, 3) != 0)
            return false;
    return true;
}

bool CChromaSettings::Rebuild(const uint8_t* keyColours, int32_t count) {
    // A negative count becomes zero, which succeeds without reading keyColours.
    const uint64_t n = count > 0 ? uint64_t(count) : 0;
    m_ColourCount = -1; // claims nothing until both buffers hold the new colours
    if (!ChromaTablesReallocate(m_ColourTables, n) ||
        (n > std::numeric_limits<size_t>::max() / 3) ||
        !ChromaScratchReallocate(m_KeyColours, size_t(n) * 3))
        return false;
    auto* blocks = reinterpret_cast<ChromaColourBlock*>(m_ColourTables.data);
    for (uint64_t j = 0; j < n; ++j) {
        const uint8_t* k = keyColours + j * 4;
        ChromaFillColourBlock(blocks[j], k[0], k[1], k[2]);
        std::memcpy(m_KeyColours.data + j * 3, k, 3);
    }
    m_ColourCount = int32_t(n);
    return true;
}

} // namespace qc::pixel
