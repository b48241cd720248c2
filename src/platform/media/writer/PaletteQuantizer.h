#pragma once
// The 256-colour palette of one picture for the palette encoders (GIF): median cut over the
// picture's colours at 5 bits per channel, each box's mean colour an entry, every colour mapped
// to its nearest entry. Without dithering, so that a still area stays still from frame to frame.

#include <cstdint>

namespace media {

// src: BGRA rows (alpha ignored); dst: one palette index per pixel; palette: 256 entries of
// 0xAARRGGBB (opaque), the unused ones black.
void QuantizeToPalette(const std::uint8_t* src, int srcPitch, int width, int height,
                       std::uint8_t* dst, int dstPitch, std::uint32_t palette[256]);

} // namespace media
