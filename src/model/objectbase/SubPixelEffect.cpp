/*
 * Keeps a copy of a picture shifted by sixteenths of a pixel, with a separate right column and
 * bottom row. ApplySubpixelFilter records the picture and its place, then decides whether the last
 * shifted copy still serves or Recompute must run. m_Result points at the source unless a shifted
 * copy is ready, so a failure falls back to the unshifted picture with Resampled at 0. The buffers
 * are made on demand and reused until Reset.
 */
#include "model/objectbase/SubPixelEffect.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "model/objectbase/ObjectRendering.h"
#include "platform/win/Log.h"

using qc::pixel::CBufferedImage;

// On failure the result is false and *out null. The caller owns the block and returns it with
// std::free.
bool AllocAligned128(std::uint8_t** out, std::size_t bytes) {
    const std::size_t size = (bytes + 127) / 128 * 128 + 192;
    *out = static_cast<std::uint8_t*>(std::aligned_alloc(128, size));
    return *out != nullptr;
}

struct CSubPixelEffect::Buffers {
    CBufferedImage shifted, rightColumn, bottomRow;
    std::uint8_t* row = nullptr;
    std::uint8_t* column = nullptr;
    // Capacities count pixels of 4 bytes, not bytes.
    std::int32_t rowCapacity = 0, columnCapacity = 0;
    // The shift that the current shifted picture was made for.
    std::int32_t fx = 0, fy = 0;
    ~Buffers() {
        // The edges are pictures over the row and column buffers.
        bottomRow.Release();
        rightColumn.Release();
        std::free(row);
        std::free(column);
    }
};

CSubPixelEffect::CSubPixelEffect() = default;

CSubPixelEffect::~CSubPixelEffect() {
    Reset();
}

// Creates the set on first use, so the accessors can return a reference before anything was
// shifted; the picture is then empty.
CSubPixelEffect::Buffers& CSubPixelEffect::Set() {
    if (!m_Set)
        m_Set = std::make_unique<Buffers>();
    return *m_Set;
}

CBufferedImage& CSubPixelEffect::Shifted() {
    return Set().shifted;
}

CBufferedImage& CSubPixelEffect::RightColumn() {
    return Set().rightColumn;
}

CBufferedImage& CSubPixelEffect::BottomRow() {
    return Set().bottomRow;
}

// A sixteenth is 256 units of x or y and a whole pixel 4096: 5376 is pixel 1 plus 5 sixteenths,
// and -256 is pixel -1 plus 15.
void CSubPixelEffect::ApplySubpixelFilter(CBufferedImage* image, std::int32_t x, std::int32_t y,
                                          std::int32_t width, std::int32_t height,
                                          std::uint32_t flags, bool resample) {
    // The casts through 32 unsigned bits stop a negative x from spreading its sign into y's half.
    const std::uint64_t position =
        std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32);
    Flags = flags;
    // Bit 4 goes into both copies: the local one forces the recompute below, and Flags keeps it
    // after the call. A first use has nothing to compare with and does not set it.
    if (InUse && (position != Position || width != Width || height != Height)) {
        flags |= 4;
        Flags |= 4;
    }
    Image = image;
    m_Result = image;
    Position = position;
    Width = width;
    Height = height;
    InUse = 1;
    if (!resample) {
        Resampled = 0;
        return;
    }
    // The sixteenths above the whole pixel (two's complement for negative positions).
    const std::int32_t fx = (x >> 8) & 15, fy = (y >> 8) & 15;
    const bool source = image && (image->Pixels() || image->TextureId() != -1);
    if ((fx == 0 && fy == 0) || !source) {
        // The last call gave a shifted picture and this one gives the source, so the result
        // changes even if the position did not.
        if (Resampled)
            Flags |= 4;
        Resampled = 0;
        if (m_Set) {
            m_Set->shifted.Release();
            m_Set->fx = m_Set->fy = 0;
        }
        return;
    }
    if (!m_Set) {
        m_Set.reset(new (std::nothrow) Buffers);
        if (!m_Set) {
            Resampled = 0;
            return;
        }
    }
    // Set in advance; Recompute clears it on each of its failure paths.
    Resampled = 1;
    // The kernels read the picture itself: its own size bounds the shift.
    const std::int32_t W = image->Width(), H = image->Height();
    // With bit 8 the shift is written into the source's own pixels. No shifted copy exists then,
    // so each such call shifts again and m_Result stays the image.
    const bool inPlace = (flags & 8) != 0;
    CBufferedImage& shifted = m_Set->shifted;
    const bool recompute = inPlace || !shifted.Pixels() || shifted.Width() != W ||
                           shifted.Height() != H || (flags & 4) || fx != m_Set->fx ||
                           fy != m_Set->fy;
    if (recompute)
        Recompute(fx, fy);
    if (Resampled && !inPlace && shifted.Pixels())
        m_Result = &shifted;
}

