#pragma once
// CSubPixelEffect: the record the drawing stage reads of an object's prepared picture (image,
// position and size in 1/4096 pixel, flag word) and, when a picture is drawn masked at a whole
// position, its copy shifted by the fraction of a pixel (in sixteenths) with the right edge column
// and bottom edge row the shift adds. The shifted copy is kept until the picture, its size, the
// fraction or the caller's change flag (bit 4) asks for a new one.

#include <cstdint>
#include <memory>

#include "pixel/image/BufferedImage.h"

// 128-byte aligned memory for n bytes rounded up to a multiple of 128, plus 192 bytes; false when
// the allocation fails. Freed with std::free.
bool AllocAligned128(std::uint8_t** out, std::size_t bytes);

class CSubPixelEffect {
public:
    CSubPixelEffect();
    ~CSubPixelEffect();
    CSubPixelEffect(const CSubPixelEffect&) = delete;
    CSubPixelEffect& operator=(const CSubPixelEffect&) = delete;

    // The recorded picture: not owned (the object's own image or the output image of a filter
    // child).
    qc::pixel::CBufferedImage* Image = nullptr;
    // x in the low, y in the high 32 bits, each in 1/4096 pixel.
    std::uint64_t Position = 0;
    std::int32_t Width = 0, Height = 0;
    // The caller's flags of the last call; bit 4 added when a change was seen. Bit 8 asks for the
    // shift to be written into the picture itself.
    std::uint32_t Flags = 0;
    // A picture has been recorded.
    std::uint8_t InUse = 0;
    // The last call shifted the picture: the edge row and column are valid.
    std::uint8_t Resampled = 1;
    // The shifted picture, its right edge column and its bottom edge row (the two edges over
    // buffers of their own). They are made with the first shift: most objects are never drawn
    // at a fraction of a pixel, and a project holds many objects.
    qc::pixel::CBufferedImage& Shifted();
    qc::pixel::CBufferedImage& RightColumn();
    qc::pixel::CBufferedImage& BottomRow();

    std::int32_t X() const { return std::int32_t(std::uint32_t(Position)); }
    std::int32_t Y() const { return std::int32_t(std::uint32_t(Position >> 32)); }

    // Records the picture; with resample and a fraction of 1/16 pixel or more the picture is
    // shifted (or the kept shift reused) and the resampled byte is set.
    void ApplySubpixelFilter(qc::pixel::CBufferedImage* image, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, std::uint32_t flags,
                             bool resample);
    // Releases the working images and forgets the picture.
    void Reset();
    // The picture to draw: the shifted copy after a resampling, else the recorded image.
    qc::pixel::CBufferedImage* GetPicture() { return m_Result ? m_Result : Image; }
    // How many times the shift was worked out (tests).
    int RecomputeCount() const { return m_Recomputed; }

private:
    struct Buffers;
    Buffers& Set();
    void Recompute(std::int32_t fx, std::int32_t fy);

    qc::pixel::CBufferedImage* m_Result = nullptr;
    std::unique_ptr<Buffers> m_Set;
    int m_Recomputed = 0;
};
