// Device-independent bitmaps: BMP files, and icons and cursors whose images are such bitmaps (with
// a 1-bit transparency mask) or PNG pictures.

#include <algorithm>
#include <bit>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

// One colour channel of a packed pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    // Full scale maps to 255 and an absent mask gives 0. With mask 0x7C00 the shift is 10 and max
    // is 31, so a field of 16 becomes 16 * 255 / 31 = 131.
    std::uint8_t operator()(std::uint32_t px) const {
        if (!max)
            return 0;
        return std::uint8_t(((px & mask) >> shift) * 255u / max);
    }
};

// What ReadDibHeader learned about a bitmap. The palette points into the caller's data, so a Dib
// must not outlive it; masks are in the order red, green, blue, alpha, and a zero alpha mask means
// opaque pixels.
struct Dib {
    std::int64_t width = 0, height = 0;
    bool bottomUp = true;
    unsigned bpp = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    const std::uint8_t* palette = nullptr;
    unsigned paletteEntry = 4;
    std::uint32_t masks[4] = {};
    std::size_t stride = 0;
};

// Reads the header that starts at info; end is the end of the data. The palette must be present.
bool ReadDibHeader(const std::uint8_t* info, const std::uint8_t* end, Dib& dib, std::string* error,
                   Picture& out) {
    if (end - info < 12)
        return Fail(error, "bitmap header truncated", out);
    const std::uint32_t header = Le32(info);
    std::size_t masksAt = 0;
    if (header == 12) { // the old core header
        dib.width = Le16(info + 4);
        dib.height = std::int16_t(Le16(info + 6));
        dib.bpp = Le16(info + 10);
        dib.paletteEntry = 3;
    } else {
        if (header < 40 || std::size_t(end - info) < header)
            return Fail(error, "bitmap header truncated", out);
        dib.width = std::int32_t(Le32(info + 4));
        dib.height = std::int32_t(Le32(info + 8));
        dib.bpp = Le16(info + 14);
        dib.compression = Le32(info + 16);
        dib.colours = Le32(info + 32);
        // Masks start at offset 40 in either case: inside a longer header, or directly after a
        // 40-byte one.
        masksAt = header;
        if (header > 40)
            masksAt = 40;
        else if (dib.compression == kBitFields)
            masksAt = 40;
    }
    // A negative height marks rows stored top-down. The 64-bit field lets even -2147483648 be
    // negated.
    if (dib.height < 0) {
        dib.bottomUp = false;
        dib.height = -dib.height;
    }
    const bool fields = dib.compression == kBitFields || dib.compression == kAlphaBitFields;
    if (!(dib.compression == kRgb || (fields && (dib.bpp == 16 || dib.bpp == 32))))
        return Fail(error, "bitmap compression not supported", out);
    if (dib.bpp != 1 && dib.bpp != 4 && dib.bpp != 8 && dib.bpp != 16 && dib.bpp != 24 &&
        dib.bpp != 32)
        return Fail(error, "bitmap depth not supported", out);
    if (!SizeAllowed(dib.width, dib.height, MaxPixels()))
        return FailSize(error, dib.width, dib.height, out);
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4 =
    // 16 bytes.
    dib.stride = (std::size_t(dib.width) * dib.bpp + 31) / 32 * 4;
    std::size_t paletteAt = header;
    if (fields) {
        const int count = dib.compression == kAlphaBitFields || header >= 56 ? 4 : 3;
        if (std::size_t(end - info) < masksAt + 4 * std::size_t(count))
            return Fail(error, "bitmap masks truncated", out);
        for (int i = 0; i < count; ++i)
            dib.masks[i] = Le32(info + masksAt + 4 * i);
        // Here the masks stand between header and pixels, so AfterPalette has to start beyond
        // them.
        if (header == 40)
            paletteAt += 4 * std::size_t(count);
    } else if (dib.bpp == 16) {
        dib.masks[0] = 0x7C00, dib.masks[1] = 0x3E0, dib.masks[2] = 0x1F;
    } else if (dib.bpp == 32) {
        dib.masks[0] = 0xFF0000, dib.masks[1] = 0xFF00, dib.masks[2] = 0xFF;
        dib.masks[3] = 0xFF000000;
    }
    if (dib.bpp <= 8) {
        const std::uint32_t most = 1u << dib.bpp;
        // Zero means the full palette, and a larger count is cut to what the depth can index, such
        // as 16 for 4 bits.
        if (dib.colours == 0 || dib.colours > most)
            dib.colours = most;
        dib.palette = info + paletteAt;
        if (std::size_t(end - info) < paletteAt ||
            std::size_t(end - dib.palette) / dib.paletteEntry < dib.colours)
            return Fail(error, "bitmap palette truncated", out);
    } else {
        dib.colours = 0;
    }
    // This is set for deep bitmaps too: with colours at 0 it is where AfterPalette finds the
    // pixels.
    dib.palette = info + paletteAt;
    return true;
}

