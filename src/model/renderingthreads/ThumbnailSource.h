#pragma once
// A video or animation resource's medium opened for thumbnails: decoded by the media layer at 128
// pixels wide (proxy size and a BGRA output format), one frame per seek.

#include <cstdint>
#include <memory>
#include <string>

class CResourceVideo;

namespace qc {

// 128 × width / height rounded down to an even number; 96 when a side is 0.
std::int32_t ThumbnailHeightFor(std::int32_t width, std::int32_t height);
constexpr std::int32_t kThumbnailWidth = 128;

class CThumbnailSource {
public:
    CThumbnailSource();
    ~CThumbnailSource(); // closes the medium
    CThumbnailSource(const CThumbnailSource&) = delete;
    CThumbnailSource& operator=(const CThumbnailSource&) = delete;

    // Opens the resource's cached file for the stream (an animation resource: its description
    // document). The result of the open (0 success, else a
    // failure code); `usable` tells whether the stream exists with a duration and a video format.
    std::int32_t Open(CResourceVideo& video, std::int32_t stream, bool& usable);
    // The thumbnail height (from the resource before opening, from the medium after).
    std::int32_t GetHeight() const { return m_Height; }
    void SetHeight(std::int32_t height) { m_Height = height; }
    // Seeks to the source time (ms; 0 when the medium cannot seek or the time is negative), reads
    // one frame and writes it, opaque, into 128 × height BGRA rows. False when no frame came.
    bool ReadFrame(double ms, std::uint8_t* target, std::int32_t stride);
    void Close();
    bool IsOpen() const;

private:
    struct Media;
    std::unique_ptr<Media> m;
    std::int32_t m_Height = 96;
};

} // namespace qc
