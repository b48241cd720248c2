/*
 * Decodes encoded still pictures to tightly packed BGRA and encodes such pixels as JPEG, PNG or
 * lossless WebP. Decode empties the result, sets the thread's pixel cap, then hands the bytes to
 * the decoder of the given or detected format. The decoders here check the declared size before
 * reserving pixels, and PNG and JPEG also weigh it against the length of the data. The encoders
 * use the fixed cap, not the thread's, and clear their output before anything can fail. Errors
 * inside libjpeg and libpng's row writer arrive as long jumps, each caught by a setjmp that frees
 * the library's state.
 */
#include "platform/imagekit/ImageKit.h"

#include "platform/imagekit/DecoderSupport.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

namespace imgkit {
namespace detail {

// The pixel cap of the decode under way (Decode sets it for its thread).
thread_local std::int64_t t_MaxPixels = kMaxPixels;

// Returns false every time, so a decoder can end with return Fail(...). Resetting the picture here
// keeps half-written pixels from reaching the caller. A null error just drops the reason.
bool Fail(std::string* error, const char* reason, Picture& out) {
    out = Picture{};
    if (error)
        *error = reason;
    return false;
}

std::int64_t MaxPixels() {
    return t_MaxPixels;
}

// Rows are packed without padding, so row y starts at y × width × 4. When the size is refused, out
// is left as it was and the caller must report the failure.
bool Allocate(Picture& out, std::int64_t width, std::int64_t height) {
    if (!SizeAllowed(width, height, t_MaxPixels))
        return false;
    out.width = int(width);
    out.height = int(height);
    out.bgra.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    return true;
}

// Charges a decoder's working memory against the same cap as the picture, four bytes to a pixel,
// rounded up. With a cap of 1000 pixels, 400 extra bytes cost 100, which leaves 900: 30 × 30
// passes, 31 × 30 does not. Subtracting from the cap, rather than adding the two costs, keeps the
// last comparison from wrapping.
bool CostAllowed(std::int64_t width, std::int64_t height, std::uint64_t extraBytes) {
    if (!SizeAllowed(width, height, t_MaxPixels))
        return false;
    const std::uint64_t extraPixels = (extraBytes + 3) / 4;
    return extraPixels <= std::uint64_t(t_MaxPixels) &&
           std::uint64_t(width * height) <= std::uint64_t(t_MaxPixels) - extraPixels;
}

// Upper bound on the pixels LZW data can give. Codes are taken as three bits, the shortest, and
// each new string is at most one pixel longer than the longest before it, so n codes give at most
// 1 + 2 + ... + n, and no string passes 4096. Three bytes hold 8 codes, hence at most 36 pixels.
std::uint64_t LzwMostPixels(std::uint64_t bytes) {
    const std::uint64_t codes = bytes * 8 / 3;
    return std::min(codes * 4096, codes * (codes + 1) / 2);
}

bool FailSize(std::string* error, std::int64_t width, std::int64_t height, Picture& out) {
    const std::string reason = "a picture of " + std::to_string(width) + " × " +
                               std::to_string(height) + " pixels, more than the " +
                               std::to_string(t_MaxPixels) + " read";
    return Fail(error, reason.c_str(), out);
}

// Needs out.width, so it has to come after Allocate. The pitch is the row length rounded up to
// whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16 bytes. It describes the
// encoded picture and is not the step between rows of bgra.
void Describe(Picture& out, int format, unsigned bitsPerPixel, unsigned paletteSize,
              unsigned colorType) {
    out.format = format;
    out.bitsPerPixel = bitsPerPixel;
    out.paletteSize = paletteSize;
    out.colorType = colorType;
    out.pitch = unsigned((std::uint64_t(unsigned(out.width)) * bitsPerPixel + 31) / 32 * 4);
}

// ---- PNG
// Deflate codes at most 258 bytes in two bits, so 1032 bytes a byte.
constexpr std::uint64_t kDeflateMostBytesPerByte = 1032;

// True when the IDAT chunks can hold the rows IHDR declares (one filter byte and the packed
// samples a row); walks the chunks without inflating anything.
bool PngDataCanHoldRows(const std::uint8_t* data, std::size_t size) {
    // The signature takes 8 bytes and the IHDR chunk 25 (length, type, 13 of data, checksum), so
    // the fixed offsets up to 25 below can be read.
    if (size < 33)
        return false;
    const std::uint64_t width = Be32(data + 16), height = Be32(data + 20);
    const unsigned depth = data[24], colourType = data[25];
    // Colour types 0 (grey) and 3 (palette) have one sample a pixel and fall to the last case.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t rowBytes = (width * channels * depth + 7) / 8;
    std::uint64_t coded = 0;
    // at never passes size, because a chunk longer than the rest ends the loop before the step.
    // The subtraction therefore cannot wrap. The 12 bytes are the length, type and checksum around
    // the chunk's data.
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint64_t length = Be32(data + at);
        // A chunk cut off by the end of the file counts only with the bytes that are there.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0)
            coded += std::min<std::uint64_t>(length, size - at - 12);
        if (std::memcmp(data + at + 4, "IEND", 4) == 0 || length > size - at - 12)
            break;
        at += std::size_t(length) + 12;
    }
    // For 1000 × 1000 pixels of 8-bit RGB the rows take 1000 × 3001 = 3,001,000 bytes, so at least
    // 2907 bytes of IDAT are needed. Interlacing only adds filter bytes, so the bound holds for it
    // too.
    return height * (1 + rowBytes) <= (coded + 1) * kDeflateMostBytesPerByte;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return Fail(error, "not a readable PNG", out);
    // The flags describe the file only until image.format is overwritten with the wanted output
    // layout, so they are taken now.
    const bool palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    if (image.width > kMaxSide || image.height > kMaxSide ||
        !SizeAllowed(image.width, image.height, t_MaxPixels)) {
        png_image_free(&image);
        return FailSize(error, image.width, image.height, out);
    }
    // Has to precede Allocate: a picture at the full cap takes 2^28 × 4 bytes, 1 GiB, which a
    // short file could otherwise claim with its header alone.
    if (!PngDataCanHoldRows(data, size)) {
        png_image_free(&image);
        return Fail(error, "PNG data too short for its size", out);
    }
    (void)Allocate(out, image.width, image.height);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, out.bgra.data(), int(image.width) * 4, nullptr)) {
        png_image_free(&image);
        return Fail(error, "PNG data damaged", out);
    }
    out.format = kFormatPng;
    out.paletteSize = palette ? image.colormap_entries : 0;
    // Gives 8 for palette and grey, 16 for grey with alpha, 24 for RGB and 32 for RGBA. Sample
    // depths other than 8 bits do not show in the figure.
    out.bitsPerPixel = palette ? 8 : (colour ? 24 : 8) + (alpha ? 8 : 0);
    out.colorType = palette ? kColorPalette : kColorRgb;
    if (alpha)
        out.colorType |= kColorAlpha;
    out.pitch = (image.width * out.bitsPerPixel / 8 + 3) & ~3u;
    return true;
}

