#pragma once
// Vocabulary of the layer compositor: the target view every loop and row operator writes through,
// the compositor's variant index, loop kinds, the three coverage bytes handed with every row and
// the operator sets a loop frame calls.

#include <climits>
#include <cstddef>
#include <cstdint>

namespace qc::pixel {

// Row 0 pointer, size and signed stride of the target; row y starts at row0 + y * stride (64-bit).
struct TargetView {
    uint8_t* row0 = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t stride = 0;
    // The rows the loops write, [rowLo, rowHi): the others are walked but left as they are, so a
    // band of rows gets the bytes the whole drawing gives it.
    int32_t rowLo = 0;
    int32_t rowHi = INT32_MAX;

    uint8_t* Pixel(int32_t x, int32_t y) const {
        return row0 + int64_t(y) * int64_t(stride) + int64_t(x) * 4;
    }
    bool Writes(int32_t y) const { return y >= rowLo && y < rowHi; }
};

// Variant index of the compositor: 4*F + 2*S + T (F opacity 255, S source opaque, T target opaque).
// The in-place family orders its bits the other way (InPlaceVariant).
class LayerVariant {
public:
    constexpr LayerVariant(bool fullOpacity, bool sourceOpaque, bool targetOpaque)
        : m_index((fullOpacity ? 4 : 0) | (sourceOpaque ? 2 : 0) | (targetOpaque ? 1 : 0)) {}
    static constexpr LayerVariant FromIndex(int index) {
        return LayerVariant(index & 4, index & 2, index & 1);
    }
    constexpr int Index() const { return m_index; }
    constexpr bool FullOpacity() const { return m_index & 4; }
    constexpr bool SourceOpaque() const { return m_index & 2; }
    constexpr bool TargetOpaque() const { return m_index & 1; }

private:
    int m_index;
};

// How a loop builds its source rows.
enum class LoopKind : uint8_t {
    Int = 0,    // both axes integral: plain copies
    Sse2 = 1,   // fractional, SSE2 row building
    Ssse3 = 2,  // fractional, SSSE3 row building (same bytes)
    Scalar = 3, // processors without SSE2: one loop for any position
    Avx2 = 4    // fractional, AVX2 row building (same bytes as Sse2 and Ssse3)
};

// Coverage mode of the loops: 1 (covered share times opacity) or 2 (uncovered share; the inverted
// mask).
enum class EdgeMode : int32_t { Covered = 1, Uncovered = 2 };

// The bytes handed with one row: first-pixel, last-pixel and interior weight, and the opacity
// (read only by the edge operators of the inverted mask).
struct RowWeights {
    uint32_t first = 255;
    uint32_t last = 255;
    uint32_t inner = 255;
    uint32_t opacity = 255;
};

// A row operator: composes n pixels of the prepared row into target row y from column x. n of 0
// or 1 composes pixel x alone with the last-pixel weight.
using RowOp = void (*)(const TargetView& target, int32_t x, int32_t y, uint32_t n,
                       const uint8_t* src, const RowWeights& weights);

// The operators one loop member calls. A null narrow/full operator makes the loop write
// transparent black itself; a non-null edge operator takes the first and the last row (inverted
// mask).
struct LayerOps {
    RowOp main = nullptr;   // first and last rows, and rows of four or more pixels
    RowOp narrow = nullptr; // alpha sources: rows between narrower than four pixels
    RowOp full = nullptr;   // opaque sources at opacity 255: the rows between
    RowOp edge = nullptr;   // inverted mask: first and last row
    // The operators take a partly covered pixel's share from the row's alpha alone: they read
    // no weights (grain extract) or weigh the mask by both (the mask mode).
    bool shareInAlpha = false;
};

// A loop frame: draws the source through the given operators.
using LayerLoop = void (*)(const TargetView& target, const uint8_t* src, int32_t srcStride,
                           double x, double y, int32_t width, int32_t height, uint8_t opacity,
                           EdgeMode edgeMode, const LayerOps& ops);

// Largest layer or target side the loops accept; larger sizes draw nothing.
constexpr uint32_t kMaxLayerSide = 1u << 20;

// Row buffers come from here; tests replace it to exercise the failure path.
using RowBufferAllocator = void* (*)(size_t bytes);
using RowBufferRelease = void (*)(void* p);
void SetRowBufferAllocatorForTesting(RowBufferAllocator allocate, RowBufferRelease release);

} // namespace qc::pixel
