/*
 * Builds, reads and resamples 1-bit masks on one storage layout. Make fixes the stride and zeroes
 * the rows; ReadMaskBitmap then copies file bits over them as stored, while StretchMaskBitmap
 * fills them pixel by pixel. Get and Set turn a y counted from the top into a stored row, so the
 * stretching loop need not know the row order.
 */
#include "ui/cursors/MaskBitmap.h"

#include <cstring>

namespace qc::ui {
std::optional<MaskBitmap> MaskBitmap::Make(int width, int height, bool bottomUp) {
    if (width < 1 || height < 1 || width > kMaxMaskSide || height > kMaxMaskSide)
        return std::nullopt;
    MaskBitmap m;
    m.width = width;
    m.height = height;
    m.bottomUp = bottomUp;
    m.stride = StrideFor(width);
    m.bits.assign(size_t(m.stride) * size_t(height), 0);
    return m;
}

// The leftmost pixel is the highest bit. With height 4 and bottom-up rows, (10, 0) is stored row
// 3, byte 1, bit 5. The caller keeps x and y inside the bitmap.
bool MaskBitmap::Get(int x, int y) const {
    const int r = bottomUp ? height - 1 - y : y;
    return (StoredRow(r)[x / 8] >> (7 - x % 8)) & 1;
}

void MaskBitmap::Set(int x, int y, bool on) {
    const int r = bottomUp ? height - 1 - y : y;
    std::uint8_t& byte = bits[size_t(r) * size_t(stride) + size_t(x / 8)];
    const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
    byte = on ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

std::optional<MaskBitmap> ReadMaskBitmap(std::string_view b) {
    constexpr size_t kFileHeader = 14;
    if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    const std::uint32_t offBits = ReadLe32(b, 10);
    const std::uint32_t infoSize = ReadLe32(b, kFileHeader);
    if (infoSize < 40 || infoSize > b.size() - kFileHeader)
        return std::nullopt;
    const std::int32_t width = std::int32_t(ReadLe32(b, kFileHeader + 4));
    const std::int32_t rawHeight = std::int32_t(ReadLe32(b, kFileHeader + 8));
    const std::uint16_t planes = ReadLe16(b, kFileHeader + 12);
    const std::uint16_t bitCount = ReadLe16(b, kFileHeader + 14);
    const std::uint32_t compression = ReadLe32(b, kFileHeader + 16);
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (planes != 1 || bitCount != 1 || compression != 0 || rawHeight == INT32_MIN)
        return std::nullopt;
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    auto m = MaskBitmap::Make(width, height, bottomUp);
    // The offset is tested first so that the subtraction cannot wrap.
    if (!m || offBits > b.size() || b.size() - offBits < m->bits.size())
        return std::nullopt;
    std::memcpy(m->bits.data(), b.data() + offBits, m->bits.size());
    return m;
}

std::optional<MaskBitmap> StretchMaskBitmap(const MaskBitmap& source, int width, int height) {
    auto made = MaskBitmap::Make(width, height, source.bottomUp);
    if (!made || source.width < 1 || source.height < 1)
        return std::nullopt;
    MaskBitmap& out = *made;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out.Set(x, y, source.Get(x * source.width / width, y * source.height / height));
    }
    return made;
}

} // namespace qc::ui