// Needs Image and m_Set to be set, which ApplySubpixelFilter ensures.
void CSubPixelEffect::Recompute(std::int32_t fx, std::int32_t fy) {
    CBufferedImage& source = *Image;
    Buffers& set = *m_Set;
    CBufferedImage& shifted = set.shifted;
    CBufferedImage& rightColumn = set.rightColumn;
    CBufferedImage& bottomRow = set.bottomRow;
    const std::int32_t W = source.Width(), H = source.Height();
    Flags |= 4;
    // Released first, so that no early return leaves an outdated copy; an empty one also makes the
    // next call recompute.
    shifted.Release();
    const qc::objectbase::SubpixelShifter& shift = qc::objectbase::GetSubpixelShifter();
    if (!shift || W <= 0 || H <= 0) {
        Resampled = 0;
        return;
    }
    const bool inPlace = (Flags & 8) != 0;
    std::uint8_t* target = nullptr;
    std::int32_t targetStride = 0;
    if (!inPlace) {
        if (!shifted.Create(W, H, 32, false)) {
            QC_LOG_ERROR("CSubPixelEffect Image allocation fail");
            shifted.Release();
            Resampled = 0;
            return;
        }
        shifted.SetOpaque(source.IsOpaque());
        target = shifted.Pixels();
        targetStride = shifted.Stride();
    }
    // Held to the end of the method, because the shift reads the source's pixels and, in place,
    // writes them.
    std::unique_lock<std::recursive_mutex> lock(source.Lock());
    // A texture newer than the pixels is read back first; without a source nothing is shifted.
    std::uint8_t* pixels = source.GetBits();
    if (!pixels) {
        shifted.Release();
        Resampled = 0;
        return;
    }
    const std::int32_t stride = source.Stride();
    if (inPlace) {
        target = pixels;
        targetStride = stride;
    }
    // The row only grows. Pointer and capacity are cleared before the allocation, so a failure
    // leaves them consistent and the next call tries again.
    if (set.rowCapacity < W + 1) {
        std::free(set.row);
        set.row = nullptr;
        set.rowCapacity = 0;
        if (!AllocAligned128(&set.row, std::size_t(W + 1) * 4)) {
            shifted.Release();
            Resampled = 0;
            return;
        }
        set.rowCapacity = W + 1;
    }
    if (set.columnCapacity < H + 1) {
        std::free(set.column);
        set.column = nullptr;
        set.columnCapacity = 0;
        if (!AllocAligned128(&set.column, std::size_t(H + 1) * 4)) {
            shifted.Release();
            Resampled = 0;
            return;
        }
        set.columnCapacity = H + 1;
    }
    // The row is W + 1 wide and the column H high, so the corner pixel belongs to the row. For a
    // negative target stride and H = 16, the column starts at byte 60 and steps back to 0.
    bottomRow.Attach(set.row, W + 1, 1, (W + 1) * 4, 32);
    // The column runs in the target's row direction.
    if (targetStride < 0)
        rightColumn.Attach(set.column + std::ptrdiff_t(H - 1) * 4, 1, H, -4, 32);
    else
        rightColumn.Attach(set.column, 1, H, 4, 32);
    const bool opaque = source.IsOpaque();
    shift(pixels, stride, W, H, opaque, target, targetStride, bottomRow.Pixels(),
          bottomRow.Stride(), rightColumn.Pixels(), rightColumn.Stride(), fx, fy);
    rightColumn.SetOpaque(opaque);
    bottomRow.SetOpaque(opaque);
    // Recorded only once the shift is done, so they describe finished pixels.
    set.fx = fx;
    set.fy = fy;
    ++m_Recomputed;
}

// Keeps the set itself but frees its memory, releasing each edge picture before the buffer under
// it. The nulled pointers keep ~Buffers from freeing twice, and InUse = 0 makes the next call a
// first use.
void CSubPixelEffect::Reset() {
    if (m_Set) {
        m_Set->shifted.Release();
        m_Set->bottomRow.Release();
        std::free(m_Set->row);
        m_Set->row = nullptr;
        m_Set->rightColumn.Release();
        std::free(m_Set->column);
        m_Set->column = nullptr;
        m_Set->rowCapacity = m_Set->columnCapacity = 0;
    }
    Image = nullptr;
    m_Result = nullptr;
    InUse = 0;
    Resampled = 0;
}
