#pragma once
// The echo of a moving picture: each frame the object's new image is combined with an echo buffer
// that holds the earlier frames with their alpha lowered a little, and the combination becomes
// both the new echo buffer and the image shown. On the GL device when the image has a texture,
// else on the CPU; both give the same picture.

#include <cstdint>
#include <string>

class CBaseObject;
namespace qc::pixel {
class CBufferedImage;
}

enum EchoMode : std::int32_t { kEchoAdd = 0, kEchoMaximum = 1, kEchoBlend = 2 };

struct EchoRequest {
    CBaseObject* owner = nullptr;
    qc::pixel::CBufferedImage* image = nullptr; // this frame's image; receives the result
    qc::pixel::CBufferedImage* echo = nullptr;  // the earlier frames; receives the result
    std::int32_t strength = 255;                // 0..255: how much of the echo survives a frame
    std::int32_t mode = kEchoAdd;
    std::int64_t* recordedEchoSize = nullptr; // the caller's; 0 when the sizes differ
    std::int32_t* lastEchoTime = nullptr;     // the caller's; -1 when the sizes differ
    std::string* shaderText = nullptr;        // the caller's, loaded on first use
};

void ApplyEchoEffect(const EchoRequest& request);

namespace qc::echo {
// One row of the blend mode, 8 pixels at a time with SSE2 when simd is set (the rest one by one);
// the result goes to both rows. Rows must not overlap.
void BlendRow(std::uint8_t* image, std::uint8_t* echo, std::int32_t pixels, std::int32_t strength,
              bool simd);
} // namespace qc::echo
