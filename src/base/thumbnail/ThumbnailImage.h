#pragma once
// The image resource's thumbnail load as the XMP writer uses it: decode a still image from a
// stream, scale it to a requested size and encode the result as a new thumbnail stream. The
// resource library provides the full image resource; it can register its own factory so that the
// XMP writer goes through it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Stream.h"

namespace qc::thumbnail {

// Encodings of the thumbnail that a load makes.
constexpr int kThumbnailJpeg = 3; // JPEG at quality 70
constexpr int kThumbnailPng = 4;

// Largest picture side the decoder accepts (bounds memory before anything is allocated).
constexpr std::int32_t kMaxImageSide = 32768;
// Largest encoded image a stream may hold.
constexpr std::uint64_t kMaxImageBytes = 512ull << 20;

class IThumbnailImage {
public:
    virtual ~IThumbnailImage() = default;
    // Requested thumbnail size of the next load; (0, 0) leaves the size to the loader.
    virtual void SetThumbnailSize(std::int32_t width, std::int32_t height) = 0;
    virtual void SetThumbnailFormat(int mode) = 0;
    // Reads and decodes the stream; makes the thumbnail stream unless the image already has one.
    [[nodiscard]] virtual bool LoadFromStream(const IStreamPtr& stream,
                                              const std::string& name) = 0;
    // The thumbnail made by the last load; empty when there is none.
    virtual IStreamPtr GetThumbnailStream() const = 0;
};

using ThumbnailImageFactory = std::function<std::shared_ptr<IThumbnailImage>()>;

// Creates an image through the registered factory, or the built-in one (the image kit) when none is
// registered.
std::shared_ptr<IThumbnailImage> CreateThumbnailImage();
// Registers the image resource's factory; an empty function restores the built-in one.
void SetThumbnailImageFactory(ThumbnailImageFactory factory);

// Decoded 8-bit RGB pixels, rows top-down without padding.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string pixels; // width * height * 3 bytes
};

// Decodes any picture the image kit reads (alpha composed onto black). False for a broken or
// unknown one.
[[nodiscard]] bool DecodeImage(const std::string& bytes, RgbImage& out);
// Area-averaging scale to width x height (both > 0).
[[nodiscard]] bool ScaleImage(const RgbImage& in, std::int32_t width, std::int32_t height,
                              RgbImage& out);
// Encodes as JPEG (quality 1..100) or PNG; false on failure.
[[nodiscard]] bool EncodeJpeg(const RgbImage& image, int quality, std::string& out);
[[nodiscard]] bool EncodePng(const RgbImage& image, std::string& out);

} // namespace qc::thumbnail

namespace qc::thumbnail {

// A memory stream holding encoded picture bytes (thumbnail streams are such streams).
IStreamPtr CreateThumbnailStream(std::string bytes);
// The whole content of a stream from its start; false when it cannot be read or exceeds maxBytes.
[[nodiscard]] bool ReadWholeStream(IStream& stream, std::uint64_t maxBytes, std::string& out);

} // namespace qc::thumbnail
