#include "base/thumbnail/ThumbnailImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <jpeglib.h>
#include <png.h>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "base/thumbnail/FitSize.h"
#include "platform/win/Log.h"

namespace qc::thumbnail {
namespace {

// ---- JPEG
// -------------------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

bool DecodeJpeg(const std::string& bytes, RgbImage& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    // Pixels live outside the jump region so the long jump skips no destructor.
    std::string& pixels = out.pixels;
    pixels.clear();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        pixels.clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
        cinfo.image_width > unsigned(kMaxImageSide) ||
        cinfo.image_height > unsigned(kMaxImageSide)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    pixels.assign(stride * cinfo.output_height, '\0');
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + stride * cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    out.width = std::int32_t(cinfo.output_width);
    out.height = std::int32_t(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool DecodePng(const std::string& bytes, RgbImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    if (image.width == 0 || image.height == 0 || image.width > unsigned(kMaxImageSide) ||
        image.height > unsigned(kMaxImageSide)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.pixels.assign(PNG_IMAGE_SIZE(image), '\0');
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        out.pixels.clear();
        return false;
    }
    out.width = std::int32_t(image.width);
    out.height = std::int32_t(image.height);
    return true;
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
        if (m_Thumbnail)
            return true;
        auto [tw, th] = FitSizeKeepingAspect(image.width, image.height, m_RequestedWidth,
                                             m_RequestedHeight, 1280);
        RgbImage scaled;
        std::string encoded;
        bool ok = tw > 0 && th > 0 && tw <= kMaxImageSide && th <= kMaxImageSide &&
                  ScaleImage(image, tw, th, scaled) &&
                  (m_ThumbnailMode == kThumbnailPng ? EncodePng(scaled, encoded)
                                                    : EncodeJpeg(scaled, 70, encoded));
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

std::mutex g_FactoryMutex;
ThumbnailImageFactory g_Factory;

} // namespace

IStreamPtr CreateThumbnailStream(std::string bytes) {
    return MemoryStream::Create(std::move(bytes));
}

bool ReadWholeStream(IStream& stream, std::uint64_t maxBytes, std::string& out) {
    out.clear();
    const ULONGLONG size = GetStreamSize(&stream);
    if (size > maxBytes)
        return false;
    // Zero-filled: a stream that ends before its announced size leaves zeros.
    out.assign(std::size_t(size), '\0');
    if (size != 0 && FAILED(ReadStreamBytes(&stream, out.data(), size))) {
        out.clear();
        return false;
    }
    return true;
}

bool DecodeImage(const std::string& bytes, RgbImage& out) {
    out = RgbImage{};
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0)
        return DecodeJpeg(bytes, out);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
        return DecodePng(bytes, out);
    return false;
}

bool ScaleImage(const RgbImage& in, std::int32_t width, std::int32_t height, RgbImage& out) {
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0)
        return false;
    if (in.pixels.size() != std::size_t(in.width) * std::size_t(in.height) * 3)
        return false;
    RgbImage result;
    result.width = width;
    result.height = height;
    result.pixels.assign(std::size_t(width) * std::size_t(height) * 3, '\0');
    const double sx = double(in.width) / width, sy = double(in.height) / height;
    const auto* src = reinterpret_cast<const unsigned char*>(in.pixels.data());
    auto* dst = reinterpret_cast<unsigned char*>(result.pixels.data());
    for (std::int32_t y = 0; y < height; ++y) {
        double y0 = y * sy, y1 = std::min(double(in.height), (y + 1) * sy);
        for (std::int32_t x = 0; x < width; ++x) {
            double x0 = x * sx, x1 = std::min(double(in.width), (x + 1) * sx);
            double acc[3] = {0, 0, 0}, area = 0;
            for (std::int32_t iy = std::int32_t(y0); iy < in.height && iy < y1; ++iy) {
                double wy = std::min(y1, double(iy + 1)) - std::max(y0, double(iy));
                if (wy <= 0)
                    continue;
                for (std::int32_t ix = std::int32_t(x0); ix < in.width && ix < x1; ++ix) {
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
            for (int c = 0; c < 3; ++c)
                q[c] = area > 0 ? (unsigned char)std::min(255.0, acc[c] / area + 0.5) : 0;
        }
    }
    out = std::move(result);
    return true;
}

bool EncodeJpeg(const RgbImage& image, int quality, std::string& out) {
    out.clear();
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return false;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(image.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(image.pixels.data()) +
                                                  stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

bool EncodePng(const RgbImage& image, std::string& out) {
    out.clear();
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr))
        return false;
    out.assign(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

std::shared_ptr<IThumbnailImage> CreateThumbnailImage() {
    ThumbnailImageFactory factory;
    {
        std::lock_guard lock(g_FactoryMutex);
        factory = g_Factory;
    }
    if (factory)
        return factory();
    return std::make_shared<CBuiltInThumbnailImage>();
}

void SetThumbnailImageFactory(ThumbnailImageFactory factory) {
    std::lock_guard lock(g_FactoryMutex);
    g_Factory = std::move(factory);
}

} // namespace qc::thumbnail
