#pragma once
// For the video object's tests: the test pattern clip and a frame's pixels in one string.
#include <cstddef>
#include <string>

#include "pixel/image/BufferedImage.h"
#include "platform/media/reader/TestClips.h"

namespace qc::videotest {

// The 5 s, 320 x 240, 25 fps test pattern (H.264).
inline std::string MakeClip() {
    return media::testclips::Make("clip.mp4",
                                  {{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"}},
                                  {"-t", "5", "-pix_fmt", "yuv420p", "-c:v", "libx264"})
        .string();
}

// The frame's rows from the top, without their padding.
inline std::string TopDownBytes(qc::pixel::CBufferedImage& image) {
    std::string bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.append(
            reinterpret_cast<const char*>(image.Pixels() + std::ptrdiff_t(y) * image.Stride()),
            std::size_t(image.Width()) * 4);
    return bytes;
}

} // namespace qc::videotest