// The bytes after the header and palette (where bitmaps without an offset keep their pixels).
const std::uint8_t* AfterPalette(const Dib& dib) {
    return dib.palette + std::size_t(dib.colours) * dib.paletteEntry;
}

// Fills the picture from the rows at bits (bound by end); rows bottom-up unless said otherwise.
bool ReadDibPixels(const Dib& dib, const std::uint8_t* bits, const std::uint8_t* end, Picture& out,
                   std::string* error) {
    // Dividing the bytes left by the stride avoids an overflowing product, and testing before
    // Allocate keeps a short file from costing a full picture's memory.
    if (bits > end || std::size_t(end - bits) / dib.stride < std::size_t(dib.height))
        return Fail(error, "bitmap data truncated", out);
    if (!Allocate(out, dib.width, dib.height))
        return FailSize(error, dib.width, dib.height, out);
    const Channel red(dib.masks[0]), green(dib.masks[1]), blue(dib.masks[2]), alpha(dib.masks[3]);
    for (std::int64_t y = 0; y < dib.height; ++y) {
        const std::uint8_t* row =
            bits + dib.stride * std::size_t(dib.bottomUp ? dib.height - 1 - y : y);
        std::uint8_t* dst = PixelAt(out, 0, int(y));
        for (std::int64_t x = 0; x < dib.width; ++x, dst += 4) {
            if (dib.bpp <= 8) {
                const unsigned bit = unsigned(x) * dib.bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits and x = 3, bit is 12, so
                // byte 1 is shifted by 8 - 4 - 4 = 0 and gives its low half.
                const unsigned index =
                    (row[bit / 8] >> (8 - dib.bpp - bit % 8)) & ((1u << dib.bpp) - 1);
                // An index past a short palette takes its last entry instead of reading beyond it.
                const std::uint8_t* entry =
                    dib.palette + dib.paletteEntry * std::min(index, dib.colours - 1);
                Put(dst, entry[0], entry[1], entry[2]);
            } else if (dib.bpp == 24) {
                Put(dst, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
            } else {
                const std::uint32_t px = dib.bpp == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
                Put(dst, blue(px), green(px), red(px), dib.masks[3] ? alpha(px) : 255);
            }
        }
    }
    // A 32-bit bitmap whose fourth bytes are all zero carries no alpha.
    if (dib.masks[3])
        OpaqueWhenAlphaAllZero(out);
    return true;
}

// Call it after ReadDibPixels, since the alpha flag depends on the decoded pixels and not just on
// the mask.
unsigned ColorTypeOf(const Dib& dib, const Picture& out) {
    if (dib.bpp <= 8)
        return kColorPalette;
    return kColorRgb | (dib.masks[3] && HasAlpha(out) ? unsigned(kColorAlpha) : 0u);
}

} // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    // 26 bytes are the 14-byte file header plus the smallest, 12-byte bitmap header.
    if (size < 26 || !StartsWith(data, size, "BM", 2))
        return Fail(error, "not a BMP", out);
    Dib dib;
    if (!ReadDibHeader(data + 14, data + size, dib, error, out))
        return false;
    const std::uint32_t offset = Le32(data + 10);
    if (offset > size)
        return Fail(error, "BMP data truncated", out);
    // A BMP file states where its pixels start, so AfterPalette is not used here.
    if (!ReadDibPixels(dib, data + offset, data + size, out, error))
        return false;
    Describe(out, kFormatBmp, dib.bpp, dib.colours, ColorTypeOf(dib, out));
    return true;
}