// ---- JPEG
// Every 8 × 8 block of a picture's full-resolution component takes at least one bit of Huffman
// codes; arithmetic codes can take far less, so their bound only stops headers without data.
constexpr std::uint64_t kJpegMostPixelsPerByte = 8 * 64;
constexpr std::uint64_t kJpegArithMostPixelsPerByte = 1 << 16;

// mgr must stay the first member: libjpeg hands back a pointer to it, and JpegExit casts that
// pointer to the whole struct to find the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back to the setjmp of the running decode or encode.
void JpegExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Drops warnings and trace messages. Damage that libjpeg only warns about does not stop the
// decode.
void JpegSilent(j_common_ptr, int) {}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    err.mgr.emit_message = JpegSilent;
    // Only plain data lives across the jump: the picture is filled after setjmp returns 0.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "JPEG data damaged", out);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // Must come before jpeg_read_header, since libjpeg discards markers it was not told to keep.
    // 0xFFFF is the longest a marker can be, so an Exif block is kept whole.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        !SizeAllowed(info.image_width, info.image_height, t_MaxPixels)) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "JPEG size out of range", out);
    }
    // libjpeg fills what the data lacks, so a header alone would decode to a full-size picture.
    const std::uint64_t pixels = std::uint64_t(info.image_width) * info.image_height;
    // At 512 pixels a byte, a 100-byte Huffman file may declare up to 101 × 512 = 51,712 pixels,
    // so 200 × 200 goes on and 256 × 256 is refused.
    if (pixels > (std::uint64_t(size) + 1) *
                     (info.arith_code ? kJpegArithMostPixelsPerByte : kJpegMostPixelsPerByte)) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "JPEG data too short for its size", out);
    }
    // A progressive picture keeps every coefficient until its last scan.
    std::uint64_t coefficientBytes = 0;
    // A grey progressive picture of 64 × 64 has 8 × 8 blocks of 64 two-byte coefficients, 8192
    // bytes, which CostAllowed counts as 2048 further pixels.
    if (info.progressive_mode)
        for (int c = 0; c < info.num_components; ++c)
            coefficientBytes += std::uint64_t(info.comp_info[c].width_in_blocks) *
                                info.comp_info[c].height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    if (!CostAllowed(info.image_width, info.image_height, coefficientBytes)) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "JPEG size out of range", out);
    }
    (void)Allocate(out, info.image_width, info.image_height);
    // Takes the first APP1 marker that starts with the Exif prefix, because other kinds of data
    // use APP1 as well. The bytes are copied here since the marker list dies with the
    // decompressor.
    for (auto* marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 &&
            StartsWith(marker->data, marker->data_length, "Exif\0\0", 6)) {
            out.exif.assign(marker->data + 6, marker->data + marker->data_length);
            break;
        }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    // Print-ready CMYK pictures are read as such and turned into RGB below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB. Both output layouts have four bytes a
    // pixel, so the rows fit the same buffer, and JCS_EXT_BGRA sets the fourth byte to 255.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    // Rows are decoded straight into the picture. No scaling is asked for, so the output size
    // equals the image size Allocate was given.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.bgra.data() + std::size_t(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Adobe's writers store the inks inverted (255 is no ink).
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (cmyk)
        for (std::size_t i = 0; i < out.bgra.size(); i += 4) {
            std::uint8_t* px = &out.bgra[i];
            // The inks are copied first because Put writes over the same four bytes. From here on
            // 255 means no ink, so each colour is its ink value times black, over 255 and rounded:
            // 200 with black 100 gives (20000 + 127) / 255 = 78. Yellow gives blue, magenta green
            // and cyan red.
            unsigned ink[4] = {px[0], px[1], px[2], px[3]};
            if (!inverted)
                for (unsigned& v : ink)
                    v = 255 - v;
            Put(px, std::uint8_t((ink[2] * ink[3] + 127) / 255),
                std::uint8_t((ink[1] * ink[3] + 127) / 255),
                std::uint8_t((ink[0] * ink[3] + 127) / 255));
        }
    out.format = kFormatJpeg;
    // Grey is reported as 8 bits with a 256-entry palette, although bgra holds four bytes a pixel
    // for it as well.
    out.bitsPerPixel = grey ? 8 : 24;
    out.paletteSize = grey ? 256 : 0;
    out.colorType = grey ? kColorPalette : kColorRgb;
    out.pitch = (unsigned(out.width) * out.bitsPerPixel / 8 + 3) & ~3u;
    return true;
}

