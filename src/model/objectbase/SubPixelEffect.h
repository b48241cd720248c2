#pragma once
// CSubPixelEffect: the record the drawing stage reads of an object's prepared picture (image,
// position and size in 1/4096 pixel, flag word) and, when a picture is drawn masked at a whole
// position, its copy shifted by the fraction of a pixel with the right edge column and bottom edge
// row the shift adds.

#include <cstdint>

#include "pixel/image/BufferedImage.h"

class CSubPixelEffect {
public:
    // The picture: not owned (the object's own image or the output image of a filter child).
    qc::pixel::CBufferedImage* Image = nullptr;
    // x in the low, y in the high 32 bits, each in 1/4096 pixel.
    std::uint64_t Position = 0;
    std::int32_t Width = 0, Height = 0;
    // Bit value 4: the position or size differs from the previous frame.
    std::uint32_t Flags = 0;
    std::uint8_t InUse = 0;
    std::uint8_t Resampled = 0;
    // The shifted picture, its right edge column and its bottom edge row.
    qc::pixel::CBufferedImage Shifted, RightColumn, BottomRow;

    std::int32_t X() const { return std::int32_t(std::uint32_t(Position)); }
    std::int32_t Y() const { return std::int32_t(std::uint32_t(Position >> 32)); }

    // Records the picture; with resample and a fraction of 1/16 pixel or more the picture is
    // shifted into the working images and the resampled byte is set.
    void ApplySubpixelFilter(qc::pixel::CBufferedImage* image, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, std::uint32_t flags,
                             bool resample);
    // Releases the working images and forgets the picture.
    void Reset();
    // The picture to draw: the shifted copy after a resampling, else the recorded image.
    qc::pixel::CBufferedImage* GetPicture() { return Resampled ? &Shifted : Image; }

private:
    bool Resample(std::int32_t fx, std::int32_t fy);
};
