#pragma once
// GPMF buffers built element by element for the tests of the telemetry readers. Never part of the
// program.

#include <cstdint>
#include <string>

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
// along the latitude are far below the distance tests' defaults).
inline std::string GpsStream(int fix, int precision, int samples) {
    std::string gps5;
    for (int s = 0; s < samples; ++s)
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

} // namespace qc::gpmftest
