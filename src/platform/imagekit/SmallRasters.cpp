// The small raster formats the kit reads itself: TGA, PCX, WBMP, PNM (and PAM), Sun raster and
// PGX. Every size is checked against the cap and against the bytes present before pixels are
// allocated or read.

#include <algorithm>
#include <cctype>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// Bytes of a picture's rows: stride × rows, or 0 on overflow (the size check keeps both small).
std::size_t RowsBytes(std::size_t stride, std::int64_t rows) {
    return stride * std::size_t(rows);
}

// ---- TGA
enum : int { kTgaMapped = 1, kTgaTrue = 2, kTgaGrey = 3, kTgaRle = 8 };

// The header fields apart from the pixel depth make sense.
bool TgaHeaderSane(const std::uint8_t* data, std::size_t size) {
    // Everything below reads fixed offsets up to byte 17, so the whole header must be there.
    if (size < 18)
        return false;
    const int mapType = data[1], type = data[2];
    // The low three bits give the kind and bit 3 marks run-length packets: type 10 is kind 2 with
    // packets.
    const int kind = type & 7;
    // Any other type bit is refused, as are kinds outside 1 to 3.
    if (mapType > 1 || (type & ~(7 | kTgaRle)) || kind < 1 || kind > 3)
        return false;
    // A zero width must not get through, because DecodeTga divides by it when placing pixels.
    if (Le16(data + 12) == 0 || Le16(data + 14) == 0 || (data[17] & 0xC0))
        return false;
    if (kind == kTgaMapped && mapType != 1)
        return false;
    // The entry size matters only when a map is present.
    return mapType == 0 || data[7] == 15 || data[7] == 16 || data[7] == 24 || data[7] == 32;
}

// Each kind reads exactly the bytes its depths declare: grey one or two (with alpha), a palette
// index one or two, a true colour two (5-5-5), three or four.
bool TgaDepthAllowed(int kind, int bpp) {
    if (kind == kTgaGrey || kind == kTgaMapped)
        return bpp == 8 || bpp == 16;
    return bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

} // namespace

// DecodeTga makes the same two tests one by one, so that it can report a wrong depth separately
// from a wrong header.
bool LooksLikeTga(const std::uint8_t* data, std::size_t size) {
    return TgaHeaderSane(data, size) && TgaDepthAllowed(data[2] & 7, data[16]);
}

