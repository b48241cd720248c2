#pragma once
// A 32-bit image in memory: BGRA bytes (blue first), straight alpha, rows top-down or bottom-up.
// This is the byte order of the program's buffered images, so a canvas and a window share one
// buffer without conversion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// Largest width or height an image may have; larger requests fail instead of allocating.
constexpr int kMaxImageSide = 32768;

class Image {
public:
    Image() = default;
    Image(int width, int height, bool bottomUp = false) { (void)Create(width, height, bottomUp); }

    // Allocates width x height pixels, all zero (transparent black). Fails on a side <= 0 or above
    // the maximum.
    [[nodiscard]] bool Create(int width, int height, bool bottomUp = false);
    void Destroy();

    bool IsNull() const { return m_Pixels.empty(); }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Stride() const { return m_Width * 4; } // bytes per row, positive
    bool IsBottomUp() const { return m_BottomUp; }

    // The memory as laid out (first stored row first).
    std::uint8_t* Bits() { return m_Pixels.data(); }
    const std::uint8_t* Bits() const { return m_Pixels.data(); }
    size_t ByteSize() const { return m_Pixels.size(); }

    // Row y counted from the top of the picture, whatever the storage order.
    std::uint8_t* Row(int y) { return m_Pixels.data() + size_t(StoredRow(y)) * size_t(Stride()); }
    const std::uint8_t* Row(int y) const {
        return m_Pixels.data() + size_t(StoredRow(y)) * size_t(Stride());
    }

    // 0xAARRGGBB; out-of-range reads give 0 and writes are ignored.
    std::uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t argb);
    void Fill(std::uint32_t argb);

    // Writes the image as PNG (for screenshots and test output) through the program's safe save (a
    // device, FIFO or folder is refused); false with a log line, and *error (when given) saying
    // why, on failure.
    [[nodiscard]] bool SavePng(const std::string& path, std::string* error = nullptr) const;

private:
    int StoredRow(int y) const { return m_BottomUp ? m_Height - 1 - y : y; }

    int m_Width = 0;
    int m_Height = 0;
    bool m_BottomUp = false;
    std::vector<std::uint8_t> m_Pixels;
};

} // namespace gfx
