#pragma once
// The chroma key's cache in the kernel record: one block of colour-difference tables per key
// colour, the count and the colours they were built for. Key types 0 and 1 share it whatever
// their other switches; it is rebuilt when the count or any colour's B, G, R bytes differ.

#include <cstddef>
#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// One key colour's tables: the difference pixel minus key of each channel times the full-range
// BT.601 weights in 16.16, indexed by the pixel's channel byte.
struct ChromaColourBlock {
    int32_t YR[256], YG[256], YB[256];
    int32_t UR[256], UG[256], UB[256];
    int32_t VR[256], VG[256], VB[256];
};
static_assert(sizeof(ChromaColourBlock) == 9216);

// Fills a block from a key colour's bytes B, G, R.
void ChromaFillColourBlock(ChromaColourBlock& block, int32_t kB, int32_t kG, int32_t kR);

// Scratch storage: 128 bytes inline, the heap beyond. Contents up to the smaller size survive a
// resize.
struct ChromaTableBuffer {
    uint8_t* data = nullptr; // the inline area or a heap block
    size_t bytes = 0;
    bool onHeap = false;
    alignas(16) uint8_t inlineArea[128] = {};

    ChromaTableBuffer() : data(inlineArea) {}
    ~ChromaTableBuffer();
    ChromaTableBuffer(const ChromaTableBuffer&) = delete;
    ChromaTableBuffer& operator=(const ChromaTableBuffer&) = delete;
};

// Makes the buffer hold `bytes`; null when the heap refuses (the buffer is then as it was).
uint8_t* ChromaScratchReallocate(ChromaTableBuffer& buffer, size_t bytes);
// Makes the buffer hold `count` colour blocks; null when the size overflows or the heap refuses.
uint8_t* ChromaTablesReallocate(ChromaTableBuffer& buffer, uint64_t count);

class CChromaSettings : public CPrivateSettings {
public:
    // True when the tables were built for these colours (count and B, G, R of each).
    bool Matches(const uint8_t* keyColours, int32_t count) const;
    // Builds the tables for the colours; false when storage cannot be had, and then the object
    // claims no colours (count -1) so that the next call builds again.
    bool Rebuild(const uint8_t* keyColours, int32_t count);

    const ChromaColourBlock* Blocks() const {
        return reinterpret_cast<const ChromaColourBlock*>(m_ColourTables.data);
    }
    int32_t ColourCount() const { return m_ColourCount; }

private:
    ChromaTableBuffer m_ColourTables;
    ChromaTableBuffer m_KeyColours; // B, G, R of each colour the tables hold
    int32_t m_ColourCount = 0;
};

} // namespace qc::pixel
