// TIFF through libtiff, read from memory with libtiff's own allocation cap. Plain 8-bit grey and
// RGB pictures (with or without alpha) are read row by row as stored; every other kind goes
// through libtiff's RGBA conversion.

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// The most sample bytes one stored byte can code: CCITT fax codes a blank 1-bit row of 65536
// pixels (8192 bytes) in one bit.
constexpr std::uint64_t kTiffMostBytesPerByte = 65536;

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t length) {
    return length < 0
               ? 0
               : tmsize_t(static_cast<MemoryReader*>(handle)->Read(buffer, std::size_t(length)));
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryReader*>(handle);
    const std::uint64_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
    const std::uint64_t target = base + offset;
    return target >= base && file->SeekTo(target) ? target : toff_t(-1);
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryReader*>(handle)->size;
}
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // handled: nothing reaches the global handlers
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Straight alpha from premultiplied colours.
void Unpremultiply(Picture& out) {
    for (std::size_t i = 0; i < out.bgra.size(); i += 4) {
        const unsigned a = out.bgra[i + 3];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            out.bgra[i + c] = std::uint8_t(std::min(255u, (out.bgra[i + c] * 255u + a / 2) / a));
    }
}

} // namespace

bool DecodeTiff(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (!(StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)))
        return Fail(error, "not a TIFF picture", out);
    MemoryReader file{data, size};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return Fail(error, "out of memory", out);
    // libtiff's own buffers (strips, tiles, tag arrays) stay below the pixels of the largest
    // picture.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxPixels * 4));
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tiff(
        TIFFClientOpenExt("memory", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                          MapProc, UnmapProc, options));
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return Fail(error, "TIFF header damaged", out);
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK,
                  planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return Fail(error, "TIFF size missing", out);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool alpha = extraCount > 0 && extra &&
                       (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    const bool associated = alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // Samples beyond what any compression can code from the file's bytes: a bomb.
    if (std::uint64_t(width) * height * bits * samples / 8 >
        (std::uint64_t(size) + 1) * kTiffMostBytesPerByte)
        return Fail(error, "TIFF data too short for its size", out);
    (void)Allocate(out, width, height);
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
    const bool plain =
        !TIFFIsTiled(tiff.get()) && planar == PLANARCONFIG_CONTIG && bits == 8 &&
        ((grey && (samples == 1 || (samples == 2 && alpha))) ||
         (photometric == PHOTOMETRIC_RGB && (samples == 3 || (samples == 4 && alpha))));
    if (plain) {
        const tmsize_t rowBytes = TIFFScanlineSize(tiff.get());
        if (rowBytes < tmsize_t(std::size_t(width) * samples))
            return Fail(error, "TIFF rows damaged", out);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0)
                return Fail(error, "TIFF data truncated", out);
            std::uint8_t* px = PixelAt(out, 0, int(y));
            const std::uint8_t* s = row.data();
            for (std::uint32_t x = 0; x < width; ++x, px += 4, s += samples) {
                if (grey)
                    Put(px, s[0], s[0], s[0], samples == 2 ? s[1] : 255);
                else
                    Put(px, s[2], s[1], s[0], samples == 4 ? s[3] : 255);
            }
        }
        if (associated)
            Unpremultiply(out);
    } else {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tiff.get(), message))
            return Fail(error, "TIFF kind not supported", out);
        // Reads A B G R words (R in the low byte) straight into the picture, then swaps R and B.
        auto* raster = reinterpret_cast<std::uint32_t*>(out.bgra.data());
        if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 0))
            return Fail(error, "TIFF data damaged", out);
        for (std::size_t i = 0; i < out.bgra.size(); i += 4) {
            const std::uint32_t word = raster[i / 4];
            Put(&out.bgra[i], std::uint8_t(TIFFGetB(word)), std::uint8_t(TIFFGetG(word)),
                std::uint8_t(TIFFGetR(word)), std::uint8_t(TIFFGetA(word)));
        }
        // libtiff's conversion multiplies colours by their alpha.
        if (alpha)
            Unpremultiply(out);
    }
    const bool palette =
        photometric == PHOTOMETRIC_PALETTE || grey || photometric == PHOTOMETRIC_MINISWHITE;
    Describe(out, kFormatTiff, unsigned(bits) * samples,
             palette ? 1u << std::min<unsigned>(bits, 8) : 0,
             (palette ? unsigned(kColorPalette) : unsigned(kColorRgb)) |
                 (alpha ? unsigned(kColorAlpha) : 0u));
    return true;
}

} // namespace imgkit::detail
