#pragma once
// Pictures the kit's tests write byte by byte: a placeable metafile with one filled rectangle and
// a small linear DNG (uncompressed 16-bit RGB); the CRC that PNG chunks carry.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace imgkit::testpictures {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe16(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void PutLe32(Bytes& b, std::uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}

// The CRC of a PNG chunk (the polynomial of ISO 3309), so that an edited header still reads.
inline std::uint32_t PngChunkCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A placeable metafile of width × height at 96 units an inch: a rectangle filled with the colour
// (0x00BBGGRR) from (left, top) to (right, bottom), then the end record.
inline Bytes Metafile(int width, int height, int left, int top, int right, int bottom,
                      std::uint32_t colour) {
    Bytes file;
    PutLe32(file, 0x9AC6CDD7);
    PutLe16(file, 0);
    for (int v : {0, 0, width, height, 96})
        PutLe16(file, unsigned(v));
    PutLe32(file, 0);
    unsigned sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2)
        sum ^= unsigned(file[i] | file[i + 1] << 8);
    PutLe16(file, sum);
    Bytes records;
    auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
        PutLe32(records, std::uint32_t(3 + words.size()));
        PutLe16(records, function);
        for (unsigned w : words)
            PutLe16(records, w);
    };
    record(0x020B, {0, 0});                                // SetWindowOrg
    record(0x020C, {unsigned(height), unsigned(width)});   // SetWindowExt
    record(0x02FC, {0, colour & 0xFFFF, colour >> 16, 0}); // CreateBrushIndirect
    record(0x012D, {0});                                   // SelectObject
    record(0x041B, {unsigned(bottom), unsigned(right), unsigned(top), unsigned(left)}); // Rectangle
    record(0x0000, {});                                                                 // end
    PutLe16(file, 1);                                                                   // in memory
    PutLe16(file, 9); // header words
    PutLe16(file, 0x0300);
    PutLe32(file, std::uint32_t((18 + records.size()) / 2));
    PutLe16(file, 1); // objects
    PutLe32(file, 7); // largest record
    PutLe16(file, 0);
    file.insert(file.end(), records.begin(), records.end());
    return file;
}

// A linear DNG of width × height: uncompressed 16-bit RGB whose red rises along x and green along
// y, with DNGVersion 1.4, UniqueCameraModel, an identity colour matrix and D65 illuminant.
inline Bytes LinearDng(int width, int height) {
    struct Entry {
        unsigned tag, type;
        std::uint32_t count;
        Bytes value; // stored after the directory when longer than four bytes
    };
    auto shorts = [](std::initializer_list<unsigned> v) {
        Bytes b;
        for (unsigned x : v)
            PutLe16(b, x);
        return b;
    };
    auto longs = [](std::initializer_list<std::uint32_t> v) {
        Bytes b;
        for (std::uint32_t x : v)
            PutLe32(b, x);
        return b;
    };
    const std::string model = "Quillcut Test Camera";
    Bytes matrix;
    for (int i = 0; i < 9; ++i) {
        PutLe32(matrix, i % 4 == 0 ? 1 : 0);
        PutLe32(matrix, 1);
    }
    const std::uint32_t pixelBytes = std::uint32_t(width) * std::uint32_t(height) * 6;
    std::vector<Entry> entries = {
        {254, 4, 1, longs({0})},
        {256, 3, 1, shorts({unsigned(width)})},
        {257, 3, 1, shorts({unsigned(height)})},
        {258, 3, 3, shorts({16, 16, 16})},
        {259, 3, 1, shorts({1})},
        {262, 3, 1, shorts({34892})},
        {271, 2, 9, Bytes{'Q', 'u', 'i', 'l', 'l', 'c', 'u', 't', 0}},
        {273, 4, 1, longs({0})}, // strip offset, set below
        {274, 3, 1, shorts({1})},
        {277, 3, 1, shorts({3})},
        {278, 3, 1, shorts({unsigned(height)})},
        {279, 4, 1, longs({pixelBytes})},
        {284, 3, 1, shorts({1})},
        {50706, 1, 4, Bytes{1, 4, 0, 0}},
        {50708, 2, std::uint32_t(model.size() + 1), Bytes(model.begin(), model.end() + 0)},
        {50721, 10, 9, matrix},
        {50778, 3, 1, shorts({21})},
    };
    entries[14].value.push_back(0);
    // Layout: header, directory, long values, pixels.
    const std::uint32_t directoryAt = 8;
    const std::uint32_t valuesAt = directoryAt + 2 + std::uint32_t(entries.size()) * 12 + 4;
    std::uint32_t at = valuesAt;
    for (const Entry& e : entries)
        if (e.value.size() > 4)
            at += std::uint32_t(e.value.size() + (e.value.size() & 1));
    const std::uint32_t pixelsAt = at;
    entries[7].value = longs({pixelsAt});
    Bytes file = {'I', 'I', 42, 0};
    PutLe32(file, directoryAt);
    PutLe16(file, unsigned(entries.size()));
    Bytes values;
    for (const Entry& e : entries) {
        PutLe16(file, e.tag);
        PutLe16(file, e.type);
        PutLe32(file, e.count);
        if (e.value.size() > 4) {
            PutLe32(file, valuesAt + std::uint32_t(values.size()));
            values.insert(values.end(), e.value.begin(), e.value.end());
            if (values.size() & 1)
                values.push_back(0);
        } else {
            Bytes inline4 = e.value;
            inline4.resize(4, 0);
            file.insert(file.end(), inline4.begin(), inline4.end());
        }
    }
    PutLe32(file, 0);
    file.insert(file.end(), values.begin(), values.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            PutLe16(file, unsigned(x * 65535 / (width - 1)));
            PutLe16(file, unsigned(y * 65535 / (height - 1)));
            PutLe16(file, 16384);
        }
    return file;
}

} // namespace imgkit::testpictures