// ---- WebP
bool DecodeWebP(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    int width = 0, height = 0;
    // GetWebPSize runs first and fills width and height; Allocate is reached only when it
    // succeeds.
    if (!GetWebPSize(data, size, width, height) || !Allocate(out, width, height))
        return Fail(error, "not a WebP of an allowed size", out);
    if (!WebPDecodeBGRAInto(data, size, out.bgra.data(), out.bgra.size(), width * 4))
        return Fail(error, "WebP data damaged", out);
    WebPBitstreamFeatures features{};
    const bool alpha =
        WebPGetFeatures(data, size, &features) == VP8_STATUS_OK && features.has_alpha;
    out.format = kFormatWebP;
    out.bitsPerPixel = alpha ? 32 : 24;
    out.colorType = kColorRgb | (alpha ? unsigned(kColorAlpha) : 0u);
    out.pitch = unsigned(width) * 4;
    out.exif = GetWebPExif(data, size);
    return true;
}

} // namespace detail

using namespace detail;

// The sides are tested before the product, which is then at most 2^32 and cannot overflow.
// maxPixels can lower the cap but not raise it: 65536 × 4096 is exactly 2^28 and passes, 65536 ×
// 4097 does not.
bool SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= std::min(maxPixels, kMaxPixels);
}

// The order matters: the first match wins, so distinct signatures come before the looser header
// checks at the end. TIFF is tested before camera RAW, so a RAW file with a plain TIFF header is
// reported as TIFF, and Decode makes up for that.
int DetectFormat(const std::uint8_t* data, std::size_t size) {
    if (!data)
        return kFormatUnknown;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return kFormatPng;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
        return kFormatJpeg;
    if (StartsWith(data, size, "BM", 2))
        return kFormatBmp;
    if (size >= 12 && StartsWith(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0)
        return kFormatWebP;
    if (StartsWith(data, size, "GIF8", 4))
        return kFormatGif;
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return kFormatTiff;
    if (StartsWith(data, size, "\0\0\0\x0CjP  \r\n\x87\n", 12))
        return kFormatJp2;
    if (StartsWith(data, size, "\xFF\x4F\xFF\x51", 4))
        return kFormatJpc;
    if (StartsWith(data, size, "PG ML", 5) || StartsWith(data, size, "PG LM", 5))
        return kFormatPgx;
    if (StartsWith(data, size, "\x59\xA6\x6A\x95", 4))
        return kFormatRas;
    // strchr also finds the string's closing zero, so a zero third byte has to be ruled out
    // separately.
    if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7' &&
        std::strchr(" \t\r\n", data[2]) && data[2] != 0)
        return kFormatPnm;
    if (StartsWith(data, size, "\xD7\xCD\xC6\x9A", 4) ||
        ((StartsWith(data, size, "\x01\0\x09\0", 4) || StartsWith(data, size, "\x02\0\x09\0", 4)) &&
         size >= 6 && (data[4] == 1 || data[4] == 3) && data[5] == 3))
        return kFormatWmf;
    if (size >= 4 && data[0] == 0x0A && data[1] <= 5 && data[2] == 1 &&
        (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8))
        return kFormatPcx;
    if (LooksLikeHeif(data, size))
        return kFormatHeif;
    if (LooksLikeRaw(data, size))
        return kFormatRaw;
    if (LooksLikeIco(data, size))
        return kFormatIco;
    // Formats without a magic number: the header has to make sense.
    if (LooksLikeTga(data, size))
        return kFormatTga;
    if (LooksLikeJbig(data, size))
        return kFormatJbig;
    if (LooksLikeWbmp(data, size))
        return kFormatWbmp;
    return kFormatUnknown;
}

