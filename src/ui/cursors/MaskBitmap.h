#pragma once
// Monochrome bitmaps as cursor masks: 1 bit per pixel, rows of whole 32-bit words, stored
// bottom-up (the usual order of bitmap files) or top-down.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qc::ui {

// Largest side of a mask bitmap.
constexpr int kMaxMaskSide = 256;

struct MaskBitmap {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int stride = 0;                 // bytes per stored row
    std::vector<std::uint8_t> bits; // stored rows, first stored row first

    static int StrideFor(int width) { return ((width + 31) / 32) * 4; }
    // A zeroed bitmap; sides must be 1 to kMaxMaskSide.
    static std::optional<MaskBitmap> Make(int width, int height, bool bottomUp);
    const std::uint8_t* StoredRow(int r) const { return bits.data() + size_t(r) * size_t(stride); }
    // Pixel (x, y), y counted from the top of the picture.
    bool Get(int x, int y) const;
    void Set(int x, int y, bool on);
};

// Little-endian numbers of bitmap and cursor files; the caller checks that the bytes are there.
inline std::uint16_t ReadLe16(std::string_view b, size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
inline std::uint32_t ReadLe32(std::string_view b, size_t at) {
    return std::uint32_t(ReadLe16(b, at)) | std::uint32_t(ReadLe16(b, at + 2)) << 16;
}

// Reads a 1-bit bitmap file (file header, information header, two-colour palette, bits); nullopt
// for any other kind or a file whose sizes do not hold.
std::optional<MaskBitmap> ReadMaskBitmap(std::string_view bytes);
// A copy stretched to width x height by taking the nearest source pixel, in the same row order;
// nullopt for sides out of range.
std::optional<MaskBitmap> StretchMaskBitmap(const MaskBitmap& source, int width, int height);

} // namespace qc::ui
