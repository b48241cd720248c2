// Decoding a picture from a byte stream into a canvas image (PNG; the image kit of the resources
// layer takes over the other formats).

#include <cstring>
#include <string>
#include <vector>

#include "pixel/image/BufferedImage.h"
#include "pixel/image/PngDecode.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/win/Log.h"

namespace qc::pixel {

namespace {

// Read may deliver less than was asked, so only a successful read of 0 bytes counts as the end. On
// false, bytes keeps what was read so far.
bool ReadWholeStream(IStream* stream, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &got)))
            return false;
        if (got == 0)
            return true;
        // Tested before the insert, so the vector never grows past the limit; a total equal to it
        // still passes.
        if (bytes.size() + got > kMaxEncodedImageBytes)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

} // namespace

// The old texture and pixels go before anything is read, so a failed load, or a null stream,
// leaves no former picture behind.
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
    DecodedPicture picture;
    std::string error;
    if (!DecodePngBgra(encoded.data(), encoded.size(), picture, &error)) {
        QC_LOG_ERROR("PNG decode failed: %s", error.c_str());
        return false;
    }
    const int32_t w = picture.width, h = picture.height;
    const int32_t ok = asDib ? CreateDIB(w, h, 32) : Create(w, h, 32, false);
    if (!ok || !GetBits())
        return false;
    // The decoded rows are packed at w * 4 bytes while m_stride has padding or a negative sign,
    // hence two strides.
    CopyPixelRows32(GetBits(), w, h, m_stride, picture.bgra.data(), w * 4, false);
    return true;
}

} // namespace qc::pixel