// Needs the 6-byte header and one 16-byte entry, type 1 (icon) or 2 (cursor), and a first image
// lying after the whole directory: with two entries its offset is at least 38.
bool LooksLikeIco(const std::uint8_t* data, std::size_t size) {
    if (size < 22 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2))
        return false;
    const unsigned count = Le16(data + 4);
    const std::uint32_t bytes = Le32(data + 14), offset = Le32(data + 18);
    return count > 0 && data[9] == 0 && bytes > 0 && offset >= 6 + 16 * std::size_t(count) &&
           offset < size;
}

bool DecodeIco(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (!LooksLikeIco(data, size))
        return Fail(error, "not an icon or cursor", out);
    const unsigned count = Le16(data + 4);
    if ((size - 6) / 16 < count)
        return Fail(error, "icon directory truncated", out);
    // The largest image, the deepest of equal sizes.
    std::size_t best = 0;
    std::uint64_t bestScore = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + 6 + 16 * std::size_t(i);
        const unsigned w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        // Area outweighs the second term, which stays below 64: 48 x 48 at 8 bits scores 147464
        // and beats 32 x 32 at 32 bits with 65568. A side of 0 stands for 256.
        const std::uint64_t score = std::uint64_t(w) * h * 64 + Le16(entry + 6) % 64;
        if (Le32(entry + 12) < size && score > bestScore)
            best = i, bestScore = score;
    }
    // LooksLikeIco has checked the first entry's offset, so best names an entry whose offset is
    // below size and the subtraction below cannot wrap.
    const std::uint8_t* entry = data + 6 + 16 * best;
    const std::uint32_t offset = Le32(entry + 12);
    const std::size_t length = std::min<std::size_t>(Le32(entry + 8), size - offset);
    const std::uint8_t* image = data + offset;
    const std::uint8_t* end = image + length;
    if (StartsWith(image, length, "\x89PNG\r\n\x1a\n", 8)) {
        if (!DecodePng(image, length, out, error))
            return false;
        // Set after the call so that the container's format stands, not the one of the picture
        // inside.
        out.format = kFormatIco;
        return true;
    }
    Dib dib;
    if (!ReadDibHeader(image, end, dib, error, out))
        return false;
    // A header height of 64 thus means 32 picture rows; without halving, the mask would be read as
    // colours.
    dib.height /= 2; // the colour rows, then the mask rows
    dib.bottomUp = true;
    if (dib.height == 0)
        return Fail(error, "icon image empty", out);
    const std::uint8_t* bits = AfterPalette(dib);
    if (!ReadDibPixels(dib, bits, end, out, error))
        return false;
    // A mask row has one bit a pixel and the same four-byte padding: 48 pixels take 8 bytes.
    const std::size_t maskStride = (std::size_t(dib.width) + 31) / 32 * 4;
    const std::uint8_t* mask = bits + dib.stride * std::size_t(dib.height);
    const bool alphaChannel = dib.bpp == 32 && HasAlpha(out);
    // Without an alpha channel the mask marks the transparent pixels (a missing mask: opaque).
    if (!alphaChannel && std::size_t(end - mask) / maskStride >= std::size_t(dib.height))
        for (int y = 0; y < out.height; ++y) {
            // Mask rows are read bottom-up like the colours, and a set bit clears alpha while the
            // colour stays.
            const std::uint8_t* row = mask + maskStride * std::size_t(out.height - 1 - y);
            for (int x = 0; x < out.width; ++x)
                if (row[x / 8] & (0x80 >> (x % 8)))
                    PixelAt(out, x, y)[3] = 0;
        }
    Describe(out, kFormatIco, dib.bpp, dib.colours, ColorTypeOf(dib, out));
    // ColorTypeOf reports alpha just for bitmaps with an alpha mask of their own, so transparency
    // that came from the icon mask is added here.
    if (HasAlpha(out))
        out.colorType |= kColorAlpha;
    return true;
}

} // namespace imgkit::detail
