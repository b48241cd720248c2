#pragma once
// Test helpers of the PNG layer: pixels to write, chunk walking and hand-made PNG files.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qc::png::test {

// A width × height BGRA picture with distinct colours and alphas, top row first.
inline std::vector<std::uint8_t> Pattern(int width, int height) {
    std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x * 40 + 3);
            p[1] = std::uint8_t(y * 50 + 7);
            p[2] = std::uint8_t(x * y * 9 + 11);
            p[3] = std::uint8_t(255 - x * 20 - y);
        }
    return bgra;
}

inline void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

inline std::uint32_t GetU32(const std::string& in, std::size_t at) {
    return std::uint32_t(std::uint8_t(in[at])) << 24 |
           std::uint32_t(std::uint8_t(in[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(in[at + 2])) << 8 | std::uint32_t(std::uint8_t(in[at + 3]));
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, std::uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out,
           std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The data of the first chunk of a type, or nullopt-like empty with found false.
inline bool FindChunk(const std::string& png, const char* type, std::string& data) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = GetU32(png, at);
        if (png.compare(at + 4, 4, type) == 0) {
            data = png.substr(at + 8, length);
            return true;
        }
        at += 12 + length;
    }
    return false;
}

// A PNG of RGBA rows: raw holds the filtered scanline bytes (filter byte first) of every pass.
inline std::string MakePng(std::uint32_t width, std::uint32_t height, int interlace,
                           const std::string& raw) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, width);
    PutU32(header, height);
    header += std::string("\x08\x06\x00\x00", 4);
    header.push_back(char(interlace));
    PutChunk(png, "IHDR", header);
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}

} // namespace qc::png::test