namespace {

// A null result is how Decode learns that a code has no decoder. That includes kFormatUnknown, so
// failed detection ends in the same error.
Decoder DecoderOf(int format) {
    switch (format) {
    case kFormatBmp:
        return DecodeBmp;
    case kFormatGif:
        return DecodeGif;
    case kFormatJpeg:
        return DecodeJpeg;
    case kFormatPng:
        return DecodePng;
    case kFormatIco:
        return DecodeIco;
    case kFormatTiff:
        return DecodeTiff;
    case kFormatTga:
        return DecodeTga;
    case kFormatPcx:
        return DecodePcx;
    case kFormatWbmp:
        return DecodeWbmp;
    case kFormatWmf:
        return DecodeWmf;
    case kFormatJp2:
        return DecodeJp2;
    case kFormatJpc:
        return DecodeJpc;
    case kFormatPgx:
        return DecodePgx;
    case kFormatPnm:
        return DecodePnm;
    case kFormatRas:
        return DecodeRas;
    case kFormatJbig:
        return DecodeJbig;
    case kFormatRaw:
        return DecodeRaw;
    case kFormatWebP:
        return DecodeWebP;
    case kFormatHeif:
        return DecodeHeif;
    default: // SKA (18) and SVG (100) have no decoder in the kit
        return nullptr;
    }
}

} // namespace

