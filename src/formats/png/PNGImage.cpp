/*
 * Moves pictures between PNG streams and images in memory. Decoding checks the signature, loads
 * the whole stream, lets the image kit decode it and copies the rows into a bitmap newly created
 * in the target. The saving calls meet in SavePNGToStream, which rewinds the stream and hands over
 * to EncodePNG, so pixel layout and opacity must be settled before that point. Failures come back
 * as return values, since exceptions from decoding and encoding are caught here.
 */
#include "formats/png/PNGImage.h"

#include <cstring>
#include <exception>
#include <vector>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "formats/png/CxIStreamFile.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/gfx/Image.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "storage/keyed/Storage.h"

namespace qc::png {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// 96 dots per inch.
constexpr std::uint32_t kPixelsPerMetre = 3780;

// Copies a decoded picture (top row first, width × 4 bytes a row) into the image's pixels.
void CopyDecodedImagePixels(const imgkit::Picture& picture, std::uint8_t* target,
                            std::int32_t stride) {
    if (!target) {
        QC_LOG_ERROR("Buffer mapping failed");
        return;
    }
    pixel::CopyPixelRows32(target, picture.width, picture.height, stride, picture.bgra.data(),
                           picture.width * 4, false);
}

} // namespace

// Reports the stream's size even when the signature is wrong; a failed Stat counts as size 0. The
// position is not restored, so a caller must rewind before reading the picture.
bool PNGImage::CheckPNGHeader(IStream* stream, std::uint64_t* size) {
    if (!stream)
        return false;
    STATSTG stat;
    const ULONGLONG total = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) ? stat.cbSize : 0;
    if (size)
        *size = total;
    // The signature alone is 8 bytes, so a picture needs at least one more.
    if (total < 9)
        return false;
    // Zero-filled so that a failed seek or a short read leaves bytes that cannot match the
    // signature; the count read needs no check of its own.
    std::uint8_t head[8] = {};
    ULONG read = 0;
    if (SUCCEEDED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        (void)stream->Read(head, ULONG(std::min<ULONGLONG>(total, sizeof head)), &read);
    if (std::memcmp(head, kSignature, sizeof head) == 0)
        return true;
    QC_LOG_WARNING("Invalid PNG header - %c%c%c%c", head[0], head[1], head[2], head[3]);
    QC_LOG_WARNING("ThumbnailImage size = %d Mb", int(total / 1048576));
    return false;
}

// Sets the size to 0 for an empty storage stream, so the caller does not read an unset value.
bool PNGImage::CheckPNGHeader(CStorageStream& stream, std::uint64_t* size) {
    if (!stream.GetStream()) {
        if (size)
            *size = 0;
        return false;
    }
    return CheckPNGHeader(stream.GetStream(), size);
}

// Returns 0x101 on success. 0x100 alone means that nothing was decoded into the image: bad
// arguments, a wrong signature or no memory for the bitmap. 0 means that reading or decoding
// failed. The target must be empty, with no pixels and a texture id of -1.
std::uint16_t PNGImage::DecodePNGToImage(IStream* stream, CBufferedImage* image) {
    std::uint16_t result = 0x100;
    if (!stream || !image || image->Pixels() || image->TextureId() != -1)
        return result;
    std::uint64_t size = 0;
    if (!CheckPNGHeader(stream, &size))
        return result;
    try {
        // The adapter holds the stream while the kit reads it.
        IStreamPtr held(stream, [](IStream*) {});
        // Its constructor rewinds the stream, which the signature check has left 8 bytes in. The
        // empty deleter above leaves ownership with the caller.
        CxIStreamFile file(held);
        // A failed Size gives -1, which becomes an empty buffer and is then treated as a failed
        // read.
        std::vector<std::uint8_t> bytes(std::size_t(std::max(0, file.Size())));
        const bool read =
            !bytes.empty() && file.Read(bytes.data(), 1, bytes.size()) == bytes.size();
        imgkit::Picture picture;
        std::string error;
        if (!read ||
            !imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatPng, picture, &error)) {
            result = 0;
            QC_LOG_ERROR("Can't decode image");
            return result;
        }
        if (!image->CreateDIB(picture.width, picture.height, 32)) {
            QC_LOG_ERROR("ATLImage allocation fail");
            return result;
        }
        CopyDecodedImagePixels(picture, image->GetBits(), image->Stride());
        result |= 1;
    } catch (const std::exception& e) {
        // Clears the 0x100 bit, so an exception reports 0 just like a failed decode.
        result &= 0xFF;
        QC_LOG_ERROR("PNG decode exception: %s", e.what());
    }
    return result;
}

// Writes at the stream's current position. Nothing is written until the whole picture has been
// encoded, so an encoder failure leaves the stream as it was.
bool PNGImage::EncodePNG(IStream* stream, const std::uint8_t* pixels, std::int32_t width,
                         std::int32_t height, std::int32_t stride, bool opaque) {
    if (!stream || !pixels || width <= 0 || height <= 0)
        return false;
    imgkit::PngWriteOptions options;
    options.opaque = opaque;
    options.compressionLevel = 1;
    options.writeBackground = true;
    // 96 / 0.0254 is about 3,779.5, rounded up to a whole number.
    options.pixelsPerMetre = kPixelsPerMetre;
    std::vector<std::uint8_t> encoded;
    try {
        if (!imgkit::EncodePng(pixels, width, height, stride, options, encoded))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // The stream takes a 32-bit count, so a larger result is refused before the cast could cut it
    // short.
    if (encoded.size() > 0xFFFFFFFFu)
        return false;
    ULONG written = 0;
    // Only S_OK with the full count passes; a partial write is a failure even if the call itself
    // succeeded.
    if (stream->Write(encoded.data(), ULONG(encoded.size()), &written) != S_OK ||
        written != encoded.size())
        return false;
    return stream->Commit(0) == S_OK;
}

bool PNGImage::SavePNGToStream(IStream* stream, const std::uint8_t* pixels, std::int32_t width,
                               std::int32_t height, std::int32_t stride, bool opaque) {
    if (!stream)
        return false;
    (void)stream->Seek(0, STREAM_SEEK_SET, nullptr);
    // No second encoder here: a failure of the image kit's is the answer.
    return EncodePNG(stream, pixels, width, height, stride, opaque);
}

bool PNGImage::SaveImageToPNGStream(IStream* stream, CBufferedImage& image) {
    if (!stream)
        return false;
    // An image without pixels gives null here and is refused in EncodePNG.
    const std::uint8_t* pixels = image.GetBits();
    return SavePNGToStream(stream, pixels, image.Width(), image.Height(), image.Stride(),
                           image.IsOpaque());
}

bool PNGImage::SavePNGToFile(const std::string& path, const gfx::Image* image, bool opaque) {
    if (!image || image->IsNull())
        return false;
    // Encoding goes to memory first, so a failed encode never touches the file at path.
    IStreamPtr stream = MemoryStream::Create();
    // In a bottom-up image the next row down lies at a lower address, so a stride of 400 is passed
    // as -400, starting from row 0.
    const std::int32_t stride = image->IsBottomUp() ? -image->Stride() : image->Stride();
    if (!SavePNGToStream(stream.get(), image->Row(0), image->Width(), image->Height(), stride,
                         opaque))
        return false;
    return SUCCEEDED(SaveStreamToFile(stream.get(), path));
}

} // namespace qc::png
