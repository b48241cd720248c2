/*
 * Turns an encoded picture stream into a thumbnail stream. The built-in image reads the whole
 * stream, decodes it to packed RGB, fits the requested size to the picture's aspect, scales by
 * area averaging and encodes the result into a new memory stream. The image kit works in BGRA, so
 * pixels are converted on the way in and again on the way out. Size and format must be set before
 * the load that makes the thumbnail. Creation goes through a replaceable factory, shared by all
 * threads under a mutex.
 */
#include "base/thumbnail/ThumbnailImage.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "base/thumbnail/FitSize.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc::thumbnail {
namespace {

// BGRA rows of an RGB picture (opaque), for the kit's encoders.
std::vector<std::uint8_t> ToBgra(const RgbImage& image) {
    // Three bytes per pixel become four, with blue first.
    std::vector<std::uint8_t> bgra(image.pixels.size() / 3 * 4);
    const auto* src = reinterpret_cast<const unsigned char*>(image.pixels.data());
    for (std::size_t i = 0, o = 0; o < bgra.size(); i += 3, o += 4) {
        bgra[o] = src[i + 2];
        bgra[o + 1] = src[i + 1];
        bgra[o + 2] = src[i];
        bgra[o + 3] = 255;
    }
    return bgra;
}

bool HasRgbPixels(const RgbImage& image) {
    // The product is taken in size_t, since a 32-bit one could overflow. The encoders are told
    // width and height, so the buffer has to match them exactly.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 3;
}

class CBuiltInThumbnailImage final : public IThumbnailImage {
public:
    void SetThumbnailSize(std::int32_t width, std::int32_t height) override {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    void SetThumbnailFormat(int mode) override { m_ThumbnailMode = mode; }
    bool LoadFromStream(const IStreamPtr& stream, const std::string& name) override {
        QC_LOG_INFO("Opening image stream: %s", name.c_str());
        std::string bytes;
        if (!stream || !ReadWholeStream(*stream, kMaxImageBytes, bytes))
            return false;
        RgbImage image;
        if (!DecodeImage(bytes, image)) {
            QC_LOG_ERROR("File opening error");
            return false;
        }
        // An image keeps its first thumbnail: a later load still reads and decodes its stream, and
        // can fail, but makes no new one.
        if (m_Thumbnail)
            return true;
        // The limit 1280 counts only for a (0, 0) request: 1920x1080 then becomes 1280x720.
        auto [tw, th] = FitSizeKeepingAspect(image.width, image.height, m_RequestedWidth,
                                             m_RequestedHeight, 1280);
        RgbImage scaled;
        std::string encoded;
        // A derived side can be 0 for a very flat picture: 1000x3 at a requested width of 320
        // gives height 0. The upper bound is tested before the scaler allocates its pixels.
        bool ok = tw > 0 && th > 0 && tw <= kMaxImageSide && th <= kMaxImageSide &&
                  ScaleImage(image, tw, th, scaled) &&
                  (m_ThumbnailMode == kThumbnailPng ? EncodePng(scaled, encoded)
                                                    : EncodeJpeg(scaled, 70, encoded));
        // The picture itself decoded, so the load still succeeds. A caller learns that there is no
        // thumbnail from the empty stream.
        if (!ok) {
            QC_LOG_ERROR("Can't save ThumbnailImage");
            return true;
        }
        m_Thumbnail = CreateThumbnailStream(std::move(encoded));
        return true;
    }
    IStreamPtr GetThumbnailStream() const override { return m_Thumbnail; }

private:
    std::int32_t m_RequestedWidth = 0;
    std::int32_t m_RequestedHeight = 0;
    int m_ThumbnailMode = kThumbnailJpeg;
    IStreamPtr m_Thumbnail;
};

// Guards g_Factory, which one thread may replace while another creates an image.
std::mutex g_FactoryMutex;
ThumbnailImageFactory g_Factory;

} // namespace

IStreamPtr CreateThumbnailStream(std::string bytes) {
    return MemoryStream::Create(std::move(bytes));
}

bool ReadWholeStream(IStream& stream, std::uint64_t maxBytes, std::string& out) {
    out.clear();
    const ULONGLONG size = GetStreamSize(&stream);
    // The announced size is tested before memory of that size is allocated.
    if (size > maxBytes)
        return false;
    // Zero-filled: a stream that ends before its announced size leaves zeros.
    out.assign(std::size_t(size), '\0');
    // An empty stream skips the read and succeeds with no bytes; it is the decoder that then
    // rejects it.
    if (size != 0 && FAILED(ReadStreamBytes(&stream, out.data(), size))) {
        out.clear();
        return false;
    }
    return true;
}

bool DecodeImage(const std::string& bytes, RgbImage& out) {
    // Reset first, so a failed decode leaves an empty picture and not the caller's old one.
    out = RgbImage{};
    imgkit::Picture picture;
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0,
                        picture) ||
        picture.width > kMaxImageSide || picture.height > kMaxImageSide)
        return false;
    // Alpha is composed onto black.
    out.pixels.assign(std::size_t(picture.width) * std::size_t(picture.height) * 3, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.pixels.data());
    for (std::size_t i = 0, o = 0; i < picture.bgra.size(); i += 4, o += 3) {
        const unsigned a = picture.bgra[i + 3];
        // Adding 127 before the division rounds to nearest: channel 200 at alpha 128 gives 25727 /
        // 255 = 100.
        dst[o] = (unsigned char)((picture.bgra[i + 2] * a + 127) / 255);
        dst[o + 1] = (unsigned char)((picture.bgra[i + 1] * a + 127) / 255);
        dst[o + 2] = (unsigned char)((picture.bgra[i] * a + 127) / 255);
    }
    out.width = picture.width;
    out.height = picture.height;
    return true;
}