bool Decode(const std::uint8_t* data, std::size_t size, int format, Picture& out,
            std::string* error, std::int64_t maxPixels) {
    out = Picture{};
    // Set before any decoder runs, as Allocate, CostAllowed and MaxPixels all read it. A larger
    // maxPixels is cut to kMaxPixels.
    t_MaxPixels = std::min(maxPixels, kMaxPixels);
    if (!data || size == 0)
        return Fail(error, "no data", out);
    const bool detected = format == kFormatUnknown;
    if (detected)
        format = DetectFormat(data, size);
    const Decoder decoder = DecoderOf(format);
    if (!decoder)
        return Fail(error, "format not supported", out);
    if (decoder(data, size, out, error))
        return true;
    // Most camera RAW files are TIFF files whose first directory libtiff cannot show.
    if (detected && format == kFormatTiff) {
        // The second attempt writes its reason to a separate string, so if it fails too the caller
        // still sees the TIFF reason. A format code given by the caller gets no second attempt.
        std::string rawError;
        if (DecodeRaw(data, size, out, &rawError))
            return true;
    }
    return false;
}

bool GetWebPSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
    return data && size && WebPGetInfo(data, size, &width, &height) != 0;
}

std::vector<std::uint8_t> GetWebPExif(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> exif;
    WebPData bytes{data, size};
    // The demuxer reads the caller's bytes in place. Null means they could not be parsed, and the
    // result is then empty, just as for a file without the chunk.
    WebPDemuxer* demux = WebPDemux(&bytes);
    if (!demux)
        return exif;
    WebPChunkIterator chunk{};
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const std::uint8_t* p = chunk.chunk.bytes;
        std::size_t n = chunk.chunk.size;
        if (StartsWith(p, n, "Exif\0\0", 6)) {
            p += 6;
            n -= 6;
        }
        // The chunk's bytes belong to the demuxer's view of the file, so they are copied before
        // the iterator and demuxer are released.
        exif.assign(p, p + n);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return exif;
}

