// Decoding a picture from a byte stream into a canvas image (PNG; the image kit of the resources
// layer takes over the other formats).

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixel/image/BufferedImage.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/win/Log.h"

namespace qc::pixel {

namespace {

constexpr size_t kMaxEncodedBytes = size_t(512) << 20;

bool ReadWholeStream(IStream* stream, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &got)))
            return false;
        if (got == 0)
            return true;
        if (bytes.size() + got > kMaxEncodedBytes)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

} // namespace

bool CBufferedImage::LoadFromStream(bool asDib, IStream* stream) {
    ReleaseTexture();
    FreeMemory(false);
    m_opaque = 1;
    m_originX = m_originY = 0;
    m_originXDouble = m_originYDouble = 0;
    if (!stream)
        return false;
    std::vector<uint8_t> encoded;
    if (!ReadWholeStream(stream, encoded) || encoded.empty())
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()))
        return false;
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(kMaxImageDimension) ||
        image.height > uint32_t(kMaxImageDimension) ||
        int64_t(image.width) * image.height > kMaxImagePixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> decoded;
    try {
        decoded.resize(size_t(PNG_IMAGE_SIZE(image)));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) {
        QC_LOG_ERROR("PNG decode failed: %s", image.message);
        png_image_free(&image);
        return false;
    }
    const int32_t w = int32_t(image.width), h = int32_t(image.height);
    const int32_t ok = asDib ? CreateDIB(w, h, 32) : Create(w, h, 32, false);
    if (!ok || !GetBits())
        return false;
    CopyPixelRows32(GetBits(), w, h, m_stride, decoded.data(), w * 4, false);
    return true;
}

} // namespace qc::pixel