bool ScaleImage(const RgbImage& in, std::int32_t width, std::int32_t height, RgbImage& out) {
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0)
        return false;
    if (in.pixels.size() != std::size_t(in.width) * std::size_t(in.height) * 3)
        return false;
    // The result is built apart and moved out at the end, so in and out may be the same picture.
    RgbImage result;
    result.width = width;
    result.height = height;
    result.pixels.assign(std::size_t(width) * std::size_t(height) * 3, '\0');
    // Source pixels covered by one output pixel along each axis: 2 when 640 shrinks to 320, below
    // 1 when enlarging.
    const double sx = double(in.width) / width, sy = double(in.height) / height;
    const auto* src = reinterpret_cast<const unsigned char*>(in.pixels.data());
    auto* dst = reinterpret_cast<unsigned char*>(result.pixels.data());
    for (std::int32_t y = 0; y < height; ++y) {
        // The upper edge is held to the picture, as the multiplication may land slightly beyond
        // it.
        double y0 = y * sy, y1 = std::min(double(in.height), (y + 1) * sy);
        for (std::int32_t x = 0; x < width; ++x) {
            double x0 = x * sx, x1 = std::min(double(in.width), (x + 1) * sx);
            double acc[3] = {0, 0, 0}, area = 0;
            for (std::int32_t iy = std::int32_t(y0); iy < in.height && iy < y1; ++iy) {
                double wy = std::min(y1, double(iy + 1)) - std::max(y0, double(iy));
                if (wy <= 0)
                    continue;
                for (std::int32_t ix = std::int32_t(x0); ix < in.width && ix < x1; ++ix) {
                    // The weight is the covered part of the source pixel. Scaling width 3 to 2,
                    // the first output pixel spans 0 to 1.5 and takes pixel 0 with weight 1 and
                    // pixel 1 with weight 0.5.
                    double wx = std::min(x1, double(ix + 1)) - std::max(x0, double(ix));
                    if (wx <= 0)
                        continue;
                    const unsigned char* p = src + (std::size_t(iy) * in.width + ix) * 3;
                    double w = wx * wy;
                    acc[0] += p[0] * w;
                    acc[1] += p[1] * w;
                    acc[2] += p[2] * w;
                    area += w;
                }
            }
            unsigned char* q = dst + (std::size_t(y) * width + x) * 3;
            // Dividing by the area actually summed keeps the brightness right at the edges; the
            // added 0.5 rounds to nearest.
            for (int c = 0; c < 3; ++c)
                q[c] = area > 0 ? (unsigned char)std::min(255.0, acc[c] / area + 0.5) : 0;
        }
    }
    out = std::move(result);
    return true;
}

bool EncodeJpeg(const RgbImage& image, int quality, std::string& out) {
    // Cleared before any check, so out is empty after a failure.
    out.clear();
    if (!HasRgbPixels(image))
        return false;
    const std::vector<std::uint8_t> bgra = ToBgra(image);
    std::vector<std::uint8_t> encoded;
    // Rows are packed, so the stride is width times 4 bytes.
    if (!imgkit::EncodeJpeg(bgra.data(), image.width, image.height, std::ptrdiff_t(image.width) * 4,
                            quality, encoded))
        return false;
    out.assign(encoded.begin(), encoded.end());
    return true;
}

bool EncodePng(const RgbImage& image, std::string& out) {
    out.clear();
    if (!HasRgbPixels(image))
        return false;
    // The pixels are given alpha 255, so the PNG is opaque even if the source picture had
    // transparency.
    const std::vector<std::uint8_t> bgra = ToBgra(image);
    std::vector<std::uint8_t> encoded;
    if (!imgkit::EncodePng(bgra.data(), image.width, image.height, std::ptrdiff_t(image.width) * 4,
                           encoded))
        return false;
    out.assign(encoded.begin(), encoded.end());
    return true;
}

std::shared_ptr<IThumbnailImage> CreateThumbnailImage() {
    ThumbnailImageFactory factory;
    {
        // The factory is copied under the lock but called after it is released, so a slow factory
        // holds up nobody and one that registers another does not deadlock.
        std::lock_guard lock(g_FactoryMutex);
        factory = g_Factory;
    }
    if (factory)
        return factory();
    return std::make_shared<CBuiltInThumbnailImage>();
}

void SetThumbnailImageFactory(ThumbnailImageFactory factory) {
    std::lock_guard lock(g_FactoryMutex);
    // Affects later creations only; images already handed out keep working as they were.
    g_Factory = std::move(factory);
}

} // namespace qc::thumbnail