bool ReadExifOrientation(const std::uint8_t* data, std::size_t size, int& orientation) {
    if (!data || size < 8)
        return false;
    if (StartsWith(data, size, "Exif\0\0", 6)) {
        // Six bytes of prefix and eight of TIFF header must both be present before the prefix is
        // skipped.
        if (size < 14)
            return false;
        data += 6;
        size -= 6;
    }
    bool big;
    if (StartsWith(data, size, "MM", 2))
        big = true;
    else if (StartsWith(data, size, "II", 2))
        big = false;
    else
        return false;
    // Neither reader checks its range, so callers must have proved that the bytes exist. Both
    // capture by reference and so see data after the prefix was skipped.
    auto u16 = [&](std::size_t at) {
        return big ? unsigned(data[at] << 8 | data[at + 1])
                   : unsigned(data[at] | data[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) {
        return big ? std::uint32_t(u16(at)) << 16 | u16(at + 2)
                   : u16(at) | std::uint32_t(u16(at + 2)) << 16;
    };
    if (u16(2) != 42)
        return false;
    const std::uint32_t first = u32(4);
    // Offsets count from the TIFF header, which fills the first 8 bytes, so a smaller directory
    // offset is malformed. The two bytes of the entry count must fit as well.
    if (first < 8 || std::size_t(first) + 2 > size)
        return false;
    const unsigned count = u16(first);
    // Every entry takes 12 bytes and all must lie inside the block, or the whole block is refused.
    // With 40 bytes and a directory at 8, (40 - 8 - 2) / 12 = 2 entries fit, so a count of 3
    // fails.
    if ((size - first - 2) / 12 < count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = first + 2 + std::size_t(i) * 12;
        const unsigned type = u16(entry + 2);
        if (u16(entry) != 274 || (type != 3 && type != 4) || u32(entry + 4) < 1)
            continue;
        const unsigned value = u16(entry + 8);
        // An out-of-range value does not end the search. orientation is written only on success,
        // so the caller's own default survives a false return.
        if (value >= 1 && value <= 8) {
            orientation = int(value);
            return true;
        }
    }
    return false;
}

// Expects bgra to hold exactly width × height × 4 bytes. Each turn is built from an optional
// transpose followed by mirroring; orientation 5 is the transpose alone and takes the default case
// below.
void ApplyOrientation(Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.bgra.empty())
        return;
    const int w = picture.width, h = picture.height;
    const bool transpose = orientation >= 5;
    const int ow = transpose ? h : w, oh = transpose ? w : h;
    // After the transpose (if any): mirror left-right, top-bottom, or both.
    bool mirrorX = false, mirrorY = false;
    switch (orientation) {
    case 2:
        mirrorX = true;
        break;
    case 3:
        mirrorX = mirrorY = true;
        break;
    case 4:
        mirrorY = true;
        break;
    case 6:
        mirrorX = true;
        break;
    case 7:
        mirrorX = mirrorY = true;
        break;
    case 8:
        mirrorY = true;
        break;
    default:
        break;
    }
    // A separate buffer is needed because moving pixels in place would overwrite ones not yet
    // read. Pixels move as whole 32-bit units, so the order of their bytes does not matter.
    std::vector<std::uint8_t> result(picture.bgra.size());
    const auto* src = reinterpret_cast<const std::uint32_t*>(picture.bgra.data());
    auto* dst = reinterpret_cast<std::uint32_t*>(result.data());
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // Walks the output and looks up where each pixel came from. For orientation 6 and a 3
            // × 2 source the output is 2 × 3; its pixel (0, 0) gives tx = 1, ty = 0, so it reads
            // src[1 × 3 + 0], the bottom-left pixel. That is a quarter turn clockwise.
            const int tx = mirrorX ? ow - 1 - x : x, ty = mirrorY ? oh - 1 - y : y;
            // (tx, ty) in the transposed picture is (ty, tx) in the source.
            dst[std::size_t(y) * ow + x] =
                transpose ? src[std::size_t(tx) * w + ty] : src[std::size_t(ty) * w + tx];
        }
    picture.bgra = std::move(result);
    picture.width = ow;
    picture.height = oh;
}

bool EncodeJpeg(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride, int quality,
                std::vector<std::uint8_t>& out) {
    out.clear();
    if (!bgra || !SizeAllowed(width, height))
        return false;
    jpeg_compress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the output itself and grows it as needed. The memory
    // becomes the caller's, hence the free after the copy.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    // The input layout must be set before jpeg_set_defaults, which picks the file's colour space
    // from it. The fourth byte of each pixel is skipped.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The row number is unsigned, so it is cast to a signed type before multiplying; a
        // negative stride then steps backwards through memory.
        JSAMPROW row =
            const_cast<std::uint8_t*>(bgra + stride * std::ptrdiff_t(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last bytes and stores the final buffer address and length, so neither may be
    // read earlier.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + length);
    std::free(buffer);
    return true;
}

bool EncodePng(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
               std::vector<std::uint8_t>& out) {
    out.clear();
    if (!bgra || !SizeAllowed(width, height))
        return false;
    // libpng wants one block: gather the rows top first.
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> rows(row * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + row * std::size_t(y), bgra + stride * y, row);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // This is a macro that takes the address of image itself, so no & is written. It runs the
    // compression once just to learn the size, and the call below runs it again into the buffer.
    if (!png_image_write_get_memory_size(image, size, 0, rows.data(), png_int_32(row), nullptr))
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), png_int_32(row),
                                   nullptr)) {
        out.clear();
        return false;
    }
    // size now holds the number of bytes actually written, so the vector is trimmed to that.
    out.resize(size);
    return true;
}