bool DecodeTga(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (!TgaHeaderSane(data, size))
        return Fail(error, "not a TGA picture", out);
    if (!TgaDepthAllowed(data[2] & 7, data[16]))
        return Fail(error,
                    (data[2] & 7) == kTgaTrue
                        ? "TGA true colour takes 15, 16, 24 or 32 bits per pixel"
                        : "TGA grey and colour-mapped pictures take 8 or 16 bits per pixel",
                    out);
    const int kind = data[2] & 7;
    const bool rle = (data[2] & kTgaRle) != 0;
    const unsigned mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
    const int width = Le16(data + 12), height = Le16(data + 14), bpp = data[16];
    const int descriptor = data[17];
    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    const int alphaBits = descriptor & 15;
    // Rounds up to whole bytes, so 15 bits take 2.
    const std::size_t pixelBytes = (std::size_t(bpp) + 7) / 8;
    const std::size_t mapEntry = (std::size_t(mapBits) + 7) / 8;
    const std::size_t mapAt = 18 + std::size_t(data[0]);
    // Pixels follow the ID field and the map. The map is stepped over even when the kind doesn't
    // use it. With a 10-byte ID and 256 entries of 24 bits, they start at 18 + 10 + 768 = 796.
    const std::size_t pixelsAt = mapAt + (data[1] ? mapEntry * mapLength : 0);
    if (pixelsAt > size)
        return Fail(error, "TGA header truncated", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // Even run-length packets give at most 128 pixels for 1 + pixelBytes bytes.
    const std::size_t present = size - pixelsAt;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // A cheap bound before allocating; the loop below still checks each packet. With 3-byte
    // pixels, 40 bytes present allow 40 / 4 * 128 + 128 = 1408 pixels, the extra 128 making up for
    // the rounding down.
    if ((rle ? present / (1 + pixelBytes) * 128 + 128 : present / pixelBytes) < pixels)
        return Fail(error, "TGA data too short for its size", out);
    (void)Allocate(out, width, height);
    // 16-bit colours: X R5 G5 B5, little-endian.
    auto put16 = [&](std::uint8_t* px, unsigned v, bool alpha) {
        // Repeats the top bits at the bottom so that full scale is reached: 31 gives 248 | 7 =
        // 255, and 16 gives 128 | 4 = 132.
        auto five = [](unsigned c) { return std::uint8_t(c << 3 | c >> 2); };
        Put(px, five(v & 31), five(v >> 5 & 31), five(v >> 10 & 31),
            alpha ? ((v & 0x8000) ? 255 : 0) : 255);
    };
    // Serves both palette entries and direct pixels. The file already stores blue first, so bytes
    // go to Put in order; the caller decides whether a stored alpha counts.
    auto putColour = [&](std::uint8_t* px, const std::uint8_t* c, std::size_t bytes, bool alpha) {
        if (bytes == 2)
            put16(px, Le16(c), alpha);
        else
            Put(px, c[0], c[1], c[2], bytes == 4 && alpha ? c[3] : 255);
    };
    // Reads up to pixelBytes bytes at p without a check of its own, so the packet loop must have
    // tested the length first.
    auto convert = [&](const std::uint8_t* p, std::uint8_t* px) {
        if (kind == kTgaGrey) {
            Put(px, p[0], p[0], p[0], bpp == 16 ? p[1] : 255);
        } else if (kind == kTgaMapped) {
            // The subtraction is unsigned: an index below mapFirst wraps to a huge number, fails
            // the next test and is drawn black. With mapFirst 16, index 20 reads entry 4.
            const unsigned index = (bpp == 16 ? Le16(p) : p[0]) - mapFirst;
            if (index < mapLength)
                putColour(px, data + mapAt + index * mapEntry, mapEntry,
                          mapBits == 32 || mapBits == 16);
            else
                Put(px, 0, 0, 0);
        } else {
            // A 16-bit pixel's top bit counts as alpha only if the descriptor declares alpha bits.
            // A 32-bit pixel's fourth byte is always taken and may be corrected after the loop.
            putColour(px, p, pixelBytes, alphaBits > 0 || bpp == 32);
        }
    };
    const std::uint8_t* p = data + pixelsAt;
    const std::uint8_t* end = data + size;
    std::size_t i = 0;
    // Turns a position in file order into a pixel. Rows run bottom up unless the descriptor says
    // otherwise: at width 4 and height 3, n = 1 lands on x = 1, y = 2.
    auto place = [&](std::size_t n) {
        const std::size_t row = n / std::size_t(width), col = n % std::size_t(width);
        const int y = topDown ? int(row) : height - 1 - int(row);
        const int x = rightToLeft ? width - 1 - int(col) : int(col);
        return PixelAt(out, x, y);
    };
    // Uncompressed data takes the same path as packets, as runs of one pixel. Since i counts over
    // the whole picture, a packet may cross from one row into the next.
    while (i < pixels) {
        std::size_t run = 1;
        bool repeat = false;
        if (rle) {
            if (p >= end)
                return Fail(error, "TGA data truncated", out);
            // The low seven bits hold the length less one: 0x83 repeats the next pixel 4 times,
            // 0x03 is followed by 4 separate pixels.
            run = (*p & 0x7F) + 1u;
            repeat = (*p & 0x80) != 0;
            ++p;
        }
        // Cuts a last packet that would run past the picture. This comes before the byte count, so
        // only pixels that are used have to be present.
        run = std::min(run, pixels - i);
        const std::size_t need = repeat ? pixelBytes : pixelBytes * run;
        if (std::size_t(end - p) < need)
            return Fail(error, "TGA data truncated", out);
        for (std::size_t k = 0; k < run; ++k, ++i)
            convert(repeat ? p : p + k * pixelBytes, place(i));
        p += need;
    }
    // Some writers leave the fourth byte at zero, which would make the whole picture invisible. It
    // must come before HasAlpha is asked below.
    if (kind == kTgaTrue && bpp == 32)
        OpaqueWhenAlphaAllZero(out);
    Describe(out, kFormatTga, unsigned(bpp), kind == kTgaMapped ? mapLength : 0,
             (kind == kTgaMapped ? unsigned(kColorPalette) : unsigned(kColorRgb)) |
                 (HasAlpha(out) ? unsigned(kColorAlpha) : 0u));
    return true;
}

// ---- PCX
bool DecodePcx(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    // Only run-length encoded files, marked by a 1 in byte 2, are taken.
    if (size < 128 || data[0] != 0x0A || data[2] != 1)
        return Fail(error, "not a PCX picture", out);
    const unsigned bpp = data[3], planes = data[65], lineBytes = Le16(data + 66);
    // The window's corners are inclusive, so 0 to 639 is 640 pixels. Signed 64-bit values make
    // reversed corners give zero or less instead of wrapping.
    const std::int64_t width = std::int64_t(Le16(data + 8)) - Le16(data + 4) + 1;
    const std::int64_t height = std::int64_t(Le16(data + 10)) - Le16(data + 6) + 1;
    const bool mono = bpp == 1 && planes == 1;
    // These kinds have at most 16 colours, so their indexes stay within the 48 palette bytes in
    // the header.
    const bool ega =
        (bpp == 1 && planes >= 2 && planes <= 4) || ((bpp == 2 || bpp == 4) && planes == 1);
    const bool indexed = bpp == 8 && planes == 1;
    const bool rgb = bpp == 8 && (planes == 3 || planes == 4);
    if (!mono && !ega && !indexed && !rgb)
        return Fail(error, "PCX kind not supported", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // The pixel loop indexes a line by x without further checks and relies on this. Lines may be
    // longer than the width needs; the surplus is decoded and ignored.
    if (std::uint64_t(lineBytes) * 8 < std::uint64_t(width) * bpp)
        return Fail(error, "PCX line too short", out);
    // The 256-colour palette follows the pixels after a 12.
    const std::uint8_t* palette = data + 16;
    std::size_t dataEnd = size;
    if (indexed) {
        // 769 bytes are the marker and 256 colours of 3 bytes.
        if (size < 128 + 769 || data[size - 769] != 12)
            return Fail(error, "PCX palette missing", out);
        palette = data + size - 768;
        // Stops the run decoder before the marker, so that palette bytes can't be taken for
        // pixels.
        dataEnd = size - 769;
    }
    // A run of two bytes gives at most 63.
    if ((dataEnd - 128) / 2 * 63 + 63 < std::uint64_t(lineBytes) * planes * std::uint64_t(height))
        return Fail(error, "PCX data too short for its size", out);
    (void)Allocate(out, width, height);
    // One buffer holds all planes of a row, one after the other, lineBytes apart.
    const std::size_t lineTotal = std::size_t(lineBytes) * planes;
    std::vector<std::uint8_t> line(lineTotal);
    std::size_t at = 128;
    std::size_t pending = 0;
    std::uint8_t value = 0;
    for (int y = 0; y < out.height; ++y) {
        // Runs may go on from one line into the next.
        for (std::size_t k = 0; k < lineTotal; ++k) {
            if (pending == 0) {
                if (at >= dataEnd)
                    return Fail(error, "PCX data truncated", out);
                const std::uint8_t c = data[at++];
                // A byte with both top bits set is a count for the byte after it: 0xC5 0x07 gives
                // five 7s. Any other byte stands for itself.
                if ((c & 0xC0) == 0xC0) {
                    if (at >= dataEnd)
                        return Fail(error, "PCX data truncated", out);
                    pending = c & 0x3F;
                    value = data[at++];
                } else {
                    pending = 1;
                    value = c;
                }
                // A run of length zero yields nothing, so the same slot is tried again. At k = 0
                // the unsigned decrement wraps and the loop's increment brings it back to 0. Input
                // is used up each time, so this ends.
                if (pending == 0) {
                    --k;
                    continue;
                }
            }
            line[k] = value;
            --pending;
        }
        std::uint8_t* dst = PixelAt(out, 0, y);
        for (int x = 0; x < out.width; ++x, dst += 4) {
            if (rgb) {
                // The planes hold red, green, blue and then alpha, and Put wants blue first.
                Put(dst, line[2 * lineBytes + x], line[lineBytes + x], line[x],
                    planes == 4 ? line[3 * lineBytes + x] : 255);
            } else if (indexed) {
                const std::uint8_t* c = palette + 3 * line[x];
                Put(dst, c[2], c[1], c[0]);
            } else if (mono) {
                // Two-colour pictures ignore the header's palette: a set bit is white.
                const std::uint8_t v = (line[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                Put(dst, v, v, v);
            } else {
                unsigned index = 0;
                if (bpp == 1) {
                    // Each plane adds one bit of the index, plane 0 the lowest: bits set in planes
                    // 0 and 2 give colour 5.
                    for (unsigned plane = 0; plane < planes; ++plane)
                        if (line[plane * lineBytes + x / 8] & (0x80 >> (x % 8)))
                            index |= 1u << plane;
                } else {
                    // Packed pixels start at the high end of a byte. For 2 bits and x = 5, bit is
                    // 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
                    const unsigned bit = unsigned(x) * bpp;
                    index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                }
                const std::uint8_t* c = palette + 3 * index;
                Put(dst, c[2], c[1], c[0]);
            }
        }
    }
    // The colour count follows from the total bits: four planes of one bit give 16.
    Describe(out, kFormatPcx, bpp * planes, rgb ? 0 : (indexed ? 256 : 1u << (bpp * planes)),
             rgb ? kColorRgb | (planes == 4 ? unsigned(kColorAlpha) : 0u)
                 : unsigned(kColorPalette));
    return true;
}

// ---- WBMP
namespace {

// A multi-byte integer of WBMP: seven bits a byte, high bit set on all but the last.
bool ReadMultiByte(const std::uint8_t* data, std::size_t size, std::size_t& at,
                   std::uint32_t& value) {
    value = 0;
    // Four bytes give at most 28 bits, so the value can't overflow; a number that goes on after
    // that is refused. For example, 0x82 0x2C is 2 * 128 + 44 = 300.
    for (int n = 0; n < 4; ++n) {
        if (at >= size)
            return false;
        const std::uint8_t c = data[at++];
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return true;
    }
    return false;
}

// Leaves at on the first pixel byte when it succeeds. Each read moves at forward, so the fields
// must be read in this order: type, fixed zero byte, width, height.
bool ReadWbmpHeader(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                    std::uint32_t& height, std::size_t& at) {
    at = 0;
    std::uint32_t type = 0;
    if (!ReadMultiByte(data, size, at, type) || type != 0 || at >= size || data[at++] != 0)
        return false;
    return ReadMultiByte(data, size, at, width) && ReadMultiByte(data, size, at, height) &&
           width > 0 && height > 0;
}

} // namespace

// Width 10 and height 4 need exactly 2 * 4 = 8 bytes after the header. DecodeWbmp is less strict
// and accepts extra bytes at the end.
bool LooksLikeWbmp(const std::uint8_t* data, std::size_t size) {
    std::uint32_t width = 0, height = 0;
    std::size_t at = 0;
    // No magic number: the rows must fill the rest exactly.
    return ReadWbmpHeader(data, size, width, height, at) &&
           (std::uint64_t(width) + 7) / 8 * height == size - at;
}

bool DecodeWbmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    std::uint32_t width = 0, height = 0;
    std::size_t at = 0;
    if (!ReadWbmpHeader(data, size, width, height, at))
        return Fail(error, "not a WBMP picture", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // At least 1, because the header reader refuses a zero width, so the division below is
    // defined.
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    if ((size - at) / stride < height)
        return Fail(error, "WBMP data truncated", out);
    (void)Allocate(out, width, height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = data + at + stride * std::size_t(y);
        for (int x = 0; x < out.width; ++x) {
            // A set bit is white here, the reverse of the PNM bitmaps below.
            const std::uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            Put(PixelAt(out, x, y), v, v, v);
        }
    }
    Describe(out, kFormatWbmp, 1, 2, kColorPalette);
    return true;
}

// ---- PNM (P1 to P6) and PAM (P7)
namespace {

// A cursor over text in the input, shared by the PNM and PGX decoders. Its methods stop at size at
// the latest, but callers also move at directly and must check it themselves afterwards.
struct TextReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    void SkipSpace() {
        while (at < size) {
            // A comment counts as space up to its line end, which the next pass then skips.
            if (data[at] == '#') {
                while (at < size && data[at] != '\n' && data[at] != '\r')
                    ++at;
            } else if (std::isspace(data[at])) {
                ++at;
            } else {
                break;
            }
        }
    }
    // Fails on a missing digit or a value over limit and then leaves value unchanged. The limit is
    // tested after each digit, so v can't grow enough to overflow. The cursor stops on the first
    // character after the number.
    bool Number(std::uint32_t& value, std::uint32_t limit) {
        SkipSpace();
        if (at >= size || !std::isdigit(data[at]))
            return false;
        std::uint64_t v = 0;
        while (at < size && std::isdigit(data[at])) {
            v = v * 10 + unsigned(data[at++] - '0');
            if (v > limit)
                return false;
        }
        value = std::uint32_t(v);
        return true;
    }
    // Gives an empty string only at the end of the input, which the PAM loop uses as a stop
    // signal.
    std::string Word() {
        SkipSpace();
        std::string word;
        while (at < size && !std::isspace(data[at]))
            word += char(data[at++]);
        return word;
    }
};

} // namespace

// Reads all seven kinds into the same four values (width, height, maxval and depth), then checks
// the bytes present, allocates and converts sample by sample. ASCII kinds go on reading through
// text, binary ones through p.
bool DecodePnm(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '7')
        return Fail(error, "not a PNM picture", out);
    const int kind = data[1] - '0';
    TextReader text{data, size, 2};
    std::uint32_t width = 0, height = 0, maxval = 1, depth = 1;
    bool ok = true;
    if (kind == 7) {
        // PAM: named header lines up to ENDHDR.
        bool widthSeen = false, heightSeen = false;
        // The line limit bounds the header. DEPTH and MAXVAL keep their default of 1 when absent,
        // while width and height must have been seen.
        for (int lines = 0; ok; ++lines) {
            const std::string key = text.Word();
            if (key == "ENDHDR" || key.empty() || lines > 64)
                break;
            if (key == "WIDTH")
                ok = text.Number(width, 1u << 30), widthSeen = true;
            else if (key == "HEIGHT")
                ok = text.Number(height, 1u << 30), heightSeen = true;
            else if (key == "DEPTH")
                ok = text.Number(depth, 4);
            else if (key == "MAXVAL")
                ok = text.Number(maxval, 65535);
            else if (key == "TUPLTYPE")
                (void)text.Word();
            else
                ok = false;
        }
        // Number accepts a depth of 0, which would make the row stride zero and break the division
        // below.
        ok = ok && widthSeen && heightSeen && depth >= 1;
    } else {
        // The bitmap kinds have no maxval in their header; reading one would swallow pixel data.
        ok = text.Number(width, 1u << 30) && text.Number(height, 1u << 30) &&
             (kind == 1 || kind == 4 || text.Number(maxval, 65535));
        depth = (kind == 3 || kind == 6) ? 3 : 1;
    }
    // A maxval of zero would be a division by zero in scale.
    if (!ok || maxval == 0)
        return Fail(error, "PNM header damaged", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    const bool ascii = kind <= 3;
    const bool bits = kind == 1 || kind == 4;
    // One whitespace byte ends the header of the binary kinds.
    if (!ascii && text.at < size)
        ++text.at;
    // Samples take two bytes, high byte first, once maxval no longer fits in one.
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    // Both branches bound the picture by the bytes left before memory is taken. Ten P2 samples
    // need at least 19 bytes, ten digits and nine separators, and (19 + 1) / 2 gives just 10.
    if (!ascii) {
        const std::size_t stride =
            bits ? (std::size_t(width) + 7) / 8 : std::size_t(width) * depth * sampleBytes;
        if (text.at > size || (size - text.at) / stride < height)
            return Fail(error, "PNM data truncated", out);
    } else if ((size - std::min(size, text.at) + 1) / 2 <
               std::uint64_t(width) * height * depth / (bits ? 2 : 1)) {
        // Every ASCII sample takes at least a digit and, apart from bitmaps, a separator.
        return Fail(error, "PNM data truncated", out);
    }
    (void)Allocate(out, width, height);
    // For grey and colour samples p moves along as they are read; for P4 it stays at the start and
    // rows are found by offset.
    const std::uint8_t* p = data + text.at;
    // Rounds to the nearest of 0..255 and caps samples above maxval: with maxval 1023, 512 becomes
    // (130560 + 511) / 1023 = 128. The largest product, 65535 * 255, fits in 32 bits.
    auto scale = [&](std::uint32_t v) {
        return std::uint8_t((std::min(v, maxval) * 255u + maxval / 2) / maxval);
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t s[4] = {0, 0, 0, 255};
            if (bits) {
                std::uint32_t bit = 0;
                if (ascii) {
                    // P1 digits may stand without spaces between them, so they are taken one
                    // character at a time. Number would read 0110 as a single value.
                    text.SkipSpace();
                    if (text.at >= size || (data[text.at] != '0' && data[text.at] != '1'))
                        return Fail(error, "PNM data truncated", out);
                    bit = data[text.at++] - '0';
                } else {
                    const std::size_t stride = (std::size_t(width) + 7) / 8;
                    // Each row starts on a new byte, highest bit first: x = 9 is byte 1 shifted
                    // right by 6.
                    bit = (p[stride * std::size_t(y) + std::size_t(x) / 8] >> (7 - x % 8)) & 1;
                }
                const std::uint8_t v = bit ? 0 : 255; // 1 is black
                Put(PixelAt(out, x, y), v, v, v);
                continue;
            }
            for (std::uint32_t c = 0; c < depth; ++c) {
                std::uint32_t v = 0;
                if (ascii) {
                    // The limit is the format's largest sample, not maxval; scale brings larger
                    // values down.
                    if (!text.Number(v, 65535))
                        return Fail(error, "PNM data truncated", out);
                } else {
                    v = sampleBytes == 2 ? Be16(p) : *p;
                    p += sampleBytes;
                }
                s[c] = scale(v);
            }
            std::uint8_t* px = PixelAt(out, x, y);
            // Depths 3 and 4 are stored red first. Below that, the one grey value fills all three
            // colours and a second sample is alpha.
            if (depth >= 3)
                Put(px, std::uint8_t(s[2]), std::uint8_t(s[1]), std::uint8_t(s[0]),
                    std::uint8_t(depth == 4 ? s[3] : 255));
            else
                Put(px, std::uint8_t(s[0]), std::uint8_t(s[0]), std::uint8_t(s[0]),
                    std::uint8_t(depth == 2 ? s[1] : 255));
        }
    }
    const bool alpha = depth == 2 || depth == 4;
    Describe(out, kFormatPnm, bits ? 1 : unsigned(depth * 8 * sampleBytes),
             depth >= 3 ? 0 : (bits ? 2 : 256),
             (depth >= 3 ? unsigned(kColorRgb) : unsigned(kColorPalette)) |
                 (alpha ? unsigned(kColorAlpha) : 0u));
    return true;
}

// ---- Sun raster
bool DecodeRas(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (size < 32 || Be32(data) != 0x59A66A95)
        return Fail(error, "not a Sun raster picture", out);
    // All header words are big-endian. The word at offset 16 is not read; the length of the pixel
    // data is worked out from the size and depth.
    const std::uint32_t width = Be32(data + 4), height = Be32(data + 8), depth = Be32(data + 12);
    const std::uint32_t type = Be32(data + 20), mapType = Be32(data + 24),
                        mapLength = Be32(data + 28);
    if ((depth != 1 && depth != 8 && depth != 24 && depth != 32) || type > 3 || mapType > 1)
        return Fail(error, "Sun raster kind not supported", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // The first test is also what keeps the later subtraction for available from wrapping. A type
    // 1 map must split evenly into three parts of at most 256 colours each.
    if (mapLength > size - 32 || (mapType == 1 && (mapLength % 3 || mapLength > 768)))
        return Fail(error, "Sun raster colour map damaged", out);
    const std::uint8_t* map = data + 32;
    // The map stores all reds, then all greens, then all blues, so colour i lies at i, mapColours
    // + i and 2 * mapColours + i.
    const std::uint32_t mapColours = mapType == 1 ? mapLength / 3 : 0;
    // Rows are padded to 16 bits: 5 pixels of 24 bits fill 15 bytes and take (120 + 15) / 16 * 2 =
    // 16.
    const std::size_t stride = (std::size_t(width) * depth + 15) / 16 * 2;
    const std::size_t total = RowsBytes(stride, height);
    const std::uint8_t* bits = map + mapLength;
    const std::size_t available = size - 32 - mapLength;
    std::vector<std::uint8_t> unpacked;
    if (type == 2) {
        // Byte runs: 0x80 n v repeats v n + 1 times, 0x80 0 is one 0x80.
        // A run of three bytes gives at most 256.
        if (available / 3 * 256 + 256 < total)
            return Fail(error, "Sun raster data too short for its size", out);
        // The unpacked rows are held beside the picture.
        if (!CostAllowed(width, height, total))
            return FailSize(error, width, height, out);
        unpacked.reserve(total);
        std::size_t at = 0;
        // The rows are unpacked as one stream, padding included, so a run may cross from one row
        // into the next.
        while (unpacked.size() < total) {
            if (at >= available)
                return Fail(error, "Sun raster data truncated", out);
            const std::uint8_t c = bits[at++];
            if (c != 0x80) {
                unpacked.push_back(c);
                continue;
            }
            if (at >= available)
                return Fail(error, "Sun raster data truncated", out);
            const std::uint8_t n = bits[at++];
            if (n == 0) {
                unpacked.push_back(0x80);
                continue;
            }
            if (at >= available)
                return Fail(error, "Sun raster data truncated", out);
            // The run is cut to what is still missing, so the buffer ends at exactly total bytes
            // and stays within what was reserved.
            unpacked.insert(unpacked.end(), std::min<std::size_t>(n + 1u, total - unpacked.size()),
                            bits[at++]);
        }
        // From here on, packed and plain pictures are read in the same way through bits.
        bits = unpacked.data();
    } else if (available < total) {
        return Fail(error, "Sun raster data truncated", out);
    }
    (void)Allocate(out, width, height);
    const bool rgbOrder = type == 3;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = bits + stride * std::size_t(y);
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* px = PixelAt(out, x, y);
            if (depth == 1) {
                // With a map of two or more colours the bit picks one of them; otherwise a set bit
                // is black.
                const unsigned bit = (row[x / 8] >> (7 - x % 8)) & 1;
                if (mapColours >= 2)
                    Put(px, map[2 * mapColours + bit], map[mapColours + bit], map[bit]);
                else
                    Put(px, bit ? 0 : 255, bit ? 0 : 255, bit ? 0 : 255);
            } else if (depth == 8) {
                const unsigned i = row[x];
                // An index past the end of the map uses its last colour: with 4 colours, 9 reads
                // entry 3. Without a map the byte is a grey level.
                if (mapColours)
                    Put(px, map[2 * mapColours + std::min(i, mapColours - 1)],
                        map[mapColours + std::min(i, mapColours - 1)],
                        map[std::min(i, mapColours - 1)]);
                else
                    Put(px, std::uint8_t(i), std::uint8_t(i), std::uint8_t(i));
            } else {
                // Points at the first colour byte, past the leading one of a 32-bit pixel: x = 2
                // starts at 8 + 1 = 9, and c[-1] is then byte 8.
                const std::uint8_t* c = row + std::size_t(x) * (depth / 8) + (depth == 32 ? 1 : 0);
                // 32-bit pixels lead with a byte that writers fill with alpha or leave zero.
                const std::uint8_t a = depth == 32 ? c[-1] : 255;
                // Type 3 stores red first, the other types blue first.
                if (rgbOrder)
                    Put(px, c[2], c[1], c[0], a);
                else
                    Put(px, c[0], c[1], c[2], a);
            }
        }
    }
    // Settles leading bytes that were left at zero, and must come before HasAlpha is asked.
    if (depth == 32)
        OpaqueWhenAlphaAllZero(out);
    const bool alpha = HasAlpha(out);
    Describe(out, kFormatRas, depth, mapColours,
             (depth <= 8 ? unsigned(kColorPalette) : unsigned(kColorRgb)) |
                 (alpha ? unsigned(kColorAlpha) : 0u));
    return true;
}

// ---- PGX: one grey component of a JPEG 2000 test picture, raw samples after a text line.
bool DecodePgx(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (size < 6 || !(StartsWith(data, size, "PG ML", 5) || StartsWith(data, size, "PG LM", 5)))
        return Fail(error, "not a PGX picture", out);
    // ML means the high byte comes first, LM the low byte.
    const bool bigEndian = data[3] == 'M';
    TextReader text{data, size, 5};
    // Number accepts only digits, so the optional sign has to be found and consumed before it is
    // called.
    while (text.at < size && (data[text.at] == ' ' || data[text.at] == '\t'))
        ++text.at;
    bool isSigned = false;
    if (text.at < size && (data[text.at] == '+' || data[text.at] == '-'))
        isSigned = data[text.at++] == '-';
    std::uint32_t depth = 0, width = 0, height = 0;
    if (!text.Number(depth, 32) || !text.Number(width, 1u << 30) ||
        !text.Number(height, 1u << 30) || depth == 0)
        return Fail(error, "PGX header damaged", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    // Skips whatever is left of the header line. Without a newline, the step after this loop puts
    // at one past size, which the next check catches before it subtracts.
    while (text.at < size && data[text.at] != '\n')
        ++text.at;
    ++text.at;
    // Samples fill 1, 2 or 4 whole bytes, so 12 bits take 2.
    const std::size_t sampleBytes = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
    if (text.at > size || (size - text.at) / sampleBytes / width < height)
        return Fail(error, "PGX data truncated", out);
    (void)Allocate(out, width, height);
    const std::uint8_t* p = data + text.at;
    // The mask of the bits in use, 4095 for depth 12. It is built in 64 bits because depth may be
    // 32.
    const std::uint64_t span = (std::uint64_t(1) << depth) - 1;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i, p += sampleBytes) {
        std::uint32_t raw = sampleBytes == 1   ? p[0]
                            : sampleBytes == 2 ? (bigEndian ? Be16(p) : Le16(p))
                                               : (bigEndian ? Be32(p) : Le32(p));
        std::int64_t v = raw & span;
        // Extends the sign, then shifts the range to start at zero: at depth 8, raw 246 becomes
        // -10 and then 118.
        if (isSigned) {
            if (v & (std::int64_t(1) << (depth - 1)))
                v -= std::int64_t(span) + 1;
            v += std::int64_t(1) << (depth - 1);
        }
        // After the shift above v lies in 0..span, so the result fits a byte: at depth 12, 4095 >>
        // 4 is 255; at depth 4, 9 * 255 / 15 is 153.
        const std::uint8_t g =
            std::uint8_t(depth >= 8 ? v >> (depth - 8) : v * 255 / std::int64_t(span));
        // Samples run row by row from the top without padding, so sample i is simply the pixel at
        // byte i * 4.
        Put(out.bgra.data() + i * 4, g, g, g);
    }
    Describe(out, kFormatPgx, unsigned(sampleBytes * 8), 256, kColorPalette);
    return true;
}

} // namespace imgkit::detail
