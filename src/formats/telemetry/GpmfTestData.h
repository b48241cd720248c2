#pragma once
// GPMF buffers built element by element for the tests of the telemetry readers. Never part of the
// program.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::gpmftest {

// One element: key, type, structure size, repeat count and the values, padded to four bytes.
inline std::string Element(const char* key, char type, int size, int repeat, std::string values) {
    std::string e(key, 4);
    e += type;
    e += char(size);
    e += char(repeat >> 8);
    e += char(repeat & 0xFF);
    values.resize((values.size() + 3) & ~std::size_t(3), '\0');
    return e + values;
}
inline std::string Nest(const char* key, const std::string& body) {
    std::string e = Element(key, 0, 1, int(body.size()), "");
    return e + body;
}
inline std::string Int32(std::int32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[std::size_t(i)] = char(std::uint32_t(v) >> (24 - 8 * i));
    return b;
}
inline std::string Int16(std::uint16_t v) {
    return {char(v >> 8), char(v & 0xFF)};
}

// One stream: time stamp, fix, precision × 100 and n GPS5 samples 1 m apart (unscaled metres
// along the latitude are far below the distance tests' defaults), numbered on from first.
inline std::string GpsStream(int fix, int precision, int samples, int first = 0) {
    std::string gps5;
    for (int s = first; s < first + samples; ++s)
        gps5 +=
            Int32(515000000 + 100 * s) + Int32(-1000000) + Int32(12000) + Int32(2000) + Int32(300);
    const std::string scal =
        Element("SCAL", 'l', 4, 5,
                Int32(10000000) + Int32(10000000) + Int32(1000) + Int32(1000) + Int32(100));
    return Nest("DEVC",
                Nest("STRM", Element("GPSU", 'U', 16, 1, "190101123456.789") +
                                 Element("GPSF", 'L', 4, 1, Int32(fix)) +
                                 Element("GPSP", 'S', 2, 1, Int16(std::uint16_t(precision))) +
                                 scal + Element("GPS5", 'l', 20, samples, gps5)));
}

// A QuickTime file that holds only a "gpmd" data track of the given samples, one a second, each
// in a chunk of its own (as cameras record them).
inline std::string QuickTimeWithGpmdTrack(const std::vector<std::string>& samples) {
    const auto box = [](const char* type, const std::string& body) {
        return Int32(std::int32_t(body.size() + 8)) + std::string(type, 4) + body;
    };
    const auto full = [&](const char* type, const std::string& body) {
        return box(type, Int32(0) + body);
    };
    const std::string matrix = Int32(0x10000) + Int32(0) + Int32(0) + Int32(0) + Int32(0x10000) +
                               Int32(0) + Int32(0) + Int32(0) + Int32(0x40000000);
    const std::int32_t duration = std::int32_t(samples.size()) * 1000;
    const std::string ftyp = box("ftyp", "qt  " + Int32(0) + "qt  ");
    std::string media;
    for (const std::string& sample : samples)
        media += sample;
    std::string stsz = Int32(0) + Int32(std::int32_t(samples.size()));
    std::string stco = Int32(std::int32_t(samples.size()));
    std::int32_t offset = std::int32_t(ftyp.size()) + 8;
    for (const std::string& sample : samples) {
        stsz += Int32(std::int32_t(sample.size()));
        stco += Int32(offset);
        offset += std::int32_t(sample.size());
    }
    const std::string stbl = box(
        "stbl", full("stsd", Int32(1) + box("gpmd", std::string(6, '\0') + Int16(1) + Int32(0))) +
                    full("stts", Int32(1) + Int32(std::int32_t(samples.size())) + Int32(1000)) +
                    full("stsc", Int32(1) + Int32(1) + Int32(1) + Int32(1)) + full("stsz", stsz) +
                    full("stco", stco));
    const std::string dinf = box("dinf", full("dref", Int32(1) + box("url ", Int32(1))));
    const std::string mdia =
        box("mdia",
            full("mdhd", Int32(0) + Int32(0) + Int32(1000) + Int32(duration) + Int32(0)) +
                full("hdlr", "mhlr" + std::string("meta") + std::string(12, '\0') + "\tGoPro MET") +
                box("minf", dinf + stbl));
    const std::string tkhd =
        box("tkhd", Int32(7) + Int32(0) + Int32(0) + Int32(1) + Int32(0) + Int32(duration) +
                        std::string(16, '\0') + matrix + Int32(0) + Int32(0));
    const std::string mvhd =
        full("mvhd", Int32(0) + Int32(0) + Int32(1000) + Int32(duration) + Int32(0x10000) +
                         Int16(0x100) + std::string(10, '\0') + matrix + std::string(24, '\0') +
                         Int32(2));
    return ftyp + box("mdat", media) + box("moov", mvhd + box("trak", tkhd + mdia));
}

} // namespace qc::gpmftest