namespace {

// libpng's write callback: appends to the vector that EncodePng registered as its I/O pointer.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // png_error jumps away and never returns. Calling it after the catch block has closed lets the
    // exception be cleaned up first, and no exception passes through libpng's C code.
    if (!grown)
        png_error(png, "Write error");
}

// Without a flush function libpng would use its default one, which treats the I/O pointer as a
// FILE.
void FlushPngBytes(png_structp) {}

// libpng's long jump must not cross C++ objects with destructors: everything lives in the caller.
bool WritePngRows(png_structp png, png_infop info, const std::uint8_t* bgra, int width, int height,
                  std::ptrdiff_t stride, const PngWriteOptions& options, png_bytep row) {
    // A libpng error in any call below lands here and returns false. The row buffer and both
    // libpng structs belong to the caller, which frees them either way.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 options.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Any negative level keeps libpng's default; levels above 9 are cut to 9.
    if (options.compressionLevel >= 0)
        png_set_compression_level(png, std::min(options.compressionLevel, 9));
    // Background and resolution are only stored in info here; png_write_info writes them, so they
    // must be set before it.
    if (options.writeBackground) {
        png_color_16 background{};
        background.red = options.background[0];
        background.green = options.background[1];
        background.blue = options.background[2];
        png_set_bKGD(png, info, &background);
    }
    if (options.pixelsPerMetre)
        png_set_pHYs(png, info, options.pixelsPerMetre, options.pixelsPerMetre,
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int channels = options.opaque ? 3 : 4;
    // Gives 1, as the header asks for no interlacing, so each row is written once.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = bgra + stride * y;
            png_bytep to = row;
            for (int x = 0; x < width; ++x, from += 4, to += channels) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                if (channels == 4)
                    to[3] = from[3];
            }
            png_write_row(png, row);
        }
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool EncodePng(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
               const PngWriteOptions& options, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!bgra || !SizeAllowed(width, height))
        return false;
    // One row buffer serves the whole picture, since WritePngRows converts and writes a row at a
    // time.
    std::vector<png_byte> row(std::size_t(width) * (options.opaque ? 3 : 4));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendPngBytes, FlushPngBytes);
    const bool written = WritePngRows(png, info, bgra, width, height, stride, options, row.data());
    png_destroy_write_struct(&png, &info);
    // The callback may have appended part of a file before the error, and that part must not look
    // like a result.
    if (!written)
        out.clear();
    return written;
}

bool EncodeWebpLossless(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
                        std::vector<std::uint8_t>& out) {
    out.clear();
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * 4;
    // Each row must hold at least its own pixels whichever way the memory runs. The upper limit is
    // there because the encoder takes its stride as an int.
    if (!bgra || !SizeAllowed(width, height) || std::abs(stride) < rowBytes ||
        std::abs(stride) > std::ptrdiff_t(INT_MAX))
        return false;
    // The encoder reads top-down rows only: bottom-up memory is copied row by row first.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* top = bgra;
    int step = int(stride);
    // bgra points at the top row, so y × stride walks down the picture while going back in memory.
    // The copy is packed, so its step becomes the bare row length.
    if (stride < 0) {
        copy.resize(std::size_t(rowBytes) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + std::size_t(y) * std::size_t(rowBytes), bgra + y * stride,
                        std::size_t(rowBytes));
        top = copy.data();
        step = int(rowBytes);
    }
    std::uint8_t* encoded = nullptr;
    // WebP allows at most 16383 pixels a side, so a larger picture that passed SizeAllowed fails
    // here with size 0. The simple lossless call keeps alpha exactly but may change the colour of
    // fully transparent pixels.
    const std::size_t size = WebPEncodeLosslessBGRA(top, width, height, step, &encoded);
    if (size == 0 || !encoded) {
        WebPFree(encoded);
        return false;
    }
    out.assign(encoded, encoded + size);
    WebPFree(encoded);
    return true;
}

} // namespace imgkit
